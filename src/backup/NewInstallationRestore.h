#pragma once

#include "BackupManifest.h"
#include "StepOutcome.h"

namespace dvk {

class Progress;

// A working folder made from an archive, after a lost disk or on a new
// computer: laid out as the installer lays one out, with the archive's owner
// key digest as its installation setting, then the archive's data put in,
// checked as any restore checks it. The folder is built under a hidden name
// beside its place and takes its name only when complete, so a half-made
// folder is never taken for an installation.
class NewInstallationRestore {
public:
    struct Result {
        StepOutcome outcome;
        BackupManifest manifest;   // what was restored, once done
    };

    static Result make(const QString &archive, const QString &folder, Progress *progress);
};

} // namespace dvk
