#pragma once

#include "BackupManifest.h"

#include <QString>

namespace dvk {

// Writes in the registry settings' journal of a working folder just restored
// that it was: which archive, made when, by which installation (its registry
// and program version; `adopted` when it was another installation's). The
// entry goes into the restored journal, after the archive's own entries.
// Empty when written; else why it was not, for the clerk. `server`: the
// server the installation keeps its tables on, empty for table files.
QString journalRestore(const QString &workingFolder, const QString &ownerKey, const QString &archive,
                       const BackupManifest &manifest, bool adopted, const QString &server = {});

} // namespace dvk
