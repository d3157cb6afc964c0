#pragma once

#include "BackupManifest.h"
#include "StepOutcome.h"

namespace dvk {

// An archive of this registry made by another installation, taken as this
// installation's own: every unpacked table file gets this installation's
// owner key digest in place of the one it was made with. Only the unpacked
// copies change; the archive and the working files stay as they are.
namespace keyAdoption {

// The one key every file of the list carries; empty, with `problem` said,
// when a file cannot be read or the files carry different keys.
QString commonKey(const QString &folder, const std::vector<BackupManifest::File> &files, QString &problem);

// Rewrites the key of every file of the list under `folder` to `key`.
StepOutcome adopt(const QString &folder, const std::vector<BackupManifest::File> &files, const QString &key);

} // namespace keyAdoption
} // namespace dvk
