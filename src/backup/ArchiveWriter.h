#pragma once

#include "BackupManifest.h"
#include "StepOutcome.h"

namespace dvk {

class ProgressPhase;

// Packs the copies of a snapshot and their manifest into one zip archive
// (libzip: a CRC per entry, zip64 where a year outgrows 4 GB). The archive
// only appears under its name once it is complete; a cancel or a failure
// leaves nothing there.
class ArchiveWriter {
public:
    static StepOutcome write(const QString &archive, const QString &copiesFolder, const BackupManifest &manifest,
                             ProgressPhase &progress);
};

} // namespace dvk
