#pragma once

#include "BackupManifest.h"

#include <QDateTime>
#include <QStringList>
#include <optional>
#include <vector>

namespace dvk {

// The archives a restore can be made from, found in a few folders and told
// apart by their manifests alone: nothing is unpacked, so listing a folder of
// large archives is quick. What an archive really holds is checked when it is
// restored.
class ArchiveCatalog {
public:
    struct Entry {
        QString file;                            // the archive, absolute
        std::optional<BackupManifest> manifest;  // none when it cannot be read
        QString problem;                         // why not, in Spanish
        QDateTime madeAt() const;                // the manifest's date, else the file's
    };

    // The manifest of one archive; none, with the reason, when the file is
    // not an archive of this program or cannot be read.
    static std::optional<BackupManifest> readManifest(const QString &archive, QString &problem);

    // Every ".zip" of the folders (not their sub-folders), each file once,
    // newest first; a folder that does not exist adds nothing.
    static std::vector<Entry> list(const QStringList &folders);

    // Where "Recuperar" looks: the chosen folder, the daily backups of
    // Respaldos/ and the safety archives the restores leave in the working folder.
    static QStringList restoreFolders(const QString &chosen, const QString &workingFolder);
};

} // namespace dvk
