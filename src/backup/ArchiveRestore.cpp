#include "ArchiveRestore.h"

#include "ArchiveReader.h"
#include "KeyAdoption.h"
#include "OutputFile.h"
#include "ProgressPhase.h"
#include "StoreSnapshot.h"
#include "RestoreEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <set>

namespace dvk {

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
    m_archive = archive;
    // Beside the working files, so they are put in by renaming, never by copying.
    errno = 0;
    m_staging = std::make_unique<QTemporaryDir>(QDir(m_installation.workingFolder).filePath(QStringLiteral(".recuperando-XXXXXX")));
    if (!m_staging->isValid())
        return StepOutcome::failed(QStringLiteral("No se pudo preparar la recuperación en %1: %2")
                                       .arg(m_installation.workingFolder, OutputFile::reason(errno ? errno : EIO)));
    ProgressPhase phase(progress);
    phase.begin(1.0);
    // Opened as the table layer opens a file: what it would refuse, or what would end the program, is refused now,
    // each file as soon as it is unpacked.
    const std::shared_ptr<const StoreSnapshot> copies = storeSnapshotAt(m_staging->path());
    const StepOutcome verified = ArchiveReader::verify(
        archive, m_staging->path(), m_manifest, phase, [copies](const QString &unpacked, const BackupManifest::File &f) {
            const QString problem = copies->strictProblem(unpacked, f.path);
            return problem.isEmpty() ? problem : QStringLiteral("%1 del respaldo no sirve: %2").arg(f.path, problem);
        });
    if (!verified.isDone())
        return verified;
    if (m_manifest.registryCode != m_installation.registryCode)
        return StepOutcome::failed(QStringLiteral("El respaldo es del registro %1 (%2), no de este registro (%3)")
                                       .arg(m_manifest.registryCode)
                                       .arg(m_manifest.registryName)
                                       .arg(m_installation.registryCode));
    // Its key alone changes: the checks above hold for the adopted files.
    if (m_adopt)
        if (const StepOutcome adopted =
                keyAdoption::adopt(m_staging->path(), m_manifest.files, m_ownerKey, m_installation.registryCode);
            !adopted.isDone())
            return adopted;
    m_otherInstallation = false;
    for (const BackupManifest::File &f : m_manifest.files) {
        QString error;
        const std::optional<QString> key = copies->ownerKeyOf(QDir(m_staging->path()).filePath(f.path), error);
        if (!key || *key != m_ownerKey) {
            m_otherInstallation = key.has_value();
            return StepOutcome::failed(
                QStringLiteral("El respaldo fue hecho en otra instalación: %1 no abre con la clave de esta").arg(f.path));
        }
    }
    return StepOutcome::done();
}

// Tables kept elsewhere than in files (on a server) are replaced by their
// store, all at once: no file is moved, no journal is needed.
StepOutcome ArchiveRestore::replaceElsewhere()
{
    const std::unique_ptr<StoreSnapshot> store = storeSnapshotAt(m_installation.workingFolder, m_installation.server);
    if (m_manifest.files.empty() || !store->storedParts(m_manifest.files.front().path).isEmpty())
        return StepOutcome::done();
    QStringList tables;
    for (const BackupManifest::File &f : m_manifest.files)
        tables << f.path;
    QStringList notInArchive;
    for (const QString &path : store->tables())
        if (!tables.contains(path))
            notInArchive << path;
    step();
    const StepOutcome replaced = store->replaceAll(m_staging->path(), tables, [](double) { return true; });
    if (!replaced.isDone())
        return replaced;
    m_notInArchive = notInArchive;
    m_staging->remove();
    m_staging.reset();
    m_unjournaled = journalRestore(m_installation.workingFolder, m_ownerKey, m_archive, m_manifest, adopted(),
                                   m_installation.server);
    return StepOutcome::done();
}

void ArchiveRestore::step() const
{
    if (m_beforeStep)
        m_beforeStep();
}

