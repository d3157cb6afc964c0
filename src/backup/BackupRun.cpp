#include "BackupRun.h"

#include "ArchiveReader.h"
#include "ArchiveWriter.h"
#include "ProgressPhase.h"
#include "Snapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace dvk {

namespace {

// Down to the medium, so a removed disk or a full one shows here and not later.
bool syncToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

QString temporaryName(const QString &folder)
{
    return QDir(folder).filePath(
        QStringLiteral(".Respaldo-%1.zip").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
}

} // namespace

QString BackupRun::folderOf(const QString &typed)
{
    QString folder = typed;
    while (folder.endsWith(QLatin1Char(' ')))
        folder.chop(1);
    if (folder.isEmpty())
        return {};
    return QDir::cleanPath(folder);
}

QString BackupRun::unusableFolder(const QString &folder)
{
    if (folder.isEmpty())
        return QStringLiteral("No eligió la carpeta del respaldo");
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("No existe la carpeta %1").arg(folder);
    if (!info.isDir())
        return QStringLiteral("%1 no es una carpeta").arg(folder);
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("No se puede escribir en la carpeta %1: %2").arg(folder, systemReason(errno));
    return {};
}

BackupResult BackupRun::make(const BackupSource &source, const QString &destinationFolder,
                             const QString &archiveFileName, Progress *progress)
{
    BackupResult result;
    const QString folder = folderOf(destinationFolder);
    if (const QString why = unusableFolder(folder); !why.isEmpty()) {
        result.outcome = StepOutcome::failed(why);
        return result;
    }
    const QString finalName = QDir(folder).filePath(archiveFileName);

    ProgressPhase phase(progress);
    QTemporaryDir copies;
    if (!copies.isValid()) {
        result.outcome = StepOutcome::failed(QStringLiteral("No se pudo crear una carpeta temporal: %1").arg(copies.errorString()));
        return result;
    }
    result.manifest.version = source.version.trimmed();
    result.manifest.registryCode = source.registryCode;
    result.manifest.registryName = source.registryName.trimmed();
    result.manifest.createdAt = QDateTime::currentDateTime();
    result.manifest.createdAt.setTime(QTime::fromMSecsSinceStartOfDay(
        result.manifest.createdAt.time().msecsSinceStartOfDay() / 1000 * 1000));

    phase.begin(0.35);
    result.outcome = Snapshot::take(source.workingFolder, copies.path(), result.manifest.files, phase);
    if (!result.outcome.isDone())
        return result;

    const QString temporary = temporaryName(folder);
    phase.begin(0.7);
    result.outcome = ArchiveWriter::write(temporary, copies.path(), result.manifest, phase);
    if (!result.outcome.isDone())
        return result;
    auto discard = [&](StepOutcome outcome) {
        QFile::remove(temporary);
        result.outcome = outcome;
        return result;
    };
    if (!syncToDisk(temporary))
        return discard(StepOutcome::failed(QStringLiteral("No se pudo escribir %1: %2").arg(finalName, systemReason(errno))));
    copies.remove();

    // Read back from where it was written, unpacked apart from the working folder.
    QTemporaryDir unpacked;
    if (!unpacked.isValid())
        return discard(StepOutcome::failed(QStringLiteral("No se pudo crear una carpeta temporal: %1").arg(unpacked.errorString())));
    phase.begin(1.0);
    BackupManifest readBack;
    const StepOutcome verified = ArchiveReader::verify(temporary, unpacked.path(), readBack, phase);
    if (!verified.isDone())
        return discard(verified.isCancelled()
                           ? verified
                           : StepOutcome::failed(QStringLiteral("El respaldo escrito no se pudo verificar. %1").arg(verified.error)));

    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(finalName).constData()) != 0)
        return discard(StepOutcome::failed(QStringLiteral("No se pudo dejar %1: %2").arg(finalName, systemReason(errno))));
    syncToDisk(folder);
    result.archive = finalName;
    result.outcome = StepOutcome::done();
    return result;
}

} // namespace dvk
