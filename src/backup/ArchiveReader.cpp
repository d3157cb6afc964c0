#include "ArchiveReader.h"

#include "OutputFile.h"
#include "ProgressPhase.h"
#include "SqliteFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <set>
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

    OpenArchive za(archive);
    if (!za.get()) {
        if (za.code() == ZIP_ER_OPEN || za.code() == ZIP_ER_READ)
            return StepOutcome::failed(QStringLiteral("No se pudo leer %1").arg(archive));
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

    // The entries are exactly the manifest's files, each once.
    std::set<QString> listed;
    std::int64_t totalBytes = 0;
    for (const BackupManifest::File &f : read->files) {
        if (!listed.insert(f.path).second)
            return damaged(QStringLiteral("el manifiesto nombra dos veces %1").arg(f.path));
        totalBytes += f.size;
    }
    const zip_int64_t entries = zip_get_num_entries(za.get(), 0);
    if (entries != zip_int64_t(listed.size()) + 1)
        return damaged(QStringLiteral("sus entradas no son las del manifiesto"));

    std::int64_t bytesDone = 0;
    for (const BackupManifest::File &f : read->files) {
        const zip_int64_t index = zip_name_locate(za.get(), f.path.toUtf8().constData(), 0);
        if (index < 0)
            return damaged(QStringLiteral("falta %1").arg(f.path));
        const QString target = QDir(unpackInto).filePath(f.path);
        if (!QDir().mkpath(QFileInfo(target).path()))
            return StepOutcome::failed(QStringLiteral("No se pudo crear la carpeta %1").arg(QFileInfo(target).path()));
        QFile out(target);
        // The owner's alone while unpacked; a restore gives each file its place's modes.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate, QFile::ReadOwner | QFile::WriteOwner))
            return StepOutcome::failed(QStringLiteral("No se pudo escribir %1: %2").arg(target, out.errorString()));
        OpenEntry entry(za.get(), zip_uint64_t(index));
        if (!entry.get())
            return damaged(QStringLiteral("no se puede leer %1").arg(f.path));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QByteArray buffer(chunk, Qt::Uninitialized);
        std::int64_t size = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(entry.get(), buffer.data(), zip_uint64_t(buffer.size()));
            if (n < 0)
                return damaged(QStringLiteral("%1 no pasa su control (%2)")
                                   .arg(f.path, QString::fromUtf8(zip_error_strerror(zip_file_get_error(entry.get())))));
            if (n == 0)
                break;
            hash.addData(QByteArrayView(buffer.constData(), qsizetype(n)));
            if (out.write(buffer.constData(), n) != n) {
                const QString why = out.error() == QFileDevice::ResourceError ? OutputFile::reason(ENOSPC) : out.errorString();
                return StepOutcome::failed(QStringLiteral("No se pudo escribir %1: %2").arg(target, why));
            }
            size += n;
            // Never more than the manifest says: a crafted entry cannot fill the disk.
            if (size > f.size)
                return damaged(QStringLiteral("%1 no coincide con su suma de control").arg(f.path));
            if (!progress.report(0.8 * double(bytesDone + size) / double(std::max<std::int64_t>(totalBytes, 1))))
                return StepOutcome::cancelled();
        }
        // On the disk before anything is renamed over a table file.
        if (!out.flush() || ::fsync(out.handle()) != 0)
            return StepOutcome::failed(QStringLiteral("No se pudo escribir %1: %2").arg(target, OutputFile::reason(errno)));
        out.close();
        if (size != f.size || QString::fromLatin1(hash.result().toHex()) != f.sha256)
            return damaged(QStringLiteral("%1 no coincide con su suma de control").arg(f.path));
        bytesDone += size;

        SqliteFile db;
        if (!db.open(target, SqliteFile::Mode::Check))
            return damaged(QStringLiteral("%1 no es una base de datos: %2").arg(f.path, db.error()));
        const QString integrity = db.integrityCheck();
        if (integrity != QLatin1String("ok"))
            return damaged(QStringLiteral("%1 no pasa el control de integridad: %2").arg(f.path, integrity.left(200)));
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
