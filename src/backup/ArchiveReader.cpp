#include "ArchiveReader.h"

#include "OutputFile.h"
#include "ProgressPhase.h"
#include "SqliteFile.h"
#include "StoreErrors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

namespace dvk {

namespace {

constexpr zip_uint64_t manifestLimit = 16 * 1024 * 1024;
constexpr qint64 chunk = 1 << 20;

class OpenArchive {
public:
    explicit OpenArchive(const QString &file)
    {
        int code = 0;
        m_za = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
        m_code = code;
    }
    ~OpenArchive()
    {
        if (m_za)
            zip_discard(m_za);
    }
    zip_t *get() const { return m_za; }
    int code() const { return m_code; }

private:
    zip_t *m_za = nullptr;
    int m_code = 0;
};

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
    bool write(const char *data, zip_int64_t size)
    {
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return fail(n < 0 ? errno : ENOSPC);
            data += n;
            size -= n;
        }
        return true;
    }
    bool finish()
    {
        if (::fsync(m_fd) != 0)
            return fail(errno);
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
    const std::int64_t available = std::int64_t(fs.f_bavail) * std::int64_t(fs.f_frsize);
    constexpr std::int64_t megabyte = 1024 * 1024;
    const std::int64_t needed = bytes + bytes / 10 + 16 * megabyte;
    if (needed <= available)
        return {};
    return QStringLiteral("No hay espacio suficiente en el disco de %1 para abrir el respaldo %2: hacen falta %3 MB y "
                          "quedan %4 MB libres")
        .arg(QDir::toNativeSeparators(folder), archiveName)
        .arg((needed + megabyte - 1) / megabyte)
        .arg(available / megabyte);
}

// What PRAGMA integrity_check found, in the clerk's words.
QString integrityReason(const QString &found)
{
    static const QRegularExpression repeated(QStringLiteral("non-unique entry in index (\\S+)"));
    if (const QRegularExpressionMatch m = repeated.match(found); m.hasMatch())
        return QStringLiteral("dos registros tienen el mismo valor en la clave única %1").arg(m.captured(1));
    return QStringLiteral("la base de datos está dañada");
}

} // namespace

