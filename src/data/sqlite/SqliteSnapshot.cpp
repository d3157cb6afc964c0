/*
 * Copies the working folder's table files as they stand at one moment, and checks, reads or marks
 * single copies. take() opens a read transaction on each file that tables() lists before it copies
 * the first, then copies, counts and closes them one by one. changeMark() goes through the same
 * list to give a text that can be compared with an earlier one. The methods for a single copy open
 * the file they are given anew at each call and share nothing with take().
 */
#include "SqliteSnapshot.h"

#include "JournalTable.h"
#include "RankIndex.h"
#include "SqliteFile.h"
#include "TableFileCheck.h"
#include "TableLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sqlite3.h>
#include <sys/stat.h>

namespace dvk {

namespace {

// Relative to the working folder and searched without their subfolders. Their order is the order
// of tables(), and so of the copying and of the change mark.
const char *const tableFolders[] = {"General", "AUTOS/SELLADOS", "MOTOS/SELLADOS"};
const char *const sideFiles[] = {"-wal", "-shm"};
const QString ownerName = QStringLiteral("owner");

// Whether the file can hold a table: an empty or cut file cannot.
bool looksLikeDatabase(const QString &file)
{
    // By its size alone: opening the file here and closing it again would drop
    // every lock this process's connections hold on it. A file of another kind
    // is refused by SQLite when it is read.
    constexpr qint64 smallestPage = 512;
    // A missing file has size 0 and is refused here too.
    return QFileInfo(file).size() >= smallestPage;
}

// Size, seconds and nanoseconds, for equality only: the nanoseconds are not padded, so 5 ns past
// second 100 reads "100.5". A missing file and an empty one both give an empty text, so an empty
// -wal marks the same as none.
QByteArray stamp(const QString &file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || st.st_size == 0)
        return {};
    return QByteArray::number(qint64(st.st_size)) + ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.'
           + QByteArray::number(qint64(st.st_mtim.tv_nsec));
}

// The file's identifier and its count of writes, which every write
// transaction of the table layer raises. The sizes and times of the file and
// its -wal would not do: the close of its last connection, writing nothing,
// moves the -wal into the file and removes it. A file without the count, or
// one that cannot be read, is marked by those sizes and times.
QByteArray writesOf(const QString &file)
{
    if (looksLikeDatabase(file)) {
        SqliteFile db;
        if (db.open(file, SqliteFile::Mode::Read)) {
            const QString writes = db.metaValue(QString::fromLatin1(TableLayout::writesName));
            if (!writes.isEmpty())
                return db.metaValue(QString::fromLatin1(TableLayout::fileIdName)).toUtf8() + ' ' + writes.toUtf8();
        }
    }
    return stamp(file) + " wal " + stamp(file + QStringLiteral("-wal"));
}

// Pages copied between two calls of report, and so between two chances to cancel. With pages of
// 4096 bytes a step is 8 MiB.
constexpr int pagesPerStep = 2048;

// A table waiting to be copied. Its connection holds the read transaction from take()'s first loop
// until its copy is done.
struct Source {
    QString path;
    SqliteFile db;
    int pages = 0;
};

// Copies one held table page by page into target. The backup brings along the WAL mode written in
// the source's header, hence the change of journal mode at the end. A failed or cancelled copy
// leaves pagesDone as it was.
StepOutcome copy(Source &source, const QString &target, const StoreSnapshot::Report &report, std::int64_t &pagesDone,
                 std::int64_t pagesTotal)
{
    QFile::remove(target);
    SqliteFile copy;
    if (!copy.open(target, SqliteFile::Mode::Create))
        return StepOutcome::failed(QStringLiteral("No se pudo crear la copia de %1: %2").arg(source.path, copy.error()));
    // SQLite leaves the errors of a backup on the destination connection, so copy is asked for the
    // reason, not source.db.
    sqlite3_backup *backup = sqlite3_backup_init(copy.handle(), "main", source.db.handle(), "main");
    if (!backup)
        return StepOutcome::failed(QStringLiteral("No se pudo copiar %1: %2").arg(source.path, copy.error()));
    int rc = SQLITE_OK;
    // SQLITE_OK means pages remain. A lock is waited out in 20 ms sleeps with no limit of its own:
    // only report can end that wait. SQLITE_DONE or another error leaves the loop.
    while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        rc = sqlite3_backup_step(backup, pagesPerStep);
        const int remaining = sqlite3_backup_remaining(backup);
        // With 10000 pages in all, 4000 done by earlier files and 952 of this one's 3000
        // remaining, the report is (4000 + 3000 - 952) / 10000 = 0.6048.
        if (!report(double(pagesDone + source.pages - remaining) / double(pagesTotal))) {
            // The backup is finished before copy goes out of scope, since SQLite does not close a
            // connection with a backup under way.
            sqlite3_backup_finish(backup);
            return StepOutcome::cancelled();
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(20);
    }
    // Finishing comes before the test of rc: it also puts the step's error on the destination,
    // where copy.error() looks.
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

QStringList SqliteSnapshot::tables()
{
    QStringList files;
    for (const char *folder : tableFolders) {
        const QDir dir(QDir(m_folder).filePath(QString::fromLatin1(folder)));
        // Sorted by name, so unchanged folders give the same list each time and changeMark() does
        // not depend on the directory's order. The patterns match in either case, and a missing
        // folder adds nothing.
        const QStringList names = dir.entryList({QStringLiteral("*.DVK"), QStringLiteral("*.TPS")}, QDir::Files,
                                                QDir::Name | QDir::IgnoreCase);
        for (const QString &name : names)
            files.append(QString::fromLatin1(folder) + QLatin1Char('/') + name);
    }
    return files;
}

QByteArray SqliteSnapshot::changeMark()
{
    QByteArray mark;
    const QDir dir(m_folder);
    // The path is part of each line, so a table added, removed or renamed changes the mark as a
    // write does.
    for (const QString &path : tables())
        mark += path.toUtf8() + ' ' + writesOf(dir.filePath(path)) + '\n';
    return mark;
}

StepOutcome SqliteSnapshot::take(const QString &into, std::vector<Taken> &taken, const Report &report)
{
    const QDir folder(m_folder);
    if (!folder.exists())
        return StepOutcome::failed(QStringLiteral("No existe la carpeta de trabajo %1").arg(m_folder));
    const QStringList paths = tables();
    if (paths.isEmpty())
        return StepOutcome::failed(QStringLiteral("No hay tablas en la carpeta de trabajo %1").arg(m_folder));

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
        // Counted inside the transaction, so the number stands while the file waits its turn. A
        // plain BEGIN holds nothing until the first read, hence startRead() before this.
        s.pages = s.db.pageCount();
        pagesTotal += s.pages;
    }

    // Cleared only once all files are held: a failure before this leaves the caller's list
    // untouched, a later one leaves the tables copied so far.
    taken.clear();
    std::int64_t pagesDone = 0;
    for (Source &s : sources) {
        // The records are counted in the transaction that the copy reads from, so the count
        // belongs to the copied data whatever is written meanwhile.
        Taken entry;
        entry.table = s.path;
        if (!s.db.countRecords(entry.records))
            return StepOutcome::failed(QStringLiteral("No se pudo contar los registros de %1: %2").arg(s.path, s.db.error()));
        // The relative path is kept, so a table under AUTOS/SELLADOS needs that folder made below
        // into first.
        const QString target = QDir(into).filePath(s.path);
        if (!QDir().mkpath(QFileInfo(target).path()))
            return StepOutcome::failed(QStringLiteral("No se pudo crear la carpeta temporal %1").arg(into));
        // At least 1, so the progress is never divided by zero.
        const StepOutcome copied = copy(s, target, report, pagesDone, std::max<std::int64_t>(pagesTotal, 1));
        if (!copied.isDone())
            return copied;
        // Closed now and not after the loop: an open reader keeps SQLite from starting the -wal
        // over while others write.
        s.db.close();   // its read transaction ends with it
        taken.push_back(std::move(entry));
    }
    return StepOutcome::done();
}

QStringList SqliteSnapshot::storedParts(const QString &table)
{
    // A -wal or -shm left beside a replaced file would be applied to it.
    QStringList parts;
    for (const char *side : sideFiles)
        parts.append(table + QLatin1String(side));
    // The table comes after its side files: X.DVK gives X.DVK-wal, X.DVK-shm, X.DVK. These are
    // names only; whether the files exist is not looked at.
    parts.append(table);
    return parts;
}

void SqliteSnapshot::release()
{
    // Closed tables' samples hold their files open.
    RankIndex::releaseIdleFiles();
}

StepOutcome SqliteSnapshot::replaceAll(const QString &, const QStringList &, const Report &)
{
    return StepOutcome::failed(QStringLiteral("Las tablas de %1 se reemplazan como archivos").arg(m_folder));
}

StoreSnapshot::CopyCheck SqliteSnapshot::checkCopy(const QString &copy, bool whole, const std::atomic<bool> *stop) const
{
    CopyCheck result;
    SqliteFile db;
    if (!db.open(copy, SqliteFile::Mode::Check)) {
        result.found = CopyCheck::Found::Unreadable;
        result.reason = db.error();
        result.damage = SqliteFile::checkReason(result.reason);
        return result;
    }
    if (stop)
        db.stopWhen(stop);
    const QString found = whole ? db.integrityCheck() : db.quickCheck();
    // Only the exact text "ok" passes; any other answer becomes the reason.
    if (found != QLatin1String("ok")) {
        result.found = CopyCheck::Found::Damaged;
        result.reason = result.damage = SqliteFile::checkReason(found);
        return result;
    }
    // A failed count does not condemn a copy that passed its check: records just stays unset.
    if (Counts counts; db.countRecords(counts))
        result.records = std::move(counts);
    return result;
}

QString SqliteSnapshot::strictProblem(const QString &copy, const QString &table) const
{
    return tableFileProblem(copy, table);
}

// No value means the file could not be opened, and error tells why. Otherwise error is left
// untouched and the key may be an empty text.
std::optional<QString> SqliteSnapshot::ownerKeyOf(const QString &copy, QString &error) const
{
    SqliteFile db;
    if (!db.open(copy, SqliteFile::Mode::Check)) {
        error = db.error();
        return std::nullopt;
    }
    return db.metaValue(ownerName);
}

// An empty text means success. The steps stop at the first that fails, and the close counts as one
// of them.
QString SqliteSnapshot::setOwnerKey(const QString &copy, const QString &key) const
{
    SqliteFile db;
    if (!db.open(copy, SqliteFile::Mode::Create) || !db.setMetaValue(ownerName, key) || !db.close())
        return db.error();
    return {};
}

std::optional<double> SqliteSnapshot::numberIn(const QString &copy, const QString &field, const QString &keyField,
                                               const QString &keyValue) const
{
    SqliteFile db;
    if (!db.open(copy, SqliteFile::Mode::Check))
        return std::nullopt;
    // SQLite binds values, not column names, so the two names become part of the statement's text
    // and only keyValue is bound.
    const QByteArray sql = QStringLiteral("SELECT %1 FROM records WHERE %2 = ?").arg(field, keyField).toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return std::nullopt;
    const QByteArray value = keyValue.toUtf8();
    sqlite3_bind_text(st, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    std::optional<double> number;
    // Takes the first match, in no set order, so keyField should tell records apart. No match
    // gives no value, but a NULL field reads as 0.
    if (sqlite3_step(st) == SQLITE_ROW)
        number = sqlite3_column_double(st, 0);
    sqlite3_finalize(st);
    return number;
}

StoreSnapshot::CopyJournal SqliteSnapshot::journalOf(const QString &copy, const std::atomic<bool> *stop) const
{
    CopyJournal result;
    SqliteFile db;
    if (!db.open(copy, SqliteFile::Mode::Check)) {
        result.error = db.error();
        return result;
    }
    if (stop)
        db.stopWhen(stop);
    sqlite3_stmt *st = nullptr;
    // Takes the error code before finalizing, which could change it. st is captured by reference,
    // so this serves both statements below; finalizing a null one does nothing.
    const auto failed = [&]() {
        result.error = SqliteFile::reason(sqlite3_extended_errcode(db.handle()));
        sqlite3_finalize(st);
        return result;
    };
    if (sqlite3_prepare_v2(db.handle(), "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?", -1, &st,
                           nullptr)
        != SQLITE_OK)
        return failed();
    const QByteArray name = journalTable::name.toUtf8();
    sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_ROW)
        return failed();
    // A copy without the table is no error: it returns with kept false and no chain checked.
    result.kept = sqlite3_column_int(st, 0) > 0;
    sqlite3_finalize(st);
    // Cleared so that failed() cannot finalize the first statement again.
    st = nullptr;
    if (!result.kept)
        return result;

    // Read as the table layer reads it, so the copy is judged by the same check.
    const QByteArray select = QStringLiteral("SELECT %1 FROM dvk_diario ORDER BY numero").arg(journalTable::columns).toUtf8();
    if (sqlite3_prepare_v2(db.handle(), select.constData(), -1, &st, nullptr)
        != SQLITE_OK)
        return failed();
    const auto text = [&st](int column) {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(st, column));
    };
    JournalChainCheck chain;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        JournalEntry e;
        // The column numbers follow the order of journalTable::columns; a change there must be
        // made here too.
        e.number = sqlite3_column_int64(st, 0);
        e.when = text(1);
        e.station = text(2);
        e.user = text(3);
        e.procedure = text(4);
        e.table = text(5);
        e.recordKey = text(6);
        e.action = text(7);
        e.changes = text(8);
        e.previousHash = text(9);
        e.hash = text(10);
        if (!chain.add(e))
            break;
    }
    // A break out of the loop leaves rc at SQLITE_ROW: a chain that add() refused is a finding for
    // finish() to report, not a failed read.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return failed();
    sqlite3_finalize(st);
    result.broken = chain.finish();
    result.head = chain.head();
    return result;
}

} // namespace dvk
