#pragma once

#include <optional>

#include "BackupManifest.h"
#include "StepOutcome.h"

#include <functional>

namespace dvk {

class ProgressPhase;

// Reads an archive back whole: its manifest, and every entry against the
// manifest's size and SHA-256 (and the entry's own CRC).
class ArchiveReader {
public:
    // More of an unpacked file than its pages and counts: what is wrong with it, empty when nothing.
    using Inspect = std::function<QString(const QString &unpackedFile, const BackupManifest::File &)>;

    // Unpacks every table's copy under a folder and has the store read back its
    // pages and records and count them, and `inspect` it, all before this returns.
    // Only a manifest that passed all of it is handed back.
    static StepOutcome verify(const QString &archive, const QString &unpackInto, BackupManifest &manifest,
                              ProgressPhase &progress, const Inspect &inspect = {});

    // A backup just written, read from where it is without unpacking it: the
    // manifest is the one written and every entry hashes to the SHA-256 of the
    // copy it was packed from.
    // The manifest alone, no entry read (for a list of archives); nullopt,
    // and why in a few words, when there is none to read.
    static std::optional<BackupManifest> manifestOf(const QString &archive, QString &problem);

    static StepOutcome readBack(const QString &archive, const BackupManifest &written, ProgressPhase &progress);
};

} // namespace dvk
