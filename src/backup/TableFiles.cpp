#include "TableFiles.h"

#include <QDir>
#include <QFile>

namespace dvk {

namespace {
const char *const tableFolders[] = {"General", "AUTOS/SELLADOS", "MOTOS/SELLADOS"};
}

bool looksLikeDatabase(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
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