// Every rename of the restore, in order: for each file of the archive the
// current one and what the store keeps beside it set aside, then the unpacked one put in;
// last the table files of today the archive lacks, set aside.
RestoreJournal ArchiveRestore::plan()
{
    const QDir working(m_installation.workingFolder);
    const QDir staged(m_staging->path());
    const std::unique_ptr<StoreSnapshot> store = storeSnapshotAt(m_installation.workingFolder);
    RestoreJournal journal;
    journal.startedAt = QDateTime::currentDateTime();
    journal.archiveCreatedAt = m_manifest.createdAt;
    journal.staging = working.relativeFilePath(m_staging->path());
    journal.safetyArchive = m_safetyArchive;
    const QString aside = journal.staging + QStringLiteral("/.anteriores/");
    using Kind = RestoreJournal::Step::Kind;
    auto setAside = [&](const QString &path) {
        // Every connection is closed: all the store keeps of the table goes aside.
        for (const QString &part : store->storedParts(path))
            if (QFileInfo::exists(working.filePath(part)))
                journal.steps.push_back({Kind::SetAside, part, aside + part});
    };
    std::set<QString> archived;
    for (const BackupManifest::File &f : m_manifest.files) {
        archived.insert(f.path);
        const QString target = working.filePath(f.path);
        // The restored file keeps the modes of the one it replaces; a new one is the owner's
        // (and the group's, where the working folder is given to it), as the store makes them.
        if (QFileInfo::exists(target)) {
            QFile::setPermissions(staged.filePath(f.path), QFile::permissions(target));
        } else {
            QFile::Permissions fresh = QFile::ReadOwner | QFile::WriteOwner;
            if (QFile::permissions(m_installation.workingFolder) & QFile::WriteGroup)
                fresh |= QFile::ReadGroup | QFile::WriteGroup;
            QFile::setPermissions(staged.filePath(f.path), fresh);
        }
        setAside(f.path);
        journal.steps.push_back({Kind::PutIn, journal.staging + QLatin1Char('/') + f.path, f.path, f.size});
    }
    m_notInArchive.clear();
    for (const QString &path : store->tables())
        if (!archived.contains(path)) {
            setAside(path);
            m_notInArchive.append(path);
        }
    journal.notInArchive = m_notInArchive;
    return journal;
}

StepOutcome ArchiveRestore::replace(Progress *progress)
{
    if (!m_staging)
        return StepOutcome::failed(QStringLiteral("El respaldo no fue verificado"));
    // What the process holds of closed tables is let go; their data is about to be replaced.
    storeSnapshotAt(m_installation.workingFolder)->release();
    const QString folder = m_installation.workingFolder;

    // The data as it is now, verified like any backup, before anything changes.
    const QString safetyName = safetyArchiveName(QDateTime::currentDateTime());
    const BackupResult safety = BackupRun::make(m_installation, folder, safetyName, progress);
    if (!safety.outcome.isDone())
        return safety.outcome.isCancelled()
                   ? safety.outcome
                   : StepOutcome::failed(QStringLiteral("No se pudo guardar los datos actuales antes de recuperar. %1")
                                             .arg(safety.outcome.error));
    m_safetyArchive = safety.archive;
    if (const StepOutcome elsewhere = replaceElsewhere(); !elsewhere.isDone() || !m_staging)
        return elsewhere;

    const RestoreJournal journal = plan();
    // Every folder a step reads or writes made, and with the unpacked files' entries on the disk, before the journal
    // names them: a power loss must not take away a folder a file was set aside into.
    std::set<QString> folders;
    const QString root = QDir::cleanPath(folder);
    for (const RestoreJournal::Step &s : journal.steps)
        for (const QString &path : {s.from, s.to})
            for (QString d = QFileInfo(QDir(root).filePath(path)).path(); d.size() > root.size(); d = QFileInfo(d).path())
                folders.insert(d);
    folders.insert(root);
    for (const QString &d : folders)
        if (!QDir().mkpath(d) || !syncPath(d))
            return StepOutcome::failed(QStringLiteral("No se pudo escribir %1: %2. Los datos anteriores quedaron como estaban.")
                                           .arg(QDir::toNativeSeparators(d), OutputFile::reason(errno ? errno : EIO)));
    int error = 0;
    step();
    if (!journal.write(folder, error))
        return StepOutcome::failed(QStringLiteral("No se pudo escribir el diario de la recuperación en %1: %2. Los datos "
                                                  "anteriores quedaron como estaban.")
                                       .arg(QDir::toNativeSeparators(folder), OutputFile::reason(error)));
    // From here the old files set aside are the journal's to put back: never removed with the object.
    m_staging->setAutoRemove(false);

    QString failedAt;
    if (!journal.forward(folder, m_rename, m_beforeStep, error, &failedAt)) {
        const int moveError = error;
        if (journal.backward(folder, {}, error) && RestoreJournal::discard(folder, error)) {
            m_staging->setAutoRemove(true);
            return StepOutcome::failed(QStringLiteral("No se pudo reemplazar %1 (%2). Los datos anteriores quedaron como estaban.")
                                           .arg(failedAt, OutputFile::reason(moveError)));
        }
        return StepOutcome::failed(QStringLiteral("No se pudo reemplazar %1 (%2) ni volver atrás: se volverá atrás al abrir "
                                                  "de nuevo el programa. Los datos anteriores están también en %3")
                                       .arg(failedAt, OutputFile::reason(moveError), m_safetyArchive));
    }
    step();
    // Every file is in place: a journal that stays is finished at the next start.
    RestoreJournal::discard(folder, error);
    step();
    m_staging->remove();   // the previous files set aside go with it
    m_staging.reset();
    m_unjournaled = journalRestore(folder, m_ownerKey, m_archive, m_manifest, adopted());
    return StepOutcome::done();
}

} // namespace dvk