StepOutcome ArchiveReader::verify(const QString &archive, const QString &unpackInto, BackupManifest &manifest,
                                  ProgressPhase &progress)
{
    const QString name = QFileInfo(archive).fileName();
    if (!QFileInfo(archive).isFile())
        return StepOutcome::failed(QStringLiteral("No se encontró el respaldo %1").arg(archive));
    auto damaged = [&](const QString &why) {
        return StepOutcome::failed(QStringLiteral("El respaldo %1 está dañado: %2").arg(name, why));
    };

    errno = 0;
    OpenArchive za(archive);
    if (!za.get()) {
        if (za.code() == ZIP_ER_OPEN || za.code() == ZIP_ER_READ)
            return StepOutcome::failed(QStringLiteral("No se pudo leer %1: %2").arg(archive, zipReason(za.code(), errno)));
        return damaged(QStringLiteral("no es un archivo zip completo"));
    }
    const zip_int64_t manifestIndex = zip_name_locate(za.get(), BackupManifest::entryName().toUtf8().constData(), 0);
    if (manifestIndex < 0)
        return StepOutcome::failed(QStringLiteral("%1 no es un respaldo de este programa").arg(name));
    const std::optional<QByteArray> json = readManifest(za.get(), zip_uint64_t(manifestIndex));
    if (!json)
        return damaged(QStringLiteral("no se puede leer su manifiesto"));
    const std::optional<BackupManifest> read = BackupManifest::fromJson(*json);
    if (!read)
        return StepOutcome::failed(QStringLiteral("%1 no es un respaldo de este programa").arg(name));

    // The entries are exactly the manifest's files, each once, each of the size the manifest gives.
    std::set<QString> listed;
    std::int64_t totalBytes = 0;
    std::vector<zip_uint64_t> indexes;
    for (const BackupManifest::File &f : read->files) {
        if (!listed.insert(f.path).second)
            return damaged(QStringLiteral("el manifiesto nombra dos veces %1").arg(f.path));
        const zip_int64_t index = zip_name_locate(za.get(), f.path.toUtf8().constData(), 0);
        if (index < 0)
            return damaged(QStringLiteral("falta %1").arg(f.path));
        zip_stat_t st;
        if (zip_stat_index(za.get(), zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)
            || st.size != zip_uint64_t(f.size))
            return damaged(QStringLiteral("%1 no coincide con su suma de control (el zip declara %2 bytes, el manifiesto %3)")
                               .arg(f.path)
                               .arg(qlonglong(st.valid & ZIP_STAT_SIZE ? st.size : 0))
                               .arg(qlonglong(f.size)));
        indexes.push_back(zip_uint64_t(index));
        totalBytes += f.size;
    }
    const zip_int64_t entries = zip_get_num_entries(za.get(), 0);
    if (entries != zip_int64_t(listed.size()) + 1)
        return damaged(QStringLiteral("sus entradas no son las del manifiesto"));
    // Before a byte is written: an archive that would fill the disk is refused whole.
    if (const QString why = roomFor(unpackInto, totalBytes, name); !why.isEmpty())
        return StepOutcome::failed(why);

    std::int64_t bytesDone = 0;
    QByteArray buffer(chunk, Qt::Uninitialized);
    for (size_t i = 0; i < read->files.size(); ++i) {
        const BackupManifest::File &f = read->files[i];
        const QString target = QDir(unpackInto).filePath(f.path);
        if (!QDir().mkpath(QFileInfo(target).path()))
            return StepOutcome::failed(QStringLiteral("No se pudo crear la carpeta %1").arg(QFileInfo(target).path()));
        OpenEntry entry(za.get(), indexes[i]);
        if (!entry.get())
            return damaged(QStringLiteral("no se puede leer %1: %2").arg(f.path, zipReason(zip_get_error(za.get()))));
        UnpackedFile out(target);
        if (!out.isOpen())
            return StepOutcome::failed(QStringLiteral("No se pudo escribir %1: %2").arg(target, OutputFile::reason(out.error())));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        std::int64_t size = 0;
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
            if (size == 0 && !startsLikeDatabase(buffer.constData(), n))
                return damaged(QStringLiteral("%1 no es una base de datos").arg(f.path));
            hash.addData(QByteArrayView(buffer.constData(), qsizetype(n)));
            if (!out.write(buffer.constData(), n))
                return StepOutcome::failed(QStringLiteral("No se pudo escribir %1: %2").arg(target, OutputFile::reason(out.error())));
            size += n;
            if (!progress.report(0.8 * double(bytesDone + size) / double(std::max<std::int64_t>(totalBytes, 1))))
                return StepOutcome::cancelled();
        }
        // On the disk before anything is renamed over a table file.
        if (!out.finish())
            return StepOutcome::failed(QStringLiteral("No se pudo escribir %1: %2").arg(target, OutputFile::reason(out.error())));
        if (size != f.size || QString::fromLatin1(hash.result().toHex()) != f.sha256)
            return damaged(QStringLiteral("%1 no coincide con su suma de control").arg(f.path));
        bytesDone += size;

        SqliteFile db;
        if (!db.open(target, SqliteFile::Mode::Check))
            return damaged(QStringLiteral("%1 no es una base de datos: %2").arg(f.path, db.error()));
        const QString integrity = db.integrityCheck();
        if (integrity != QLatin1String("ok"))
            return damaged(QStringLiteral("%1 no pasa el control de integridad: %2").arg(f.path, integrityReason(integrity)));
        std::map<QString, std::int64_t> counts;
        if (!db.countRecords(counts) || counts != f.records)
            return damaged(QStringLiteral("los registros de %1 no son los del manifiesto").arg(f.path));
        if (!progress.report(0.8 + 0.2 * double(bytesDone) / double(std::max<std::int64_t>(totalBytes, 1))))
            return StepOutcome::cancelled();
    }
    manifest = *read;
    return StepOutcome::done();
}

} // namespace dvk
