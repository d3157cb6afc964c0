#pragma once

#include "BackupManifest.h"
#include "StepOutcome.h"

namespace dvk {

class ProgressPhase;

// Copies of every table of a working folder as of one moment, taken by the
// store, so receipts saved meanwhile by other windows or programs are either
// wholly in or wholly out; each described for the manifest.
class Snapshot {
public:
    // Writes the copies under `into` at the files' own relative paths and
    // describes each in `files` (size, digest and record counts of the copy).
    static StepOutcome take(const QString &workingFolder, const QString &server, const QString &into,
                            std::vector<BackupManifest::File> &files, ProgressPhase &progress);
};

// SHA-256 of a file in lower-case hex, read in pieces; empty when unreadable.
QString fileSha256(const QString &file);

} // namespace dvk
