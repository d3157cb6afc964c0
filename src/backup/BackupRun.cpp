/*
 * Makes one backup archive from start to end: takes consistent copies into a temporary folder,
 * packs them under a temporary name, flushes that to disk, reads it back and renames it. Once the
 * copies exist, a second thread checks them against the manifest's file list, so the check
 * overlaps the packing and the read-back. Its verdict is collected just before the rename, which
 * therefore needs both the archive and the copies to have passed.
 */
#include "BackupRun.h"

#include "ArchiveReader.h"
#include "ArchiveWriter.h"
#include "JournalProof.h"
#include "Leftovers.h"
#include "OutputFile.h"
#include "ProgressPhase.h"
#include "Snapshot.h"
#include "StoreSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <fcntl.h>
#include <thread>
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

// The whole check and the record counts of every consistent copy, on a
// thread with connections of its own, while the copies are packed and read
// back: the read-back's SHA-256 then proves the archive holds the very bytes
// checked here.
// Stopped and waited for whatever way the backup ends.
class CopiesCheck {
public:
    CopiesCheck(const QString &copiesFolder, const std::vector<BackupManifest::File> &files)
    {
        // The folder and the list are captured by value, so the thread reads its own copy while
        // make() goes on using the manifest. It starts in the constructor body, once the flags and
        // m_problem below are initialised.
        m_thread = std::thread([this, copiesFolder, files] {
            const std::unique_ptr<StoreSnapshot> store = storeSnapshotAt(copiesFolder);
            for (const BackupManifest::File &f : files) {
                const QString copy = QDir(copiesFolder).filePath(f.path);
                // Its journal walked beside the whole check.
                std::future<StoreSnapshot::CopyJournal> journal;
                // The lambda borrows store and copy by reference. A future from std::async waits
                // in its destructor, and this one is destroyed before copy, so leaving the loop by
                // a break cannot strand the walk.
                if (journalProof::carriesHead(f))
                    journal = std::async(std::launch::async, [&store, &copy, this] { return store->journalOf(copy, &m_stop); });
                const StoreSnapshot::CopyCheck found = store->checkCopy(copy, true, &m_stop);
                // Tested before the finding is looked at, so a check cut short is not reported as
                // a damaged copy.
                if (m_stop)
                    break;
                if (found.found != StoreSnapshot::CopyCheck::Found::Sound) {
                    m_problem = QStringLiteral("La copia de %1 no pasa el control de integridad: %2")
                                    .arg(f.path, found.damage);
                    break;
                }
                if (!found.records || *found.records != f.records) {
                    m_problem = QStringLiteral("Los registros de la copia de %1 no son los contados").arg(f.path);
                    break;
                }
                // get() waits for the walk; m_stop is read after it, so a walk cut short by
                // cancelling is not taken for a difference.
                if (journal.valid())
                    if (const QString differs = journalProof::mismatch(f, journal.get()); !differs.isEmpty() && !m_stop) {
                        m_problem = QStringLiteral("La copia no es la que se describió: %1").arg(differs);
                        break;
                    }
            }
            m_done = true;
        });
    }
    // A std::thread destroyed while joinable ends the program, so early returns in make() rely on
    // this stop and join. After outcome() it finds nothing left to join.
    ~CopiesCheck()
    {
        m_stop = true;
        finish();
    }
    // Waits for the check while `waiting` says so; what it found, empty when every copy passed.
    StepOutcome outcome(const std::function<bool()> &waiting)
    {
        // Polls every 20 ms, about 50 calls of `waiting` a second, so that a cancel is noticed
        // while the check runs. When the check is already over, `waiting` is not called at all.
        while (!m_done)
            if (!waiting()) {
                m_stop = true;
                finish();
                return StepOutcome::cancelled();
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        finish();
        return m_problem.isEmpty() ? StepOutcome::done() : StepOutcome::failed(m_problem);
    }

private:
    void finish()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    // Written by the thread and read only after the join in outcome(), so it needs no lock.
    QString m_problem;
    std::thread m_thread;
};

} // namespace

QString BackupRun::folderOf(const QString &typed)
{
    QString folder = typed;
    // Blanks go first so that a separator before them becomes the last character and cleanPath can
    // drop it: "/mnt/usb/ " becomes "/mnt/usb/" and then "/mnt/usb".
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
    // Cleared so that a value left by an earlier call is not shown as the reason; if the failure
    // sets none, EIO stands in.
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
    // Drops the milliseconds by integer division: 12:34:56.789 is 45296789 ms, which becomes
    // 45296000, or 12:34:56.
    result.manifest.createdAt.setTime(QTime::fromMSecsSinceStartOfDay(
        result.manifest.createdAt.time().msecsSinceStartOfDay() / 1000 * 1000));

    phase.begin(0.35);
    result.outcome = Snapshot::take(source.workingFolder, source.server, copies.path(), result.manifest.files, phase);
    if (!result.outcome.isDone())
        return result;

    // Needs the file list that Snapshot::take filled. Declared after `copies`, so it is destroyed
    // first and its thread has ended before the temporary folder is removed.
    CopiesCheck checked(copies.path(), result.manifest.files);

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

    // Read back from where it was written.
    phase.begin(1.0);
    const StepOutcome verified = ArchiveReader::readBack(temporary, result.manifest, phase);
    if (!verified.isDone()) {
        result.outcome = verified.isCancelled()
                             ? verified
                             : StepOutcome::failed(QStringLiteral("El respaldo escrito no se pudo verificar. %1").arg(verified.error));
        return result;
    }
    result.outcome = checked.outcome([&] { return phase.report(1.0); });
    if (!result.outcome.isDone())
        return result;
    if (const Result committed = archive.commit(); committed.isFailed()) {
        result.outcome = StepOutcome::failed(
            QStringLiteral("No se pudo dejar %1: %2").arg(finalName, committed.error().errorText));
        return result;
    }
    // Set only after the rename, so `archive` stays empty on every other way out.
    result.archive = finalName;
    result.outcome = StepOutcome::done();
    return result;
}

} // namespace dvk
