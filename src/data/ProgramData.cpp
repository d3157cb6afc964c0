/*
 * Finds the shared data folder from where the running program lies, so the application object must
 * exist first.
 */
#include "ProgramData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace dvk::programData {

QString folder()
{
    const QDir programFolder(QCoreApplication::applicationDirPath());
    // From /usr/bin the first step gives /usr/share; from /usr/lib/dorvika-sellado only the second
    // does.
    for (const char *prefix : {"..", "../.."}) {
        const QString candidate =
            QDir::cleanPath(programFolder.filePath(QString::fromLatin1(prefix) + QStringLiteral("/share/dorvika-sellado")));
        if (QFileInfo(candidate).isDir())
            return candidate;
    }
    return QStringLiteral(DVK_SOURCE_SHARE "/dorvika-sellado");
}

QString defaultsFolder()
{
    return folder() + QStringLiteral("/defaults");
}

} // namespace dvk::programData
