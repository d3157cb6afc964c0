#include "DocumentOpener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace dvk {
namespace {

// Runs a program watched, never waited for: how it ended comes through
// signals. `ended` gets whether it exited with 0, and what it printed.
void runWatched(const QString &program, const QStringList &arguments,
                std::function<void(bool succeeded, const QByteArray &output)> ended)
{
    auto *process = new QProcess(QCoreApplication::instance());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process, [process, ended](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            ended(false, {});
            process->deleteLater();
        }
    });
    QObject::connect(process, &QProcess::finished, process, [process, ended](int code, QProcess::ExitStatus status) {
        ended(status == QProcess::NormalExit && code == 0, process->readAllStandardOutput());
        process->deleteLater();
    });
    process->start(program, arguments);
}

void openWithDesktop(const QString &file, const std::function<void()> &notOpened)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        notOpened();
}

} // namespace

void DocumentOpener::open(const QString &file, std::function<void()> notOpened)
{
    const QString testOpener = qEnvironmentVariable(testOpenerVariable);
    if (!testOpener.isEmpty()) {
        runWatched(testOpener, {file}, [notOpened](bool succeeded, const QByteArray &) {
            if (!succeeded)
                notOpened();
        });
        return;
    }
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Here openUrl answers true as soon as xdg-open starts, even when no
    // program takes the file; so the desktop is asked first whether one would.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!xdgMime.isEmpty()) {
        const QString type = QMimeDatabase().mimeTypeForFile(file).name();
        runWatched(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), type},
                   [file, notOpened](bool succeeded, const QByteArray &program) {
                       if (succeeded && !program.trimmed().isEmpty())
                           openWithDesktop(file, notOpened);
                       else
                           notOpened();
                   });
        return;
    }
#endif
    openWithDesktop(file, notOpened);
}

} // namespace dvk
