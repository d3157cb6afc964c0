#pragma once

#include "BackupManifest.h"
#include "StepOutcome.h"

namespace dvk {

class ProgressPhase;

// Reads an archive back whole: its manifest, every entry against the
// manifest's size and SHA-256 (and the entry's own CRC), and each database
// unpacked under a folder through PRAGMA integrity_check and its record
// counts. Only a manifest that passed all of it is handed back.
class ArchiveReader {
public:
    static StepOutcome verify(const QString &archive, const QString &unpackInto, BackupManifest &manifest,
                              ProgressPhase &progress);
};

} // namespace dvk
