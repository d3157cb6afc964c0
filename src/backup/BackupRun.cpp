#include "BackupRun.h"

#include "ArchiveReader.h"
#include "ArchiveWriter.h"
#include "Leftovers.h"
#include "OutputFile.h"
#include "ProgressPhase.h"
#include "Snapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace dvk {

namespace {

// Down to the medium, so a removed disk shows here and not later.
bool syncToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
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
        return QStringLiteral("No se puede escribir en la carpeta %1: %2").arg(folder, OutputFile::reason(errno));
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
    leftovers::removeBeforeBackup(source.workingFolder, folder);

    ProgressPhase phase(progress);
    errno = 0;
    QTemporaryDir copies(leftovers::temporaryCopiesTemplate());
    if (!copies.isValid()) {
        result.outcome = StepOutcome::failed(QStringLiteral("No se pudo crear una carpeta temporal: %1").arg(OutputFile::reason(errno ? errno : EIO)));
        return result;
    }
    result.manifest.version = source.version.trimmed();
    result.manifest.registryCode = source.registryCode;
    result.manifest.registryName = source.registryName.trimmed();
    result.manifest.ownerKey = source.ownerKey;
    result.manifest.createdAt = QDateTime::currentDateTime();
    result.manifest.createdAt.setTime(QTime::fromMSecsSinceStartOfDay(
        result.manifest.createdAt.time().msecsSinceStartOfDay() / 1000 * 1000));

    phase.begin(0.35);
    result.outcome = Snapshot::take(source.workingFolder, copies.path(), result.manifest.files, phase);
    if (!result.outcome.isDone())
        return result;

    // Under a temporary name beside the final one until it is verified.
    OutputFile archive(finalName);
    if (const Result reserved = archive.reserve(); reserved.isFailed()) {
        result.outcome = StepOutcome::failed(
            QStringLiteral("No se pudo escribir %1: %2").arg(finalName, reserved.error().errorText));
        return result;
    }
    const QString temporary = archive.temporaryName();
    phase.begin(0.7);
    result.outcome = ArchiveWriter::write(temporary, copies.path(), result.manifest, phase);
    if (!result.outcome.isDone())
        return result;
    if (!syncToDisk(temporary)) {
        result.outcome = StepOutcome::failed(QStringLiteral("No se pudo escribir %1: %2").arg(finalName, OutputFile::reason(errno)));
        return result;
    }
    copies.remove();

    // Read back from where it was written, unpacked apart from the working folder.
    errno = 0;
    QTemporaryDir unpacked(leftovers::temporaryCopiesTemplate());
    if (!unpacked.isValid()) {
        result.outcome = StepOutcome::failed(QStringLiteral("No se pudo crear una carpeta temporal: %1").arg(OutputFile::reason(errno ? errno : EIO)));
        return result;
    }
    phase.begin(1.0);
    BackupManifest readBack;
    const StepOutcome verified = ArchiveReader::verify(temporary, unpacked.path(), readBack, phase);
    if (!verified.isDone()) {
        result.outcome = verified.isCancelled()
                             ? verified
                             : StepOutcome::failed(QStringLiteral("El respaldo escrito no se pudo verificar. %1").arg(verified.error));
        return result;
    }
    if (const Result committed = archive.commit(); committed.isFailed()) {
        result.outcome = StepOutcome::failed(
            QStringLiteral("No se pudo dejar %1: %2").arg(finalName, committed.error().errorText));
        return result;
    }
    result.archive = finalName;
    result.outcome = StepOutcome::done();
    return result;
}

} // namespace dvk
