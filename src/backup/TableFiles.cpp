#include "TableFiles.h"

#include <QDir>
#include <QFileInfo>

namespace dvk {

namespace {
const char *const tableFolders[] = {"General", "AUTOS/SELLADOS", "MOTOS/SELLADOS"};
}

bool looksLikeDatabase(const QString &file)
{
    // By its size alone: opening the file here and closing it again would drop
    // every lock this process's connections hold on it. A file of another kind
    // is refused by SQLite when it is read.
    constexpr qint64 smallestPage = 512;
    return QFileInfo(file).size() >= smallestPage;
}

QStringList tableFiles(const QString &workingFolder)
{
    QStringList files;
    for (const char *folder : tableFolders) {
        const QDir dir(QDir(workingFolder).filePath(QString::fromLatin1(folder)));
        const QStringList names = dir.entryList({QStringLiteral("*.DVK"), QStringLiteral("*.TPS")}, QDir::Files,
                                                QDir::Name | QDir::IgnoreCase);
        for (const QString &name : names)
            files.append(QString::fromLatin1(folder) + QLatin1Char('/') + name);
    }
    return files;
}

} // namespace dvk
