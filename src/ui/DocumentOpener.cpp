#include "DocumentOpener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace dvk {

void DocumentOpener::open(const QString &file, std::function<void()> notOpened)
{
    const QString testOpener = qEnvironmentVariable(testOpenerVariable);
    if (testOpener.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
            notOpened();
        return;
    }
    // Watched, not waited for: the process tells how it ended through signals.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process, [process, notOpened](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            notOpened();
            process->deleteLater();
        }
    });
    QObject::connect(process, &QProcess::finished, process, [process, notOpened](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            notOpened();
        process->deleteLater();
    });
    process->start(testOpener, {file});
}

} // namespace dvk
