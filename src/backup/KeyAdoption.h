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

// Rewrites the key of every file of the list under `folder` to `key`, once
// the archive's settings record shows it is of `registryCode`: without the
// key to tell installations apart, the manifest's word is not enough.
StepOutcome adopt(const QString &folder, const std::vector<BackupManifest::File> &files, const QString &key,
                  std::uint16_t registryCode);

} // namespace keyAdoption
} // namespace dvk
