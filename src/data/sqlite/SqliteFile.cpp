/*
 * Wraps one SQLite connection for copying, counting and checking a whole database file, with its
 * errors worded in Spanish for the user. open() picks the flags for the mode and must succeed
 * before the statements are run; a failing step mostly goes through fail(), which turns the
 * connection's last error into the text error() returns. That text outlives close(), and a new
 * open() clears it.
 */
#include "SqliteFile.h"

#include "OutputFile.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <cerrno>
#include <sqlite3.h>
#include <vector>

namespace dvk {

namespace {
// How long a statement waits for another connection's lock before it fails as busy, in
// milliseconds.
constexpr int busyTimeoutMs = 20000;

// An identifier as SQL must read it, an embedded quote doubled.
std::string quoted(const std::string &name)
{
    // A table named a"b comes out as "a""b".
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}
} // namespace

SqliteFile::~SqliteFile() { close(); }

// Returns false so that callers can write `return fail()`. It reads the code from the handle, so
// it must run before the handle is closed or used for another call. A null handle after an opening
// means SQLite had no memory for one.
bool SqliteFile::fail()
{
    m_error = m_db ? reason(sqlite3_extended_errcode(m_db)) : reason(SQLITE_NOMEM);
    return false;
}

bool SqliteFile::open(const QString &file, Mode mode)
{
    // Lets one object be used for several files in turn.
    close();
    int flags = SQLITE_OPEN_NOMUTEX;
    QByteArray name = file.toUtf8();
    switch (mode) {
    case Mode::Read: flags |= SQLITE_OPEN_READWRITE; break;
    case Mode::Create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case Mode::Check:
        // immutable: no -wal or -shm is made or read beside a copy being checked.
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        // In a URI a question mark or hash would end the path, so such characters are encoded and
        // only the slashes kept: a?b.db becomes file:a%3Fb.db?immutable=1.
        name = "file:" + QUrl::toPercentEncoding(file, "/") + "?immutable=1";
        break;
    }
    m_error.clear();
    int rc = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK && mode == Mode::Read) {
        // A table on a medium that cannot be written is still read.
        sqlite3_close(m_db);
        m_db = nullptr;
        rc = sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_READONLY, nullptr);
    }
    if (rc != SQLITE_OK) {
        // Before the close, since the reason is read from the handle.
        fail();
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    if (mode == Mode::Check) {
        // A copy nobody writes is read through a map: a whole check of it then costs no
        // read call per page, which is most of an integrity check's time.
        sqlite3_exec(m_db, "PRAGMA mmap_size = 4294967296", nullptr, nullptr, nullptr);
    }
    return true;
}

bool SqliteFile::close()
{
    if (!m_db)
        return true;
    const int rc = sqlite3_close(m_db);
    if (rc != SQLITE_OK) {
        fail();
        // sqlite3_close() refuses while a statement is unfinished; this call then lets SQLite free
        // the connection once the last one ends. The caller still gets false, with the reason
        // kept.
        sqlite3_close_v2(m_db);
    }
    m_db = nullptr;
    return rc == SQLITE_OK;
}

bool SqliteFile::exec(const char *sql)
{
    if (!m_db)
        return false;
    // fail() runs only when the statement did not succeed, and its false becomes the result.
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK || fail();
}

bool SqliteFile::startRead() { return exec("SELECT count(*) FROM sqlite_master"); }

// Gives 0 when the count cannot be read, and leaves error() as it was.
int SqliteFile::pageCount()
{
    sqlite3_stmt *st = nullptr;
    int pages = 0;
    if (sqlite3_prepare_v2(m_db, "PRAGMA page_count", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        pages = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return pages;
}

bool SqliteFile::countRecords(std::map<QString, std::int64_t> &counts)
{
    // On failure the map may hold the tables counted so far, so it is of use only when the result
    // is true.
    counts.clear();
    std::vector<std::string> tables;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'",
                           -1, &st, nullptr) != SQLITE_OK)
        return fail();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    // The names are gathered in full first, so this statement is finished before the counting
    // reuses `st`.
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return fail();
    for (const std::string &table : tables) {
        const std::string sql = "SELECT count(*) FROM " + quoted(table);
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            return fail();
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            counts[QString::fromStdString(table)] = sqlite3_column_int64(st, 0);
        // Finalizing a statement whose step failed leaves that failure as the connection's error,
        // so fail() can still read it afterwards.
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW)
            return fail();
    }
    return true;
}

