#include "SqliteStore.h"

#include "FileModes.h"
#include "FileSamples.h"
#include "JournalTable.h"
#include "SqliteValue.h"
#include "OpenFiles.h"
#include "ProcessOwner.h"
#include "OutputFile.h"
#include "TableError.h"
#include "TableLayout.h"
#include "TableSql.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace dvk {
namespace {

// How long a write waits for another's lock; also the time given to a
// lock left behind by a process that no longer runs.
std::atomic<int> lockWaitMs = 10000;

// The file as it stands on disk, without its -wal and without taking locks.
std::string immutableUri(const QString &fileName)
{
    return ("file:" + QUrl::toPercentEncoding(QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()), "/") + "?immutable=1")
        .toStdString();
}

// Owner only, or owner and group where the installation opened the folder to its group.
mode_t privateMode(const QString &fileName)
{
    return fileModes::of(QFileInfo(fileName).absolutePath()).file;
}

void bindFields(SQLite::Statement &st, const Record &rec, int first)
{
    for (int i = 0; i < rec.fieldCount(); ++i)
        bindValue(st, first + i, rec.value(i));
}

// Key order as SQLite keeps it, near enough to choose a side: texts without
// regard to case, numbers and dates by value.
int compareValues(const FieldValue &a, const FieldValue &b)
{
    if (const auto *s = std::get_if<QString>(&a))
        return s->compare(std::get<QString>(b), Qt::CaseInsensitive);
    const auto number = [](const FieldValue &v) -> double {
        if (const auto *i = std::get_if<std::int64_t>(&v))
            return double(*i);
        if (const auto *d = std::get_if<double>(&v))
            return *d;
        if (const auto *m = std::get_if<Decimal>(&v))
            return double(m->cents());
        return double(std::get<Date>(v).dayNumber());
    };
    const double x = number(a);
    const double y = number(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Whether another process has the file open: every connection holds a read
// lock on the -shm byte SQLite uses to tell the first one to open it. Only
// asked while this process has no connection to the file, since closing a
// descriptor drops every lock the process holds on that file.
bool otherProcessHasOpen(const QString &fileName)
{
    const int fd = ::open(QFile::encodeName(fileName + QStringLiteral("-shm")).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 128;
    lock.l_len = 1;
    const bool held = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// The first line of the file's quick check, "ok" when whole.
QString quickCheck(SQLite::Database &db)
{
    try {
        SQLite::Statement st(db, "PRAGMA quick_check(1)");
        return st.executeStep() ? QString::fromUtf8(st.getColumn(0).getText()) : QStringLiteral("sin respuesta");
    } catch (const std::exception &e) {
        if (tableErrorCode(e) == SQLITE_BUSY)
            throw;
        return tableErrorText(e);
    }
}

} // namespace

SqliteStore::SqliteStore(const TableDef &def) : m_def(def), m_ranks(def) {}

SqliteStore::~SqliteStore()
{
    close();
}

void SqliteStore::close()
{
    m_statements.clear();
    m_middle.reset();
    // The next table on the file starts where this one stands: its pages
    // mapped and read. Only a clean connection on the log files it used.
    if (m_db && !m_readOnly && m_logs.wal && m_logs.shm && sqlite3_get_autocommit(m_db->getHandle())
        && logFilesOf(m_fileName) == m_logs) {
        std::unique_ptr<StoreConnection> kept = std::make_unique<KeptFileConnection>(std::move(m_db), m_logs);
        if (m_ranks.keepConnection(kept))
            m_registered.clear();   // its count among the open files went with it
        else
            m_db = std::move(static_cast<KeptFileConnection &>(*kept).db);
    }
    m_ranks.detach();
    m_db.reset();
    m_readOnly = false;
    m_logs = {};
    if (!m_registered.isEmpty()) {
        releaseOpenFile(m_registered);
        m_registered.clear();
    }
}

// A -wal left with no connection to the file is a crash's: SQLite applies it
// on this open. It may belong to another copy of the file (one put back
// after the crash), so the result is checked before anything is written;
// a damaged file is read but never written, and never checkpointed.
//
// It may also be another file's -wal put beside this one: SQLite checks a
// -wal only against itself (its salts and checksums), never against the
// file. Every write transaction carries dvk_meta's page, and in it the
// file's own identifier, so a -wal written for another file shows that
// file's identifier through the connection while the file alone (read
// immutable, without its -wal) shows its own. One small read, and only
// when a crash left a -wal. A -wal of an earlier program, which never wrote
// the identifier, leaves the file's own in view and is recovered as before.
SqliteStore::Recovery SqliteStore::recoveredWhole(QString &damage)
{
    OpenFiles &files = openFiles();
    const std::lock_guard lock(files.mutex);
    const QString canonical = QFileInfo(m_fileName).canonicalFilePath();
    const bool first = !files.connections.contains(canonical);
    if (m_registered.isEmpty()) {   // a connection taken over is counted already
        ++files.connections[canonical];
        m_registered = canonical;
    }
    if (files.foreignLog.contains(canonical)) {
        damage = foreignLogText();
        return Recovery::ForeignLog;
    }
    if (files.damaged.contains(canonical)) {
        damage = QStringLiteral("el archivo está dañado");
        return Recovery::Damaged;
    }
    if (!first || QFileInfo(m_fileName + QStringLiteral("-wal")).size() == 0 || m_otherProcessAtOpen)
        return Recovery::Whole;
    sqlite3_db_config(m_db->getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    QString own;
    try {
        SQLite::Database alone(immutableUri(m_fileName), SQLite::OPEN_READONLY | SQLite::OPEN_URI);
        own = TableLayout::fileId(alone);
    } catch (const std::exception &) {
        // Not readable alone: the quick check below tells what it is.
    }
    if (!own.isEmpty()) {
        QString seen;
        try {
            seen = TableLayout::fileId(*m_db);
        } catch (const std::exception &) {
        }
        if (seen != own) {
            files.foreignLog.insert(canonical);
            damage = foreignLogText();
            return Recovery::ForeignLog;
        }
    }
    const QString check = quickCheck(*m_db);
    if (check == QLatin1String("ok")) {
        sqlite3_db_config(m_db->getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return Recovery::Whole;
    }
    files.damaged.insert(canonical);
    damage = QStringLiteral("el archivo está dañado (%1)").arg(check);
    return Recovery::Damaged;
}

QString SqliteStore::foreignLogText() const
{
    return QStringLiteral("el archivo %1 que está junto a la tabla fue escrito para otro archivo y no se aplica")
        .arg(QFileInfo(m_fileName).fileName() + QStringLiteral("-wal"));
}

StandardMessage SqliteStore::message(StdMsg id, const QString &error, const QString &detail) const
{
    StandardMessage m;
    m.id = id;
    m.file = m_fileName;
    m.errorText = error;
    m.message = detail;
    return m;
}

SQLite::Statement &SqliteStore::statement(const QString &sql)
{
    for (auto &[text, st] : m_statements)
        if (text == sql) {
            st->reset();
            st->clearBindings();
            return *st;
        }
    m_statements.emplace_back(sql, std::make_unique<SQLite::Statement>(*m_db, sql.toStdString()));
    return *m_statements.back().second;
}

// ---------------------------------------------------------------- opening

// A new file is laid out under a name of its own and linked into place
// whole: no other session or process ever sees it half made, and an
// existing file, however empty, is never laid out afresh.
bool SqliteStore::create(const QString &ownerKey, QString &error)
{
    if (ownerKey.isEmpty()) {
        error = QStringLiteral("no hay clave de propietario");
        return false;
    }
    static std::atomic<int> serial = 0;
    // Named after its owner, so a file left by a killed run can be told from one being made.
    const QString made = QStringLiteral("%1.nuevo-%2-%3").arg(m_fileName, processOwner::mark()).arg(serial++);
    const QByteArray madeName = QFile::encodeName(made);
    const mode_t mode = privateMode(m_fileName);
    const int fd = fileModes::createFile(madeName, O_WRONLY, mode);
    if (fd < 0) {
        error = OutputFile::reason(errno);
        return false;
    }
    ::close(fd);
    try {
        SQLite::Database db(madeName.constData(), SQLite::OPEN_READWRITE);
        TableLayout(m_def).createIfEmpty(db, ownerKey);
        db.exec("PRAGMA journal_mode = WAL");
    } catch (const std::exception &e) {
        error = tableErrorText(e);
        ::unlink(madeName.constData());
        return false;
    }
    const bool linked = ::link(madeName.constData(), QFile::encodeName(m_fileName).constData()) == 0;
    const int linkError = errno;
    ::unlink(madeName.constData());
    if (!linked && linkError != EEXIST) {   // EEXIST: another session made it meanwhile
        error = OutputFile::reason(linkError);
        return false;
    }
    return true;
}

// A connection, and a first read through it: a folder where the -wal and
// -shm cannot be made, or a lock held past its time, shows only there.
void SqliteStore::connect(int flags, const std::string &name)
{
    // A connection is used by one thread at a time (its session's), so it
    // goes without SQLite's per-call mutex.
    m_db = std::make_unique<SQLite::Database>(name.c_str(), flags | SQLite::OPEN_NOMUTEX);
    sqlite3_busy_handler(m_db->getHandle(), &SqliteStore::waitForLock, this);
    try {
        m_db->exec("SELECT count(*) FROM sqlite_master");
    } catch (const std::exception &e) {
        const int code = tableErrorCode(e) & 0xFF;
        if (code != SQLITE_NOTADB && code != SQLITE_CORRUPT && code != SQLITE_FORMAT)
            throw;
        // Not a table file, or a damaged one: the layout check tells which.
    }
}

bool SqliteStore::takeIdleConnection()
{
    const std::optional<QString> id = fileStoreIdentity(m_fileName);
    if (!id)
        return false;
    const std::unique_ptr<StoreConnection> kept = RankIndex::idleConnection(m_def, *id);
    auto *file = dynamic_cast<KeptFileConnection *>(kept.get());
    if (!file || !file->db)
        return false;
    m_db = std::move(file->db);
    sqlite3_busy_handler(m_db->getHandle(), &SqliteStore::waitForLock, this);
    m_registered = QFileInfo(m_fileName).canonicalFilePath();
    return true;
}

int SqliteStore::waitForLock(void *self, int attempt)
{
    auto *file = static_cast<SqliteStore *>(self);
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0)
        file->m_waitStart = now;
    if (now - file->m_waitStart >= std::chrono::milliseconds(lockWaitMs.load()))
        return 0;
    // Short equal sleeps: every waiter looks again as often as the others,
    // so none is left behind by a growing back-off.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

void SqliteStore::setLockWait(int milliseconds)
{
    lockWaitMs = milliseconds;
}

OpenOutcome SqliteStore::open(const QString &fileName, const QString &ownerKey)
{
    close();
    m_fileName = fileName;
    m_ownerKey = ownerKey;
    m_journalExists = false;
    OpenOutcome outcome;
    const std::string path = QDir::toNativeSeparators(fileName).toStdString();
    const TableLayout layout(m_def);

    auto fatal = [&](StdMsg id, const QString &error) {
        close();
        outcome.fatal = message(id, error);
        return outcome;
    };

    // The store creates missing files but never their folders.
    if (!QFileInfo::exists(fileName)) {
        QString error;
        if (!create(ownerKey, error))
            return fatal(StdMsg::CreateError, error);
    }

    // Asked before the connection takes its locks on the -shm: closing the
    // probe's descriptor afterwards would drop every lock the process holds
    // on that file, and another process could then take it for unused.
    {
        OpenFiles &files = openFiles();
        const std::lock_guard lock(files.mutex);
        m_otherProcessAtOpen = !files.connections.contains(QFileInfo(fileName).canonicalFilePath())
                               && otherProcessHasOpen(fileName);
    }

    bool denied = false;
    bool held = false;
    try {
        if (!takeIdleConnection())
            connect(SQLite::OPEN_READWRITE, path);
        denied = sqlite3_db_readonly(m_db->getHandle(), "main") == 1;
    } catch (const std::exception &e) {
        m_db.reset();
        const int code = tableErrorCode(e) & 0xFF;
        if (code != SQLITE_CANTOPEN && code != SQLITE_PERM && code != SQLITE_READONLY && code != SQLITE_BUSY)
            return fatal(StdMsg::OpenError, tableErrorText(e));
        denied = true;
        held = code == SQLITE_BUSY;
    }
    if (denied) {
        outcome.messages.push_back(message(StdMsg::AccessDenied));
        m_readOnly = true;
        if (!m_db && !held) {
            try {
                connect(SQLite::OPEN_READONLY, path);
            } catch (const std::exception &) {
                // A medium that cannot be written has no -shm to share:
                // nobody writes there, so the file is read as it stands.
                try {
                    connect(SQLite::OPEN_READONLY | SQLite::OPEN_URI, immutableUri(fileName));
                } catch (const std::exception &e) {
                    return fatal(StdMsg::OpenError, tableErrorText(e));
                }
            }
        }
        if (!m_db) {
            try {
                m_db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
                sqlite3_busy_handler(m_db->getHandle(), &SqliteStore::waitForLock, this);
            } catch (const std::exception &e) {
                return fatal(StdMsg::OpenError, tableErrorText(e));
            }
            outcome.readOnly = true;
            return outcome;   // held by another past the recovery time: read as far as it lets
        }
    }

    try {
        QString damage;
        switch (recoveredWhole(damage)) {
        case Recovery::Whole: break;
        case Recovery::Damaged:
            sqlite3_db_config(m_db->getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            m_db->exec("PRAGMA query_only = 1");
            m_readOnly = true;
            outcome.messages.push_back(message(StdMsg::LoadError, damage + QStringLiteral("; se abre sólo para lectura")));
            outcome.readOnly = true;
            return outcome;
        case Recovery::ForeignLog:
            // The file's own data, read as it stands; the -wal is left where it is, unread.
            sqlite3_db_config(m_db->getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            m_db.reset();
            connect(SQLite::OPEN_READONLY | SQLite::OPEN_URI, immutableUri(fileName));
            m_readOnly = true;
            outcome.messages.push_back(message(StdMsg::LoadError, damage + QStringLiteral("; se abre sólo para lectura")));
            break;
        }
    } catch (const std::exception &e) {
        return fatal(StdMsg::OpenError, tableErrorText(e));
    }

    // The layout is read without the write lock: only a repair takes it.
    QString error;
    TableLayout::Check check = TableLayout::Check::Ok;
    try {
        check = layout.check(*m_db, ownerKey, error);
    } catch (const std::exception &e) {
        const int code = tableErrorCode(e) & 0xFF;
        if (code == SQLITE_BUSY) {
            outcome.messages.push_back(message(StdMsg::AccessDenied));
            m_readOnly = true;
            outcome.readOnly = true;
            return outcome;
        }
        if (code != SQLITE_NOTADB && code != SQLITE_CORRUPT && code != SQLITE_FORMAT)
            return fatal(StdMsg::OpenError, tableErrorText(e));
        check = code == SQLITE_NOTADB ? TableLayout::Check::NotOurs : TableLayout::Check::Damaged;
        error = tableErrorText(e);
    }

    switch (check) {
    case TableLayout::Check::Ok: break;
    case TableLayout::Check::WrongOwner: return fatal(StdMsg::OpenError, error);
    case TableLayout::Check::NotOurs:
        outcome.messages.push_back(message(StdMsg::InvalidKey));
        return fatal(StdMsg::RebuildFailed, error);
    case TableLayout::Check::Damaged: {
        outcome.messages.push_back(message(StdMsg::InvalidKey));
        QString rebuildError;
        if (m_readOnly || !layout.rebuildKeys(*m_db, rebuildError))
            return fatal(StdMsg::RebuildFailed, m_readOnly ? error : rebuildError);
        QString again;
        if (layout.check(*m_db, ownerKey, again) != TableLayout::Check::Ok)
            return fatal(StdMsg::RebuildFailed, again);
        break;
    }
    }

    try {
        if (!m_readOnly && !inWalMode(*m_db))
            m_db->exec("PRAGMA journal_mode = WAL");
        m_db->exec("PRAGMA synchronous = FULL");
        // A year's key indexes read once stay in memory for every later read.
        m_db->exec("PRAGMA cache_size = -32768");
        m_db->exec("PRAGMA mmap_size = " + std::to_string(fileMapSize));
        if (!m_readOnly) {
            try {
                TableLayout::keepFileId(*m_db);
            } catch (const std::exception &) {
                // Held by another writer: a later opening gives it.
            }
            if (m_def.journaled) {
                try {
                    SQLite::Transaction tx(*m_db, SQLite::TransactionBehavior::IMMEDIATE);
                    journalTable::keep(*m_db);
                    tx.commit();
                } catch (const std::exception &) {
                    // Held by another writer: the first journaled write lays it out.
                }
            }
        }
        m_db->exec("SELECT count(*) FROM dvk_meta");   // the -wal and -shm exist from here on
        if (inWalMode(*m_db))
            m_ranks.attach(*this, !m_readOnly);
    } catch (const std::exception &e) {
        return fatal(StdMsg::OpenError, tableErrorText(e));
    }
    m_logs = logFilesOf(m_fileName);
    outcome.readOnly = m_readOnly;
    return outcome;
}

// ---------------------------------------------------------------- reads

void SqliteStore::readRow(SQLite::Statement &st, Record &into) const
{
    into.setRowId(st.getColumn(0).getInt64());
    for (int i = 0; i < into.fieldCount(); ++i) {
        const SQLite::Column c = st.getColumn(i + 1);
        switch (m_def.fields[size_t(i)].type) {
        case FieldType::UInt8:
        case FieldType::UInt16:
        case FieldType::UInt32: into.setStoredValue(i, std::int64_t(c.getInt64())); break;
        case FieldType::Real: into.setStoredValue(i, c.getDouble()); break;
        case FieldType::Decimal: into.setStoredValue(i, Decimal::fromCents(c.getInt64())); break;
        case FieldType::Date: into.setStoredValue(i, Date::fromDayNumber(c.getInt())); break;
        case FieldType::Text: into.setStoredValue(i, QString::fromUtf8(c.getText(), c.getBytes())); break;
        }
    }
}

int SqliteStore::bindBound(SQLite::Statement &st, const KeyDef &key, const Bound &bound, int first) const
{
    int n = first;
    if (bound.kind == Bound::Kind::Edge)
        return n;
    for (const KeyPart &p : key.parts)
        bindValue(st, n++, bound.record->value(p.field));
    if (bound.kind == Bound::Kind::Row)
        st.bind(n++, static_cast<std::int64_t>(bound.record->rowId()));
    return n;
}

std::optional<Record> SqliteStore::firstByKey(const KeyDef &key, const Record &values)
{
    SQLite::Statement &st = statement(tableSql::selectFirstByKey(m_def, key));
    int n = 1;
    for (const KeyPart &p : key.parts)
        bindValue(st, n++, values.value(p.field));
    return firstRow(st);
}

std::optional<Record> SqliteStore::row(std::int64_t rowId)
{
    SQLite::Statement &st = statement(tableSql::selectRow(m_def));
    st.bind(1, static_cast<std::int64_t>(rowId));
    return firstRow(st);
}

std::optional<Record> SqliteStore::firstRow(SQLite::Statement &st)
{
    if (!st.executeStep())
        return std::nullopt;
    Record found(m_def);
    readRow(st, found);
    st.reset();
    return found;
}

std::vector<Record> SqliteStore::page(const KeyDef &key, Direction direction, const Bound &bound, int limit,
                                    const RowFilter *filter)
{
    std::vector<Record> rows;
    const bool reverse = direction == Direction::Backward;
    const QString order = tableSql::keyOrder(m_def, key, reverse);
    const auto run = [&](const QString &condition, const Bound &b, int wanted) {
        SQLite::Statement &st = statement(tableSql::selectPage(m_def, tableSql::filtered(condition, filter), order));
        st.bind(bindBound(st, key, b, 1), wanted);
        while (st.executeStep()) {
            rows.emplace_back(m_def);
            readRow(st, rows.back());
        }
        st.reset();
    };
    rows.reserve(size_t(std::max(0, limit)));
    if (bound.kind == Bound::Kind::Row && !key.parts.empty()) {
        // SQLite seeks a row value with rowid on the key fields only and
        // filters the rest of the bound's equal keys one by one; the rest of
        // those equal keys first, then what follows them, are two true seeks.
        const bool descending = key.parts.front().descending != reverse;
        run(tableSql::equalKeysBeyondRow(m_def, key, !descending, bound.inclusive), bound, limit);
        if (int(rows.size()) < limit) {
            const Bound after = Bound::key(*bound.record, false);
            run(tableSql::boundCondition(m_def, key, after.kind, after.inclusive, reverse, false), after,
                limit - int(rows.size()));
        }
    } else {
        run(tableSql::boundCondition(m_def, key, bound.kind, bound.inclusive, reverse, false), bound, limit);
    }
    return rows;
}

std::optional<Record> SqliteStore::keyAt(const KeyDef &key, std::int64_t offset, std::int64_t total,
                                       const RowFilter *filter)
{
    // Key fields and rowid only: the index alone answers, without the records.
    // OFFSET walks the index: from the nearest sample it walks less than a
    // stride, without samples from the nearer end at most half of it.
    std::optional<RankIndex::Anchor> anchor;
    if (offset >= 0)
        anchor = m_ranks.anchorAt(key, filter, offset);
    if (anchor && !anchor->position)
        anchor.reset();   // before the first sample: as without samples
    const bool fromEnd = !anchor && total > 0 && offset >= total / 2 && offset < total;
    Bound from = Bound::edge();
    QString where;
    std::int64_t skip = fromEnd ? total - 1 - offset : offset;
    if (anchor) {
        // In true seeks, as a count from a sample: within its equal keys, or past them.
        from = Bound::row(*anchor->position, true);
        const bool ascending = !key.parts.front().descending;
        skip = offset - anchor->rank;
        const std::int64_t run = countInRun(key, from, ascending, true, filter);
        if (skip < run) {
            where = tableSql::equalKeysBeyondRow(m_def, key, ascending, true);
        } else {
            from = Bound::key(*anchor->position, false);
            skip -= run;
            where = tableSql::boundCondition(m_def, key, from.kind, from.inclusive, false, false);
        }
    }
    SQLite::Statement &st = statement(tableSql::selectKeyAt(m_def, key, tableSql::filtered(where, filter), fromEnd));
    const int next = bindBound(st, key, from, 1);
    st.bind(next, static_cast<std::int64_t>(skip));
    if (!st.executeStep())
        return std::nullopt;
    Record at(m_def);
    at.setRowId(st.getColumn(0).getInt64());
    int c = 1;
    for (const KeyPart &p : key.parts) {
        const SQLite::Column col = st.getColumn(c++);
        switch (m_def.fields[size_t(p.field)].type) {
        case FieldType::Real: at.setValue(p.field, col.getDouble()); break;
        case FieldType::Decimal: at.setValue(p.field, Decimal::fromCents(col.getInt64())); break;
        case FieldType::Date: at.setValue(p.field, Date::fromDayNumber(col.getInt())); break;
        case FieldType::Text: at.setValue(p.field, QString::fromUtf8(col.getText())); break;
        default: at.setValue(p.field, std::int64_t(col.getInt64())); break;
        }
    }
    st.reset();
    return at;
}

std::int64_t SqliteStore::countSide(const KeyDef &key, const Bound &bound, bool before, std::int64_t cap,
                                  const RowFilter *filter)
{
    // cap < 0: count them all. A cap makes SQLite stop walking the index there.
    const auto count = [&](const QString &condition, const Bound &b, std::int64_t limit) {
        const QString where = tableSql::filtered(condition, filter);
        SQLite::Statement &st = statement(limit < 0 ? tableSql::count(where) : tableSql::countUpTo(where));
        const int next = bindBound(st, key, b, 1);
        if (limit >= 0)
            st.bind(next, static_cast<std::int64_t>(limit));
        st.executeStep();
        const std::int64_t n = st.getColumn(0).getInt64();
        st.reset();
        return n;
    };
    if (bound.kind != Bound::Kind::Row || key.parts.empty())
        return count(tableSql::boundCondition(m_def, key, bound.kind, bound.inclusive, false, before), bound, cap);
    // As in page(): the bound's equal keys on its side, then the keys beyond them.
    const bool descending = key.parts.front().descending;
    const bool greater = descending == before;   // which stored positions lie on that side
    const bool withRow = bound.inclusive != before;
    std::int64_t n = count(tableSql::equalKeysBeyondRow(m_def, key, greater, withRow), bound, cap);
    if (cap >= 0 && n >= cap)
        return n;
    const Bound beyond = Bound::key(*bound.record, before);
    return n + count(tableSql::boundCondition(m_def, key, beyond.kind, beyond.inclusive, false, before), beyond,
                     cap < 0 ? -1 : cap - n);
}

std::int64_t SqliteStore::countBefore(const KeyDef &key, const Bound &bound, std::int64_t total, const RowFilter *filter)
{
    if (bound.kind == Bound::Kind::Edge)
        return 0;
    if (const std::optional<std::int64_t> ranked = m_ranks.countBefore(key, bound, filter))
        return *ranked;
    // SQLite counts part of an index only by walking it: walk the shorter side.
    if (total <= 64)
        return countSide(key, bound, true, -1, filter);
    const std::optional<bool> before = beforeMiddle(key, bound, total, filter);
    if (before.value_or(false))
        return countSide(key, bound, true, -1, filter);
    if (before)
        return std::max<std::int64_t>(0, total - countSide(key, bound, false, -1, filter));
    const std::int64_t half = total / 2;
    const std::int64_t after = countSide(key, bound, false, half, filter);
    return after < half ? std::max<std::int64_t>(0, total - after) : countSide(key, bound, true, -1, filter);
}

std::int64_t SqliteStore::countBetween(const KeyDef &key, const Bound &from, const Bound &to, const RowFilter *filter)
{
    const bool whole = from.kind == Bound::Kind::Edge && to.kind == Bound::Kind::Edge;
    if (whole)
        if (const std::optional<std::int64_t> total = m_ranks.total(filter))
            return *total;
    // Only the range itself is walked, however far into the index it lies.
    const QString where = tableSql::both(tableSql::boundCondition(m_def, key, from.kind, from.inclusive, false, false),
                                         tableSql::boundCondition(m_def, key, to.kind, to.inclusive, false, true));
    SQLite::Statement &st = statement(tableSql::count(tableSql::filtered(where, filter)));
    bindBound(st, key, to, bindBound(st, key, from, 1));
    st.executeStep();
    const std::int64_t n = st.getColumn(0).getInt64();
    st.reset();
    // A table counted whole is one a list shows: sample it for what comes next.
    if (whole && n >= RankIndex::worthSampling)
        m_ranks.sample(key, filter);
    return n;
}

bool SqliteStore::ranksReady(const KeyDef &key, const RowFilter *filter)
{
    return m_db && !key.parts.empty() && m_ranks.ready(key, filter);
}

std::int64_t SqliteStore::countInRun(const KeyDef &key, const Bound &row, bool greater, bool inclusive,
                                  const RowFilter *filter)
{
    SQLite::Statement &st =
        statement(tableSql::count(tableSql::filtered(tableSql::equalKeysBeyondRow(m_def, key, greater, inclusive), filter)));
    bindBound(st, key, row, 1);
    st.executeStep();
    const std::int64_t n = st.getColumn(0).getInt64();
    st.reset();
    return n;
}

// ---------------------------------------------------------------- rank source

std::optional<StoreVersion> SqliteStore::version()
{
    return m_db ? fileVersion(m_db->getHandle()) : std::nullopt;
}

std::optional<QString> SqliteStore::storeIdentity()
{
    return fileStoreIdentity(m_fileName);
}

std::unique_ptr<SampleStore> SqliteStore::sampleStore(bool keep)
{
    return std::make_unique<FileSamples>(QDir::toNativeSeparators(m_fileName).toStdString(), m_registered, keep);
}

// SQLite seeks a row value on the key fields only and tests the stored
// position record by record, slowly: the rank index counts in true seeks.
std::int64_t SqliteStore::countRun(const KeyDef &key, const Bound &row, bool greater, bool inclusive,
                                   const RowFilter *filter)
{
    return countInRun(key, row, greater, inclusive, filter);
}

std::int64_t SqliteStore::countRange(const KeyDef &key, const Bound &from, const Bound &to, const RowFilter *filter)
{
    return countBetween(key, from, to, filter);
}

std::optional<bool> SqliteStore::beforeMiddle(const KeyDef &key, const Bound &bound, std::int64_t total,
                                            const RowFilter *filter)
{
    if (key.parts.empty() || !bound.record)
        return std::nullopt;
    const QString filterText = filterName(filter);
    // A middle read once serves until the table has grown or shrunk by a tenth.
    const bool stale = !m_middle || m_middle->key != key.name || m_middle->filter != filterText
                       || std::abs(m_middle->total - total) * 10 > total;
    if (stale) {
        std::optional<Record> middle;
        try {
            middle = keyAt(key, total / 2, total, filter);
        } catch (const std::exception &) {
            // Without a middle the count walks from one side as far as half.
        }
        m_middle = Middle{key.name, filterText, total, middle};
    }
    if (!m_middle->record)
        return std::nullopt;
    for (const KeyPart &p : key.parts) {
        int c = compareValues(bound.record->value(p.field), m_middle->record->value(p.field));
        if (p.descending)
            c = -c;
        if (c != 0)
            return c < 0;
    }
    if (bound.kind != Bound::Kind::Row)
        return true;
    // Equal keys run in stored order, backwards along a descending key.
    return key.parts.front().descending ? bound.record->rowId() > m_middle->record->rowId()
                                        : bound.record->rowId() < m_middle->record->rowId();
}

// ---------------------------------------------------------------- writes

SideFilesReplaced::SideFilesReplaced()
    : std::runtime_error("los archivos -wal y -shm de la tabla fueron borrados o cambiados mientras estaba abierta; "
                         "se volvió a abrir: intente de nuevo")
{
}

// Another connection that found the -wal or -shm gone would start new ones,
// and two connections on two -wal files number and store apart: refuse the
// write and take up the files as they are on disk now.
void SqliteStore::checkSideFiles()
{
    if (logFilesOf(m_fileName) == m_logs)
        return;
    // Closing the last connection writes its -wal into the file and deletes
    // the -wal by name: only right while no other -wal stands there.
    if (QFileInfo::exists(m_fileName + QStringLiteral("-wal")) || QFileInfo::exists(m_fileName + QStringLiteral("-shm")))
        sqlite3_db_config(m_db->getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const QString name = m_fileName;
    const QString key = m_ownerKey;
    open(name, key);
    throw SideFilesReplaced();
}

void SqliteStore::begin(int level)
{
    if (level == 0 && m_logs.wal)
        checkSideFiles();
    // IMMEDIATE takes the write lock at once, so the reads that decide a
    // write (the next number, the duplicate check) cannot go stale.
    m_db->exec(level == 0 ? std::string("BEGIN IMMEDIATE") : "SAVEPOINT t" + std::to_string(level));
    if (level == 0) {
        // Puts dvk_meta's page, with the file's identifier, into this transaction's frames.
        try {
            statement(QString::fromLatin1(TableLayout::countWrite)).exec();
        } catch (...) {
            m_db->exec("ROLLBACK");
            throw;
        }
        m_ranks.begin();
    }
}

void SqliteStore::commit(int level)
{
    m_db->exec(level == 0 ? std::string("COMMIT") : "RELEASE t" + std::to_string(level));
    if (level == 0)
        m_ranks.committed();
}

void SqliteStore::rollback(int level)
{
    m_ranks.rolledBack(level == 0);
    if (level == 0) {
        m_db->exec("ROLLBACK");
        return;
    }
    const std::string name = "t" + std::to_string(level);
    m_db->exec("ROLLBACK TO " + name);
    m_db->exec("RELEASE " + name);
}

bool SqliteStore::keyTaken(const KeyDef &key, const Record &rec)
{
    SQLite::Statement &st = statement(tableSql::keyTaken(m_def, key));
    int n = 1;
    for (const KeyPart &p : key.parts)
        bindValue(st, n++, rec.value(p.field));
    st.bind(n, static_cast<std::int64_t>(rec.rowId()));
    const bool taken = st.executeStep();
    st.reset();
    return taken;
}

std::int64_t SqliteStore::lastNumber(const KeyDef &key)
{
    SQLite::Statement &last = statement(tableSql::lastNumber(m_def, key));
    const std::int64_t number = last.executeStep() ? last.getColumn(0).getInt64() : 0;
    last.reset();
    return number;
}

std::int64_t SqliteStore::insert(const Record &rec)
{
    SQLite::Statement &st = statement(tableSql::insert(m_def));
    bindFields(st, rec, 1);
    st.exec();
    st.reset();
    Record stored = rec;
    stored.setRowId(m_db->getLastInsertRowid());
    m_ranks.inserted(stored);
    return stored.rowId();
}

void SqliteStore::update(const Record &rec)
{
    const std::optional<Record> before = row(rec.rowId());
    SQLite::Statement &st = statement(tableSql::update(m_def));
    bindFields(st, rec, 1);
    st.bind(rec.fieldCount() + 1, static_cast<std::int64_t>(rec.rowId()));
    st.exec();
    st.reset();
    if (before) {
        m_ranks.removed(*before);
        m_ranks.inserted(rec);
    }
}

void SqliteStore::erase(std::int64_t rowId)
{
    const std::optional<Record> before = row(rowId);
    SQLite::Statement &st = statement(tableSql::remove());
    st.bind(1, static_cast<std::int64_t>(rowId));
    st.exec();
    st.reset();
    if (before && m_db->getChanges() > 0)
        m_ranks.removed(*before);
}

std::int64_t SqliteStore::changeMark()
{
    if (!m_db)
        return 0;
    SQLite::Statement &st = statement(QStringLiteral("PRAGMA data_version"));
    const std::int64_t mark = st.executeStep() ? st.getColumn(0).getInt64() : 0;
    st.reset();
    return mark;
}

QString SqliteStore::integrityCheck()
{
    if (!m_db)
        return QStringLiteral("closed");
    try {
        SQLite::Statement st(*m_db, "PRAGMA integrity_check");
        QStringList lines;
        while (st.executeStep())
            lines << QString::fromUtf8(st.getColumn(0).getText());
        return lines.join(QLatin1Char('\n'));
    } catch (const std::exception &e) {
        return tableErrorText(e);
    }
}

} // namespace dvk
