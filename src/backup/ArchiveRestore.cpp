#include "ArchiveRestore.h"

#include "ArchiveReader.h"
#include "KeyAdoption.h"
#include "OutputFile.h"
#include "ProgressPhase.h"
#include "RankIndex.h"
#include "SqliteFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>

namespace dvk {

namespace {
const char *const sideFiles[] = {"-wal", "-shm"};
}

ArchiveRestore::ArchiveRestore(BackupSource installation, QString ownerKey)
    : m_installation(std::move(installation)), m_ownerKey(std::move(ownerKey)),
      m_rename([](const QString &from, const QString &to) {
          return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
      })
{
}

ArchiveRestore::~ArchiveRestore() = default;

QString ArchiveRestore::safetyArchiveName(const QDateTime &when)
{
    return when.toString(QStringLiteral("'Respaldo-anterior-'yyyyMMdd-HHmmss'.zip'"));
}

StepOutcome ArchiveRestore::check(const QString &archive, Progress *progress)
{
    // Beside the working files, so they are put in by renaming, never by copying.
    m_staging = std::make_unique<QTemporaryDir>(QDir(m_installation.workingFolder).filePath(QStringLiteral(".recuperando-XXXXXX")));
    if (!m_staging->isValid())
        return StepOutcome::failed(
            QStringLiteral("No se pudo preparar la recuperación en %1: %2").arg(m_installation.workingFolder, m_staging->errorString()));
    ProgressPhase phase(progress);
    phase.begin(1.0);
    const StepOutcome verified = ArchiveReader::verify(archive, m_staging->path(), m_manifest, phase);
    if (!verified.isDone())
        return verified;
    if (m_manifest.registryCode != m_installation.registryCode)
        return StepOutcome::failed(QStringLiteral("El respaldo es del registro %1 (%2), no de este registro (%3)")
                                       .arg(m_manifest.registryCode)
                                       .arg(m_manifest.registryName)
                                       .arg(m_installation.registryCode));
    if (m_adopt)
        if (const StepOutcome adopted =
                keyAdoption::adopt(m_staging->path(), m_manifest.files, m_ownerKey, m_installation.registryCode);
            !adopted.isDone())
            return adopted;
    m_otherInstallation = false;
    for (const BackupManifest::File &f : m_manifest.files) {
        SqliteFile db;
        const bool opens = db.open(QDir(m_staging->path()).filePath(f.path), SqliteFile::Mode::Check);
        if (!opens || db.metaValue(QStringLiteral("owner")) != m_ownerKey) {
            m_otherInstallation = opens;
            return StepOutcome::failed(
                QStringLiteral("El respaldo fue hecho en otra instalación: %1 no abre con la clave de esta").arg(f.path));
        }
    }
    return StepOutcome::done();
}

bool ArchiveRestore::move(const QString &from, const QString &to, std::vector<Moved> &done)
{
    if (!m_rename(from, to))
        return false;
    done.push_back({from, to});
    return true;
}

bool ArchiveRestore::undo(std::vector<Moved> &done)
{
    bool ok = true;
    while (!done.empty()) {
        const Moved m = done.back();
        done.pop_back();
        // Straight rename, not the injected one: putting back must not fail on purpose.
        if (std::rename(QFile::encodeName(m.to).constData(), QFile::encodeName(m.from).constData()) != 0)
            ok = false;
    }
    return ok;
}

StepOutcome ArchiveRestore::replace(Progress *progress)
{
    if (!m_staging)
        return StepOutcome::failed(QStringLiteral("El respaldo no fue verificado"));
    // Closed tables' samples hold their files open; the files are about to be replaced.
    RankIndex::releaseIdleFiles();
    const QDir working(m_installation.workingFolder);

    // The data as it is now, verified like any backup, before anything changes.
    const QString safetyName = safetyArchiveName(QDateTime::currentDateTime());
    const BackupResult safety = BackupRun::make(m_installation, m_installation.workingFolder, safetyName, progress);
    if (!safety.outcome.isDone())
        return safety.outcome.isCancelled()
                   ? safety.outcome
                   : StepOutcome::failed(QStringLiteral("No se pudo guardar los datos actuales antes de recuperar. %1")
                                             .arg(safety.outcome.error));
    m_safetyArchive = safety.archive;

    const QDir staged(m_staging->path());
    const QDir aside(staged.filePath(QStringLiteral(".anteriores")));
    std::vector<Moved> done;
    QString failedAt;
    for (const BackupManifest::File &f : m_manifest.files) {
        const QString target = working.filePath(f.path);
        const QString asideTarget = aside.filePath(f.path);
        if (!QDir().mkpath(QFileInfo(asideTarget).path())) {
            failedAt = f.path;
            break;
        }
        // Every connection is closed: a -wal or -shm left would be applied to the restored file.
        bool ok = true;
        for (const char *side : sideFiles) {
            const QString s = target + QLatin1String(side);
            if (QFileInfo::exists(s) && !move(s, asideTarget + QLatin1String(side), done))
                ok = false;
        }
        // The restored file keeps the modes of the one it replaces; a new one is the owner's
        // (and the group's, where the working folder is given to it), as the store makes them.
        if (ok && QFileInfo::exists(target)) {
            QFile::setPermissions(staged.filePath(f.path), QFile::permissions(target));
            if (!move(target, asideTarget, done))
                ok = false;
        } else if (ok) {
            QFile::Permissions fresh = QFile::ReadOwner | QFile::WriteOwner;
            if (QFile::permissions(m_installation.workingFolder) & QFile::WriteGroup)
                fresh |= QFile::ReadGroup | QFile::WriteGroup;
            QFile::setPermissions(staged.filePath(f.path), fresh);
        }
        if (ok && !QDir().mkpath(QFileInfo(target).path()))
            ok = false;
        if (ok && !move(staged.filePath(f.path), target, done))
            ok = false;
        if (!ok) {
            failedAt = f.path;
            break;
        }
    }
    if (!failedAt.isEmpty()) {
        const int error = errno;
        if (undo(done))
            return StepOutcome::failed(QStringLiteral("No se pudo reemplazar %1 (%2). Los datos anteriores quedaron como estaban.")
                                           .arg(failedAt, OutputFile::reason(error)));
        return StepOutcome::failed(QStringLiteral("No se pudo reemplazar %1 (%2) ni volver atrás: los datos anteriores "
                                                  "están en %3")
                                       .arg(failedAt, OutputFile::reason(error), m_safetyArchive));
    }
    m_staging.reset();   // the previous files set aside go with it
    return StepOutcome::done();
}

} // namespace dvk
