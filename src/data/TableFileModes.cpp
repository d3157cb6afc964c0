/*
 * Lists the working folder and what lies under it whose permission bits go beyond what the
 * folder's own mode allows. The top folder's mode sets the limit first, then one recursive walk
 * tests every sub-folder but only those files that count as tables, settings, logs or outputs.
 * Nothing is changed on disk; the caller gets the paths.
 */
#include "TableFileModes.h"

#include "sqlite/OpenFiles.h"

#include <QDirIterator>
#include <QFileInfo>

#include <sys/stat.h>

namespace dvk::tableFileModes {

const QStringList &outputFolders()
{
    static const QStringList folders{QStringLiteral("ATER"), QStringLiteral("Planillas"), QStringLiteral("Respaldos"),
                                     QStringLiteral("Reportes")};
    return folders;
}

QStringList tooOpen(const QString &workingFolder)
{
    struct stat top {};
    if (::stat(QFile::encodeName(workingFolder).constData(), &top) != 0)
        return {};
    // The group is allowed only when the folder grants it all three bits: 0770 allows 0770, while
    // 0750 allows 0700 and the folder itself is then listed for its 0050.
    const mode_t allowed = (top.st_mode & S_IRWXG) == S_IRWXG ? (S_IRWXU | S_IRWXG) : S_IRWXU;
    QStringList open;
    const auto check = [&](const QString &path, bool folder) {
        struct stat st {};
        // A link's own mode says nothing about its target, so links are passed over, as is an
        // entry that vanished since the listing.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISLNK(st.st_mode))
            return;
        // Execute bits count for folders only: under 0700, a file at 0640 leaves 0040 and is
        // listed.
        const mode_t extra = folder ? (st.st_mode & 0777 & ~allowed) : (st.st_mode & 0666 & ~allowed);
        if (extra)
            open << path;
    };
    check(workingFolder, true);
    QDirIterator it(workingFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir()) {
            check(path, true);
            continue;
        }
        const QString suffix = info.suffix().toUpper();
        const QString name = info.fileName();
        // Equals the file's name only directly in the working folder; "ATER/a/b.txt" gives "ATER".
        const QString top = QDir(workingFolder).relativeFilePath(path).section(QLatin1Char('/'), 0, 0);
        const bool tableOrSetting = name == QLatin1String("Instalacion.ini") || name == QLatin1String("Servidor.ini")
                                    || suffix == QLatin1String("DVK")
                                    || suffix == QLatin1String("TPS") || isLogFileName(name);
        // What the program writes for the clerk: the archives, agency files,
        // workbooks and reports, and the window placements.
        const bool written = outputFolders().contains(top, Qt::CaseInsensitive)
                             || (top == name && (name.compare(QLatin1String("DvkSell2.INI"), Qt::CaseInsensitive) == 0
                                                 || (name.startsWith(QLatin1String("Respaldo"), Qt::CaseInsensitive)
                                                     && suffix == QLatin1String("ZIP"))));
        if (tableOrSetting || written)
            check(path, false);
    }
    return open;
}

} // namespace dvk::tableFileModes
