/*
 * Reads backup archives at three depths. The shallowest fetches the manifest alone, for listings;
 * the next reads every entry back through its checksum without unpacking, to prove a freshly
 * written archive; the deepest unpacks the files and has the store check each copy. The last two
 * share the same path: open the zip, match its entries against the manifest, then stream each
 * entry in chunks. Nothing is unpacked until the whole listing has matched, and the manifest
 * reaches the caller of the deepest check only when all of it has passed.
 */
#include "ArchiveReader.h"

#include "JournalProof.h"
#include "OutputFile.h"
#include "ProgressPhase.h"
#include "Sha256.h"
#include "StoreErrors.h"
#include "StoreSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

namespace dvk {

namespace {

// The manifest is read into memory whole, so the size the archive declares for it is capped at 16
// MiB before the buffer is allocated.
constexpr zip_uint64_t manifestLimit = 16 * 1024 * 1024;
constexpr qint64 chunk = 1 << 20;

// Owns the zip handle for one reading. The handle is null when opening failed, and the code then
// holds libzip's error.
class OpenArchive {
public:
    explicit OpenArchive(const QString &file)
    {
        int code = 0;
        // ZIP_CHECKCONS makes libzip compare the zip's directory with the headers of its entries,
        // so an inconsistent file already fails here.
        m_za = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
        m_code = code;
    }
    ~OpenArchive()
    {
        // Discarding closes the archive without writing anything to it, and unlike zip_close it
        // cannot fail.
        if (m_za)
            zip_discard(m_za);
    }
    zip_t *get() const { return m_za; }
    int code() const { return m_code; }

private:
    zip_t *m_za = nullptr;
    int m_code = 0;
};

// Owns one open entry. It must be gone before its archive is closed, which holds as long as it is
// declared after the OpenArchive it reads from.
class OpenEntry {
public:
    OpenEntry(zip_t *za, zip_uint64_t index) : m_file(zip_fopen_index(za, index, 0)) {}
    ~OpenEntry()
    {
        if (m_file)
            zip_fclose(m_file);
    }
    zip_file_t *get() const { return m_file; }

private:
    zip_file_t *m_file;
};

// Gives nothing when the size is unknown or over the limit, the entry does not open, or fewer
// bytes arrive than declared. Callers report all of these as one unreadable manifest.
std::optional<QByteArray> readManifest(zip_t *za, zip_uint64_t index)
{
    zip_stat_t st;
    if (zip_stat_index(za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > manifestLimit)
        return std::nullopt;
    OpenEntry entry(za, index);
    if (!entry.get())
        return std::nullopt;
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    if (zip_fread(entry.get(), data.data(), st.size) != zip_int64_t(st.size))
        return std::nullopt;
    return data;
}

// An unpacked file, written through its descriptor so every failure keeps its errno.
class UnpackedFile {
public:
    explicit UnpackedFile(const QString &file)
        : m_fd(::open(QFile::encodeName(file).constData(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600))
    {
        if (m_fd < 0)
            m_error = errno;
    }
    ~UnpackedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    int error() const { return m_error; }
    // The system may take only part of the data, so the loop moves on by what was written: if
    // 4,096 of 10,000 bytes are taken, the next call offers the remaining 5,904. An interrupted
    // call is simply repeated.
    bool write(const char *data, zip_int64_t size)
    {
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            // A write that takes nothing sets no errno; it is reported as a full disk so that the
            // loop ends with a reason.
            if (n <= 0)
                return fail(n < 0 ? errno : ENOSPC);
            data += n;
            size -= n;
        }
        return true;
    }
    // Must be called for the file to count as written: the destructor only closes, and would hide
    // a late disk error.
    bool finish()
    {
        if (::fsync(m_fd) != 0)
            return fail(errno);
        // The descriptor is forgotten before it is closed, so the destructor cannot close it a
        // second time even when close reports an error.
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 || fail(errno);
    }

private:
    bool fail(int error)
    {
        m_error = error ? error : EIO;
        return false;
    }
    int m_fd;
    int m_error = 0;
};

bool startsLikeDatabase(const char *data, zip_int64_t size)
{
    static const char magic[] = "SQLite format 3";   // with its final NUL: 16 bytes
    return size >= zip_int64_t(sizeof magic) && std::memcmp(data, magic, sizeof magic) == 0;
}

// The unpacked files and a margin must fit in the free space of the disk they go to.
QString roomFor(const QString &folder, std::int64_t bytes, const QString &archiveName)
{
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return {};   // the writes themselves will tell
    // f_bavail counts the blocks an ordinary user may take, leaving out those reserved for root,
    // in units of f_frsize.
    const std::int64_t available = std::int64_t(fs.f_bavail) * std::int64_t(fs.f_frsize);
    constexpr std::int64_t megabyte = 1024 * 1024;
    // A tenth more plus 16 MiB: files of 100 MiB together need 100 + 10 + 16 = 126 MiB free.
    const std::int64_t needed = bytes + bytes / 10 + 16 * megabyte;
    if (needed <= available)
        return {};
    // The need is rounded up and the free space down, so the message cannot show two equal
    // numbers: 126.5 needed against 126.2 free reads as 127 and 126.
    return QStringLiteral("No hay espacio suficiente en el disco de %1 para abrir el respaldo %2: hacen falta %3 MB y "
                          "quedan %4 MB libres")
        .arg(QDir::toNativeSeparators(folder), archiveName)
        .arg((needed + megabyte - 1) / megabyte)
        .arg(available / megabyte);
}

// The checks of unpacked files, each on a thread of its own (SQLite connections are
// not shared between threads) while the next file is unpacked. Stopped and
// waited for whatever way the reading ends.
class FileChecks {
public:
    ~FileChecks()
    {
        // The flag goes up before the wait, so that checks watching it can end early. The wait
        // itself is needed because running checks use objects that belong to the caller of the
        // reading.
        m_stop = true;
        for (std::future<QString> &c : m_checks)
            if (c.valid())
                c.wait();
    }
    const std::atomic<bool> *stop() const { return &m_stop; }
    // The async policy is required: a deferred task would never report itself ready, and the
    // polling in firstProblem would not end.
    void add(std::function<QString()> check) { m_checks.push_back(std::async(std::launch::async, std::move(check))); }
    // The first problem in the order the checks were added, empty when none;
    // `waiting` is told how many are done, now and then and after each, and
    // ends the wait (cancelled) when false.
    QString firstProblem(const std::function<bool(size_t done)> &waiting, bool &cancelled)
    {
        cancelled = false;
        for (size_t i = 0; i < m_checks.size(); ++i) {
            // Waking every 50 ms lets a cancellation through even while one long check is running.
            while (m_checks[i].wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
                if (!waiting(i)) {
                    cancelled = true;
                    return {};
                }
            // Returning at the first problem leaves the later checks to the destructor, which
            // stops them and waits.
            if (QString problem = m_checks[i].get(); !problem.isEmpty())
                return problem;
            if (!waiting(i + 1)) {
                cancelled = true;
                return {};
            }
        }
        return {};
    }

private:
    // Declared before the futures, so it is destroyed after them and the pointer given to the
    // checks stays good.
    std::atomic<bool> m_stop{false};
    std::vector<std::future<QString>> m_checks;
};

// An archive opened and its entries matched against its manifest, before any entry is read.
struct Listing {
    BackupManifest manifest;
    // Runs parallel to the manifest's files: position i here is the zip index of file i there, and
    // both readers rely on it.
    std::vector<zip_uint64_t> indexes;   // of each file of the manifest
    std::int64_t totalBytes = 0;
};

// Compares names and sizes only; contents are left to readEntry. The listing's manifest is filled
// at the very end, so the listing may be used only when the outcome is done.
StepOutcome list(zip_t *za, const QString &name, Listing &listing)
{
    auto damaged = [&](const QString &why) {
        return StepOutcome::failed(QStringLiteral("El respaldo %1 está dañado: %2").arg(name, why));
    };
    const zip_int64_t manifestIndex = zip_name_locate(za, BackupManifest::entryName().toUtf8().constData(), 0);
    if (manifestIndex < 0)
        return StepOutcome::failed(QStringLiteral("%1 no es un respaldo de este programa").arg(name));
    const std::optional<QByteArray> json = readManifest(za, zip_uint64_t(manifestIndex));
    if (!json)
        return damaged(QStringLiteral("no se puede leer su manifiesto"));
    std::optional<BackupManifest> read = BackupManifest::fromJson(*json);
    if (!read)
        return StepOutcome::failed(QStringLiteral("%1 no es un respaldo de este programa").arg(name));

    // The entries are exactly the manifest's files, each once, each of the size the manifest gives.
    std::set<QString> listed;
    for (const BackupManifest::File &f : read->files) {
        // A path named twice would find the same entry both times and upset the count of entries
        // below.
        if (!listed.insert(f.path).second)
            return damaged(QStringLiteral("el manifiesto nombra dos veces %1").arg(f.path));
        const zip_int64_t index = zip_name_locate(za, f.path.toUtf8().constData(), 0);
        if (index < 0)
            return damaged(QStringLiteral("falta %1").arg(f.path));
        zip_stat_t st;
        if (zip_stat_index(za, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)
            || st.size != zip_uint64_t(f.size))
            return damaged(QStringLiteral("%1 no coincide con su suma de control (el zip declara %2 bytes, el manifiesto %3)")
                               .arg(f.path)
                               .arg(qlonglong(st.valid & ZIP_STAT_SIZE ? st.size : 0))
                               .arg(qlonglong(f.size)));
        listing.indexes.push_back(zip_uint64_t(index));
        listing.totalBytes += f.size;
    }
    const zip_int64_t entries = zip_get_num_entries(za, 0);
    // The extra one is the manifest itself: 12 files make 13 entries. Since every listed file was
    // found above, a different count means the zip holds something the manifest does not name.
    if (entries != zip_int64_t(listed.size()) + 1)
        return damaged(QStringLiteral("sus entradas no son las del manifiesto"));
    listing.manifest = std::move(*read);
    return StepOutcome::done();
}

// Every byte of one entry through its SHA-256 (and libzip's CRC at its end), and
// into `out` when given; an entry that grows past its size is never written whole.
// `reported` is told the bytes read so far and ends the reading (cancelled) when false.
StepOutcome readEntry(zip_t *za, zip_uint64_t index, const BackupManifest::File &f, const QString &name,
                      QByteArray &buffer, UnpackedFile *out, const QString &target,
                      const std::function<bool(std::int64_t)> &reported)
{
    auto damaged = [&](const QString &why) {
        return StepOutcome::failed(QStringLiteral("El respaldo %1 está dañado: %2").arg(name, why));
    };
    OpenEntry entry(za, index);
    if (!entry.get())
        return damaged(QStringLiteral("no se puede leer %1: %2").arg(f.path, zipReason(zip_get_error(za))));
    Sha256 hash;
    std::int64_t size = 0;
    // For a declared size of 1,500,000 the first round asks for 1,048,576 bytes and, if all
    // arrive, the second for 451,425, one more than remain. A true entry gives 451,424 and then 0,
    // which ends the loop; one that delivers the extra byte reaches 1,500,001 and is refused
    // before that chunk is written.
    for (;;) {
        // One byte past the declared size at most: an entry that grows beyond it is never written.
        const zip_uint64_t want = zip_uint64_t(std::min<std::int64_t>(chunk, f.size - size + 1));
        const zip_int64_t n = zip_fread(entry.get(), buffer.data(), want);
        if (n < 0)
            return damaged(QStringLiteral("%1 no pasa su control (%2)").arg(f.path, zipReason(zip_file_get_error(entry.get()))));
        if (n == 0)
            break;
        if (size + n > f.size)
            return damaged(QStringLiteral("%1 es más grande de lo que declara").arg(f.path));
        // Looked at on the first chunk only, before it is written, so an entry of another kind is
        // refused without unpacking it.
        if (size == 0 && !startsLikeDatabase(buffer.constData(), n))
            return damaged(QStringLiteral("%1 no es una base de datos").arg(f.path));
        hash.add(QByteArrayView(buffer.constData(), qsizetype(n)));
        if (out && !out->write(buffer.constData(), n))
            return StepOutcome::failed(QStringLiteral("No se pudo escribir %1: %2").arg(target, OutputFile::reason(out->error())));
        size += n;
        if (!reported(size))
            return StepOutcome::cancelled();
    }
    // On the disk before anything is renamed over a table file.
    if (out && !out->finish())
        return StepOutcome::failed(QStringLiteral("No se pudo escribir %1: %2").arg(target, OutputFile::reason(out->error())));
    // An entry that ends too early passes through the loop without complaint; the size comparison
    // catches it here.
    if (size != f.size || hash.hex() != f.sha256)
        return damaged(QStringLiteral("%1 no coincide con su suma de control").arg(f.path));
    return StepOutcome::done();
}

// Tells a file the system could not open or read from one that was read but is not a sound zip.
// Only the first kind carries a system reason, taken from errno, so callers clear errno before
// opening.
StepOutcome openArchive(const QString &archive, const OpenArchive &za)
{
    if (za.get())
        return StepOutcome::done();
    if (za.code() == ZIP_ER_OPEN || za.code() == ZIP_ER_READ)
        return StepOutcome::failed(QStringLiteral("No se pudo leer %1: %2").arg(archive, zipReason(za.code(), errno)));
    return StepOutcome::failed(QStringLiteral("El respaldo %1 está dañado: no es un archivo zip completo").arg(QFileInfo(archive).fileName()));
}

// Compares everything that describes the contents, including the record count and the journal's
// length and hash, not just the checksum.
bool sameFiles(const BackupManifest::File &a, const BackupManifest::File &b)
{
    return a.path == b.path && a.size == b.size && a.sha256 == b.sha256 && a.records == b.records
           && a.journalEntries == b.journalEntries && a.journalHash == b.journalHash;
}

} // namespace

// Unpacks one file after another on this thread while the checks of those already unpacked run on
// others. A file must match its size and checksum before its check starts. Files already unpacked
// are not deleted here when a later step fails or the user cancels.
StepOutcome ArchiveReader::verify(const QString &archive, const QString &unpackInto, BackupManifest &manifest,
                                  ProgressPhase &progress, const Inspect &inspect)
{
    const QString name = QFileInfo(archive).fileName();
    if (!QFileInfo(archive).isFile())
        return StepOutcome::failed(QStringLiteral("No se encontró el respaldo %1").arg(archive));
    auto damaged = [name](const QString &why) {
        return QStringLiteral("El respaldo %1 está dañado: %2").arg(name, why);
    };

    errno = 0;
    OpenArchive za(archive);
    if (const StepOutcome opened = openArchive(archive, za); !opened.isDone())
        return opened;
    Listing listing;
    if (const StepOutcome listed = list(za.get(), name, listing); !listed.isDone())
        return listed;
    const BackupManifest &read = listing.manifest;
    // At least 1, so that a manifest whose files add up to zero bytes does not divide by zero.
    const double total = double(std::max<std::int64_t>(listing.totalBytes, 1));
    // Before a byte is written: an archive that would fill the disk is refused whole.
    if (const QString why = roomFor(unpackInto, listing.totalBytes, name); !why.isEmpty())
        return StepOutcome::failed(why);

    const std::shared_ptr<const StoreSnapshot> store = storeSnapshotAt(unpackInto);
    // Every return below passes through this object's destructor, so no check is still running
    // when the caller gets its answer. That is what allows the checks to refer to the caller's
    // inspect.
    FileChecks checks;
    std::int64_t bytesDone = 0;
    QByteArray buffer(chunk, Qt::Uninitialized);
    for (size_t i = 0; i < read.files.size(); ++i) {
        const BackupManifest::File &f = read.files[i];
        const QString target = QDir(unpackInto).filePath(f.path);
        if (!QDir().mkpath(QFileInfo(target).path()))
            return StepOutcome::failed(QStringLiteral("No se pudo crear la carpeta %1").arg(QFileInfo(target).path()));
        UnpackedFile out(target);
        if (!out.isOpen())
            return StepOutcome::failed(QStringLiteral("No se pudo escribir %1: %2").arg(target, OutputFile::reason(out.error())));
        // Unpacking takes the first 80% of the progress: with 40 MB done and 10 MB into the next
        // file, of 100 MB in all, it reports 0.8 × 50 / 100 = 0.4.
        const StepOutcome entry = readEntry(za.get(), listing.indexes[i], f, name, buffer, &out, target, [&](std::int64_t size) {
            return progress.report(0.8 * double(bytesDone + size) / total);
        });
        if (!entry.isDone())
            return entry;
        bytesDone += f.size;

        // Its bytes are those of the manifest: every page and record of it is read
        // meanwhile, while the next file is unpacked.
        const std::atomic<bool> *stop = checks.stop();
        // By now finish has closed the file, so the check opens a complete one. The file's
        // description and path are copied because the loop moves on, and the shared pointer keeps
        // the store alive for as long as the check needs it.
        checks.add([f, target, stop, damaged, &inspect, store]() -> QString {
            // Side by side with the pages' check; its finding counts after theirs.
            std::future<QString> inspected;
            // The future of a task started with std::async waits in its destructor, so an early
            // return below still lets this task and the journal's finish before the variables they
            // use go away.
            if (inspect)
                inspected = std::async(std::launch::async, inspect, target, f);
            std::future<StoreSnapshot::CopyJournal> journal;
            if (journalProof::carriesHead(f))
                journal = std::async(std::launch::async, [&store, &target, stop] { return store->journalOf(target, stop); });
            // Findings are weighed in a fixed order, whichever task ends first: unreadable,
            // damaged, wrong record count, journal, and last what inspect found. The same damage
            // therefore gives the same message each time.
            const StoreSnapshot::CopyCheck found = store->checkCopy(target, false, stop);
            if (found.found == StoreSnapshot::CopyCheck::Found::Unreadable)
                return damaged(QStringLiteral("%1 no es una base de datos: %2").arg(f.path, found.reason));
            if (found.found == StoreSnapshot::CopyCheck::Found::Damaged)
                return damaged(QStringLiteral("%1 no pasa el control de integridad: %2").arg(f.path, found.reason));
            // A count that could not be obtained is treated like a wrong one.
            if (!found.records || *found.records != f.records)
                return damaged(QStringLiteral("los registros de %1 no son los del manifiesto").arg(f.path));
            if (journal.valid())
                if (const QString differs = journalProof::mismatch(f, journal.get()); !differs.isEmpty())
                    return damaged(differs);
            return inspected.valid() ? inspected.get() : QString();
        });
    }
    bool cancelled = false;
    // The checks fill the last 20%: with 2 of 4 files checked the report is 0.8 + 0.2 × 2 / 4 =
    // 0.9.
    const QString problem = checks.firstProblem(
        [&](size_t done) { return progress.report(0.8 + 0.2 * double(done) / double(std::max<size_t>(read.files.size(), 1))); },
        cancelled);
    // Tested first because a cancelled wait also returns an empty problem, which would otherwise
    // pass for success.
    if (cancelled)
        return StepOutcome::cancelled();
    if (!problem.isEmpty())
        return StepOutcome::failed(problem);
    manifest = read;
    return StepOutcome::done();
}

// Reads no entry but the manifest and does not match it against the others, so a result here does
// not prove the archive whole. The reason is a short phrase without the archive's name, and is
// left untouched on success.
std::optional<BackupManifest> ArchiveReader::manifestOf(const QString &archive, QString &problem)
{
    if (!QFileInfo(archive).isFile()) {
        problem = QStringLiteral("no existe");
        return std::nullopt;
    }
    OpenArchive za(archive);
    if (!za.get()) {
        problem = za.code() == ZIP_ER_OPEN || za.code() == ZIP_ER_READ ? QStringLiteral("no se pudo leer")
                                                                       : QStringLiteral("no es un archivo zip completo");
        return std::nullopt;
    }
    const zip_int64_t index = zip_name_locate(za.get(), BackupManifest::entryName().toUtf8().constData(), 0);
    if (index < 0) {
        problem = QStringLiteral("no es un respaldo de este programa");
        return std::nullopt;
    }
    const std::optional<QByteArray> json = readManifest(za.get(), zip_uint64_t(index));
    if (!json) {
        problem = QStringLiteral("no se puede leer su manifiesto");
        return std::nullopt;
    }
    std::optional<BackupManifest> manifest = BackupManifest::fromJson(*json);
    if (!manifest)
        problem = QStringLiteral("no es un respaldo de este programa");
    return manifest;
}

// Proves what reached the disk: the manifest must equal the one just written, and each entry must
// still give its size and checksum. No copy is made and the store is not asked, so the databases
// themselves are not examined.
StepOutcome ArchiveReader::readBack(const QString &archive, const BackupManifest &written, ProgressPhase &progress)
{
    const QString name = QFileInfo(archive).fileName();
    errno = 0;
    OpenArchive za(archive);
    if (const StepOutcome opened = openArchive(archive, za); !opened.isDone())
        return opened;
    Listing listing;
    if (const StepOutcome listed = list(za.get(), name, listing); !listed.isDone())
        return listed;
    const BackupManifest &read = listing.manifest;
    // The counts are compared first because std::equal with three iterators would run past the end
    // of a shorter second list.
    if (read.files.size() != written.files.size()
        || !std::equal(read.files.begin(), read.files.end(), written.files.begin(), sameFiles)
        || read.registryCode != written.registryCode || read.ownerKey != written.ownerKey)
        return StepOutcome::failed(QStringLiteral("El respaldo %1 está dañado: su manifiesto no es el que se escribió").arg(name));
    const double total = double(std::max<std::int64_t>(listing.totalBytes, 1));
    std::int64_t bytesDone = 0;
    QByteArray buffer(chunk, Qt::Uninitialized);
    for (size_t i = 0; i < read.files.size(); ++i) {
        const BackupManifest::File &f = read.files[i];
        // With no output file the bytes are only hashed, and as no checks follow, the reading
        // takes the whole progress from 0 to 1.
        const StepOutcome entry = readEntry(za.get(), listing.indexes[i], f, name, buffer, nullptr, {}, [&](std::int64_t size) {
            return progress.report(double(bytesDone + size) / total);
        });
        if (!entry.isDone())
            return entry;
        bytesDone += f.size;
    }
    return StepOutcome::done();
}

} // namespace dvk
