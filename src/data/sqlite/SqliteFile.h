#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <map>

struct sqlite3;

namespace dvk {

// A bare connection to one database file for copying and checking it
// whole, apart from the table layer: no layout, no owner key.
class SqliteFile {
public:
    enum class Mode {
        Read,     // a live table file: read-write open so WAL works, never written
        Create,   // a new copy
        Check,    // a finished copy, read as it is on disk and never changed
    };

    SqliteFile() = default;
    ~SqliteFile();
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    bool open(const QString &file, Mode mode);
    bool close();
    sqlite3 *handle() const { return m_db; }
    QString error() const { return m_error; }

    bool exec(const char *sql);
    // Reads the schema, which starts the read transaction of an open BEGIN.
    bool startRead();
    int pageCount();
    // The records of every table of the file, by table name.
    bool countRecords(std::map<QString, std::int64_t> &counts);
    // "ok", or what PRAGMA integrity_check found.
    QString integrityCheck();
    // "ok", or what PRAGMA quick_check found: every page and record, not the
    // indexes' agreement with their table.
    QString quickCheck();
    // A long statement of this connection ends (as interrupted) once `stop` is set,
    // which another thread may do.
    void stopWhen(const std::atomic<bool> *stop);
    // What an integrity or quick check found, in the clerk's words.
    static QString checkReason(const QString &found);
    // Why SQLite refused, in the clerk's words: its own texts are English.
    static QString reason(int code);
    // A value of the file's own settings table, empty when it has none.
    QString metaValue(const QString &name);
    // Changes one value of the file's own settings table, which must hold it.
    bool setMetaValue(const QString &name, const QString &value);

private:
    bool fail();
    QString check(const char *pragma);

    sqlite3 *m_db = nullptr;
    QString m_error;
};

} // namespace dvk