QString SqliteFile::integrityCheck() { return check("PRAGMA integrity_check"); }

QString SqliteFile::quickCheck() { return check("PRAGMA quick_check"); }

// SQLite calls the handler about every 1000 steps of its virtual machine, and a nonzero answer
// interrupts the statement. The pointer is kept, so the flag must not be null and must outlive the
// statements run on this connection.
void SqliteFile::stopWhen(const std::atomic<bool> *stop)
{
    sqlite3_progress_handler(
        m_db, 1000, [](void *flag) { return static_cast<const std::atomic<bool> *>(flag)->load() ? 1 : 0; },
        const_cast<std::atomic<bool> *>(stop));
}

// A finding of "non-unique entry in index clave1" is told as two records sharing the unique key
// clave1; any other finding is told as damage.
QString SqliteFile::checkReason(const QString &found)
{
    static const QRegularExpression repeated(QStringLiteral("non-unique entry in index (\\S+)"));
    if (const QRegularExpressionMatch m = repeated.match(found); m.hasMatch())
        return QStringLiteral("dos registros tienen el mismo valor en la clave única %1").arg(m.captured(1));
    return QStringLiteral("la base de datos está dañada");
}

// A failure to run the check comes back in the same string as its findings, so only the exact text
// "ok" means that the file passed.
QString SqliteFile::check(const char *pragma)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_db, pragma, -1, &st, nullptr) != SQLITE_OK) {
        fail();
        return m_error;
    }
    QStringList found;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        found.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        fail();
        return m_error;
    }
    return found.join(QStringLiteral("; "));
}

// A missing table, a missing name and a failed read all give the same empty string, and error() is
// not set.
QString SqliteFile::metaValue(const QString &name)
{
    sqlite3_stmt *st = nullptr;
    QString value;
    if (sqlite3_prepare_v2(m_db, "SELECT value FROM dvk_meta WHERE name = ?", -1, &st, nullptr) != SQLITE_OK)
        return value;
    const QByteArray key = name.toUtf8();
    sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return value;
}

bool SqliteFile::setMetaValue(const QString &name, const QString &value)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_db, "UPDATE dvk_meta SET value = ? WHERE name = ?", -1, &st, nullptr) != SQLITE_OK)
        return fail();
    const QByteArray v = value.toUtf8(), key = name.toUtf8();
    sqlite3_bind_text(st, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return fail();
    // An UPDATE that matches no row still succeeds, so the number of rows changed is what shows
    // that the name was missing.
    if (sqlite3_changes(m_db) != 1) {
        m_error = QStringLiteral("no tiene el valor %1").arg(name);
        return false;
    }
    return true;
}

QString SqliteFile::reason(int code)
{
    // The low byte is the primary code, so extended codes share its text: 266, a read error, gives
    // 10, SQLITE_IOERR. The default text shows the whole code.
    switch (code & 0xFF) {
    case SQLITE_NOTADB: return QStringLiteral("no es una base de datos");
    case SQLITE_CORRUPT: return QStringLiteral("la base de datos está dañada");
    case SQLITE_CANTOPEN: return QStringLiteral("no se puede abrir");
    case SQLITE_FULL: return OutputFile::reason(ENOSPC);
    case SQLITE_IOERR: return OutputFile::reason(EIO);
    case SQLITE_NOMEM: return QStringLiteral("no hay memoria suficiente");
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return QStringLiteral("está en uso por otro proceso");
    case SQLITE_READONLY: return QStringLiteral("no puede escribirse");
    case SQLITE_PERM:
    case SQLITE_AUTH: return QStringLiteral("no tiene permiso para leerla");
    case SQLITE_CONSTRAINT: return QStringLiteral("tiene registros que violan sus claves");
    case SQLITE_INTERRUPT: return QStringLiteral("se interrumpió");
    default: return QStringLiteral("error %1 de la base de datos").arg(code);
    }
}

} // namespace dvk
