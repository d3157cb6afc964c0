/*
 * Builds the list of archives offered for a restore by scanning folders, reading each archive's
 * manifest and sorting by date. An archive whose manifest cannot be read stays in the list with
 * its reason, dated by its file instead.
 */
#include "ArchiveCatalog.h"

#include "ArchiveReader.h"
#include "DailyBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <set>

namespace dvk {

QDateTime ArchiveCatalog::Entry::madeAt() const
{
    return manifest ? manifest->createdAt : QFileInfo(file).lastModified();
}

std::optional<BackupManifest> ArchiveCatalog::readManifest(const QString &archive, QString &problem)
{
    return ArchiveReader::manifestOf(archive, problem);
}

std::vector<ArchiveCatalog::Entry> ArchiveCatalog::list(const QStringList &folders)
{
    std::vector<Entry> entries;
    std::set<QString> seen;
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.zip"), QStringLiteral("*.ZIP")},
                                                              QDir::Files, QDir::Name);
        for (const QFileInfo &info : files) {
            const QString canonical = info.canonicalFilePath();
            // The canonical path resolves links, so an archive reached through two folders or a
            // link is listed once, where it was first met. It is empty for a link that leads
            // nowhere.
            if (canonical.isEmpty() || !seen.insert(canonical).second)
                continue;
            Entry e;
            e.file = info.absoluteFilePath();
            e.manifest = readManifest(e.file, e.problem);
            entries.push_back(std::move(e));
        }
    }
    // A manifest tells the second; within one, the file written last is the newer.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.madeAt() != b.madeAt())
            return a.madeAt() > b.madeAt();
        // Entries equal in both dates keep the order in which the folders gave them, because the
        // sort is stable.
        return QFileInfo(a.file).lastModified() > QFileInfo(b.file).lastModified();
    });
    return entries;
}

QStringList ArchiveCatalog::restoreFolders(const QString &chosen, const QString &workingFolder)
{
    QStringList folders;
    if (!chosen.isEmpty())
        folders << chosen;
    // A folder may appear twice here, for instance when the chosen one is the working folder; list
    // drops the repeated files.
    folders << DailyBackup::folder(workingFolder) << workingFolder;
    return folders;
}

} // namespace dvk
