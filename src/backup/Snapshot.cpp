#include "Snapshot.h"

#include "ProgressPhase.h"
#include "Sha256.h"
#include "SqliteFile.h"
#include "TableFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace dvk {

QString fileSha256(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    Sha256 hash;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (n == 0)
            break;
        hash.add(QByteArrayView(buffer.constData(), qsizetype(n)));
    }
    return hash.hex();
}

namespace {

constexpr int pagesPerStep = 2048;

struct Source {
    QString path;
    SqliteFile db;
    int pages = 0;
};

StepOutcome copy(Source &source, const QString &target, ProgressPhase &progress, std::int64_t &pagesDone,
                 std::int64_t pagesTotal)
{
    QFile::remove(target);
    SqliteFile copy;
    if (!copy.open(target, SqliteFile::Mode::Create))
        return StepOutcome::failed(QStringLiteral("No se pudo crear la copia de %1: %2").arg(source.path, copy.error()));
    sqlite3_backup *backup = sqlite3_backup_init(copy.handle(), "main", source.db.handle(), "main");
    if (!backup)
        return StepOutcome::failed(QStringLiteral("No se pudo copiar %1: %2").arg(source.path, copy.error()));
    int rc = SQLITE_OK;
    while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        rc = sqlite3_backup_step(backup, pagesPerStep);
        const int remaining = sqlite3_backup_remaining(backup);
        if (!progress.report(double(pagesDone + source.pages - remaining) / double(pagesTotal))) {
            sqlite3_backup_finish(backup);
            return StepOutcome::cancelled();
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(20);
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        return StepOutcome::failed(QStringLiteral("No se pudo copiar %1: %2").arg(source.path, copy.error()));
    pagesDone += source.pages;
    // The copy is a file of its own: no journal beside it, ready to be packed.
    if (!copy.exec("PRAGMA journal_mode = DELETE") || !copy.close())
        return StepOutcome::failed(QStringLiteral("No se pudo cerrar la copia de %1: %2").arg(source.path, copy.error()));
    return StepOutcome::done();
}

} // namespace

StepOutcome Snapshot::take(const QString &workingFolder, const QString &into, std::vector<BackupManifest::File> &files,
                           ProgressPhase &progress)
{
    const QDir folder(workingFolder);
    if (!folder.exists())
        return StepOutcome::failed(QStringLiteral("No existe la carpeta de trabajo %1").arg(workingFolder));
    const QStringList paths = tableFiles(workingFolder);
    if (paths.isEmpty())
        return StepOutcome::failed(QStringLiteral("No hay tablas en la carpeta de trabajo %1").arg(workingFolder));

    // Every file is held at the same moment before the first one is copied.
    std::vector<Source> sources(size_t(paths.size()));
    std::int64_t pagesTotal = 0;
    for (size_t i = 0; i < sources.size(); ++i) {
        Source &s = sources[i];
        s.path = paths[qsizetype(i)];
        const QString file = folder.filePath(s.path);
        if (!looksLikeDatabase(file))
            return StepOutcome::failed(QStringLiteral("El archivo %1 no es una tabla legible").arg(s.path));
        if (!s.db.open(file, SqliteFile::Mode::Read) || !s.db.exec("BEGIN") || !s.db.startRead())
            return StepOutcome::failed(QStringLiteral("No se pudo leer %1: %2").arg(s.path, s.db.error()));
        s.pages = s.db.pageCount();
        pagesTotal += s.pages;
    }

    files.clear();
    std::int64_t pagesDone = 0;
    for (Source &s : sources) {
        BackupManifest::File entry;
        entry.path = s.path;
        if (!s.db.countRecords(entry.records))
            return StepOutcome::failed(QStringLiteral("No se pudo contar los registros de %1: %2").arg(s.path, s.db.error()));
        const QString target = QDir(into).filePath(s.path);
        if (!QDir().mkpath(QFileInfo(target).path()))
            return StepOutcome::failed(QStringLiteral("No se pudo crear la carpeta temporal %1").arg(into));
        const StepOutcome copied = copy(s, target, progress, pagesDone, std::max<std::int64_t>(pagesTotal, 1));
        if (!copied.isDone())
            return copied;
        s.db.close();   // its read transaction ends with it
        entry.size = QFileInfo(target).size();
        entry.sha256 = fileSha256(target);
        if (entry.sha256.isEmpty())
            return StepOutcome::failed(QStringLiteral("No se pudo leer la copia de %1").arg(s.path));
        files.push_back(std::move(entry));
    }
    return StepOutcome::done();
}

} // namespace dvk
