#include "ArchiveCatalog.h"

#include "DailyBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <set>
#include <zip.h>

namespace dvk {

namespace {

constexpr zip_uint64_t manifestLimit = 16 * 1024 * 1024;

} // namespace

QDateTime ArchiveCatalog::Entry::madeAt() const
{
    return manifest ? manifest->createdAt : QFileInfo(file).lastModified();
}

std::optional<BackupManifest> ArchiveCatalog::readManifest(const QString &archive, QString &problem)
{
    if (!QFileInfo(archive).isFile()) {
        problem = QStringLiteral("no existe");
        return std::nullopt;
    }
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code);
    if (!za) {
        problem = code == ZIP_ER_OPEN || code == ZIP_ER_READ ? QStringLiteral("no se pudo leer")
                                                             : QStringLiteral("no es un archivo zip completo");
        return std::nullopt;
    }
    std::optional<QByteArray> json;
    const zip_int64_t index = zip_name_locate(za, BackupManifest::entryName().toUtf8().constData(), 0);
    zip_stat_t st;
    if (index >= 0 && zip_stat_index(za, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)
        && st.size <= manifestLimit) {
        if (zip_file_t *entry = zip_fopen_index(za, zip_uint64_t(index), 0)) {
            QByteArray data(qsizetype(st.size), Qt::Uninitialized);
            if (zip_fread(entry, data.data(), st.size) == zip_int64_t(st.size))
                json = data;
            zip_fclose(entry);
        }
    }
    zip_discard(za);
    if (index < 0) {
        problem = QStringLiteral("no es un respaldo de este programa");
        return std::nullopt;
    }
    if (!json) {
        problem = QStringLiteral("no se puede leer su manifiesto");
        return std::nullopt;
    }
    std::optional<BackupManifest> manifest = BackupManifest::fromJson(*json);
    if (!manifest)
        problem = QStringLiteral("no es un respaldo de este programa");
    return manifest;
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
        return QFileInfo(a.file).lastModified() > QFileInfo(b.file).lastModified();
    });
    return entries;
}

QStringList ArchiveCatalog::restoreFolders(const QString &chosen, const QString &workingFolder)
{
    QStringList folders;
    if (!chosen.isEmpty())
        folders << chosen;
    folders << DailyBackup::folder(workingFolder) << workingFolder;
    return folders;
}

} // namespace dvk
