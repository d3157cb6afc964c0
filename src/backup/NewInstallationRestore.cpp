#include "NewInstallationRestore.h"

#include "ArchiveCatalog.h"
#include "ArchiveRestore.h"
#include "Installer.h"
#include "OutputFile.h"
#include "OwnerKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace dvk {

namespace {

// A digest as the installer writes one; anything else in a manifest is not taken.
bool isKeyDigest(const QString &key)
{
    static const QRegularExpression pattern(QStringLiteral("^sha256:[0-9a-f]{2,64}:[0-9a-f]{64}$"));
    return pattern.match(key).hasMatch();
}

} // namespace

NewInstallationRestore::Result NewInstallationRestore::make(const QString &archive, const QString &folder,
                                                            Progress *progress)
{
    Result result;
    auto failed = [&](const QString &why) {
        result.outcome = StepOutcome::failed(why);
        return result;
    };
    const QFileInfo target(QDir::cleanPath(QDir(folder).absolutePath()));
    if (target.exists() || target.isSymLink())
        return failed(QStringLiteral("La carpeta %1 ya existe: no se modifica.").arg(target.filePath()));
    QString problem;
    const std::optional<BackupManifest> manifest = ArchiveCatalog::readManifest(archive, problem);
    if (!manifest)
        return failed(QStringLiteral("%1 %2.").arg(archive, problem));

    const QString parent = target.absolutePath();
    if (!QDir().mkpath(parent))
        return failed(QStringLiteral("No se pudo crear la carpeta %1.").arg(parent));
    QTemporaryDir building(QDir(parent).filePath(QStringLiteral(".%1.nuevo-XXXXXX").arg(target.fileName())));
    if (!building.isValid())
        return failed(QStringLiteral("No se pudo crear una carpeta en %1: %2").arg(parent, building.errorString()));
    const QString laid = QDir(building.path()).filePath(target.fileName());

    // The archive's key where it names one, so the office's other archives open as they did.
    InstallOptions options;
    options.folder = laid;
    if (isKeyDigest(manifest->ownerKey))
        options.ownerKey = manifest->ownerKey;
    if (manifest->registryCode >= 1 && manifest->registryCode <= 32000)
        options.carCode = manifest->registryCode;
    if (const QString error = install(options); !error.isEmpty())
        return failed(error);
    const QString key = ownerKey::read(laid);

    // The installer's settings records give way to the archive's; an archive
    // older than the key in its manifest, or one whose files carry another key,
    // gets this installation's.
    ArchiveRestore restore({laid, QString(), manifest->registryCode, manifest->registryName, key}, key);
    restore.setAdoptOtherInstallation(true);
    result.outcome = restore.check(archive, progress);
    if (!result.outcome.isDone())
        return result;
    result.outcome = restore.replace(progress);
    if (!result.outcome.isDone())
        return result;
    // The data it set aside are only the installer's empty records.
    QFile::remove(restore.safetyArchive());

    // Never over a folder that appeared meanwhile, not even an empty one.
    if (::renameat2(AT_FDCWD, QFile::encodeName(laid).constData(), AT_FDCWD, QFile::encodeName(target.filePath()).constData(),
                    RENAME_NOREPLACE) != 0)
        return failed(QStringLiteral("No se pudo dejar la carpeta de trabajo en %1: %2")
                          .arg(target.filePath(), OutputFile::reason(errno)));
    result.manifest = restore.manifest();
    return result;
}

} // namespace dvk
