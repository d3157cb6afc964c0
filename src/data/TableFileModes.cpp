#include "TableFileModes.h"

#include <QDirIterator>
#include <QFileInfo>

#include <sys/stat.h>

namespace dvk::tableFileModes {

QStringList tooOpen(const QString &workingFolder)
{
    struct stat top {};
    if (::stat(QFile::encodeName(workingFolder).constData(), &top) != 0)
        return {};
    const mode_t allowed = (top.st_mode & S_IRWXG) == S_IRWXG ? (S_IRWXU | S_IRWXG) : S_IRWXU;
    QStringList open;
    const auto check = [&](const QString &path, bool folder) {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISLNK(st.st_mode))
            return;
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
        if (info.fileName() == QLatin1String("Instalacion.ini") || suffix == QLatin1String("DVK") || suffix == QLatin1String("TPS")
            || info.fileName().endsWith(QLatin1String("-wal")) || info.fileName().endsWith(QLatin1String("-shm")))
            check(path, false);
    }
    return open;
}

} // namespace dvk::tableFileModes
