#include "OneShotPrograms.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace dvk {

namespace {

void runAndDelete(const QDir &folder, const QString &name)
{
    const QFileInfo info(folder.absoluteFilePath(name));
    if (!info.isFile())
        return;
    if (info.isExecutable()) {
        QProcess process;
        process.setWorkingDirectory(folder.absolutePath());
        // The program owns its own output; nothing here reads it, and it must
        // never wait on our input.
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(info.absoluteFilePath(), {});
        // An update may take long; killing it halfway would be worse than waiting.
        if (process.waitForStarted(-1))
            process.waitForFinished(-1);
    }
    // Deleted even when it could not run, or it would be retried at every start.
    QFile::remove(info.absoluteFilePath());
}

} // namespace

void runOneShotPrograms(const QDir &folder)
{
    runAndDelete(folder, QStringLiteral("actualiz2.exe"));
    runAndDelete(folder, QStringLiteral("serie_b.exe"));
}

} // namespace dvk
