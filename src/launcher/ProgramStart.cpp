/*
 * Finds the main program's executable and turns the launcher's process into it. program() prefers
 * the installed copy, and execIn() enters the working folder before executing it.
 */
#include "ProgramStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace dvk::programStart {

QString program()
{
    // The launcher may run before any application object exists.
    const QString launcherFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    const QString installed = QDir::cleanPath(launcherFolder + QStringLiteral("/" DVK_PROGRAM_FROM_LAUNCHER));
    return QFileInfo(installed).isExecutable() ? installed : QStringLiteral(DVK_BUILT_PROGRAM);
}

QString execIn(const QString &folder)
{
    // Kept in a variable because argv points into its bytes.
    const QByteArray path = QFile::encodeName(program());
    if (::chdir(QFile::encodeName(folder).constData()) != 0)
        return QStringLiteral("No se pudo entrar en la carpeta de trabajo %1: %2.")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    char *const argv[] = {const_cast<char *>(path.constData()), nullptr};
    ::execv(path.constData(), argv);
    // Reached only if execv() failed; the process has by then already moved into the working
    // folder.
    return QStringLiteral("No se pudo iniciar el programa %1: %2.")
        .arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace dvk::programStart
