#pragma once

#include "OpenFiles.h"
#include "RankIndex.h"
#include "RankSource.h"
#include "TableDef.h"
#include "TableStore.h"
#include "TableTypes.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <sys/types.h>
#include <vector>

namespace SQLite {
class Database;
class Statement;
}

namespace dvk {

// A write refused because the file's -wal or -shm is no longer the one the
// connection uses; the connection has been opened again.
class SideFilesReplaced : public std::runtime_error {
public:
    SideFilesReplaced();
};

// One connection to one table file: everything SQLite decides (file
// names, stored positions, its settings, its SQL and its locks) stays behind
// this class. A write transaction is SQLite's BEGIN IMMEDIATE: the file's
// write lock from the start, readers going on in the write-ahead log.
class SqliteStore final : public TableStore, private RankSource {
public:
    explicit SqliteStore(const TableDef &def);
    ~SqliteStore() override;

    // Opens, creating a missing file and checking or repairing an existing one.
    OpenOutcome open(const QString &fileName, const QString &ownerKey) override;
    void close() override;
    bool isOpen() const override { return m_db != nullptr; }
    bool isReadOnly() const override { return m_readOnly; }
    const QString &fileName() const { return m_fileName; }

    std::optional<Record> firstByKey(const KeyDef &key, const Record &values) override;
    std::optional<Record> row(std::int64_t rowId) override;
    std::vector<Record> page(const KeyDef &key, Direction direction, const Bound &bound, int limit,
                             const RowFilter *filter) override;
    std::optional<Record> keyAt(const KeyDef &key, std::int64_t offset, std::int64_t total, const RowFilter *filter) override;
    std::int64_t countBefore(const KeyDef &key, const Bound &bound, std::int64_t total, const RowFilter *filter) override;
    std::int64_t countBetween(const KeyDef &key, const Bound &from, const Bound &to, const RowFilter *filter) override;
    // Only `fields` of the records whose first key field lies from `low` to
    // `high`, in key order, each handed to `visit` until it returns false.
    void readRange(const KeyDef &key, const FieldValue &low, const FieldValue &high, const std::vector<int> &fields,
                   const std::function<bool(const FieldRow &)> &visit) override;

    // Writes: inside a transaction begun here.
    void begin(int level) override;
    void commit(int level) override;
    void rollback(int level) override;
    bool keyTaken(const KeyDef &key, const Record &rec) override;
    std::int64_t lastNumber(const KeyDef &key) override;   // 0 when the table is empty
    std::int64_t insert(const Record &rec) override;      // the new record's stored position
    void update(const Record &rec) override;
    void erase(std::int64_t rowId) override;

    QString integrityCheck() override;
    // Whether the rank index answers positions in the key now.
    bool ranksReady(const KeyDef &key, const RowFilter *filter) override;
    // Changes whenever another connection has committed to the file.
    std::int64_t changeMark() override;
    void appendJournal(const JournalEntry &entry) override;
    JournalHead journalHead() override;
    void readJournal(const JournalFilter &filter, const std::function<bool(const JournalEntry &)> &visit) override;
    // How long a write waits for another's lock (10 s; tests make it short).
    static void setLockWait(int milliseconds);
    StandardMessage message(StdMsg id, const QString &errorText = {}, const QString &detail = {}) const;

private:
    bool create(const QString &ownerKey, QString &error);
    void connect(int flags, const std::string &name);
    // The connection a closed table left on the file; false when there is none.
    bool takeIdleConnection();
    static int waitForLock(void *self, int attempt);
    enum class Recovery { Whole, Damaged, ForeignLog };
    Recovery recoveredWhole(QString &damage);
    QString foreignLogText() const;
    void checkSideFiles();
    bool journalExists();
    SQLite::Statement &statement(const QString &sql);
    void readRow(SQLite::Statement &st, Record &into) const;
    std::optional<Record> firstRow(SQLite::Statement &st);
    int bindBound(SQLite::Statement &st, const KeyDef &key, const Bound &bound, int first) const;
    std::int64_t countSide(const KeyDef &key, const Bound &bound, bool before, std::int64_t cap, const RowFilter *filter);
    // The records of a row bound's equal keys on the side of the stored
    // positions that `greater` names, in one seek.
    std::int64_t countInRun(const KeyDef &key, const Bound &row, bool greater, bool inclusive, const RowFilter *filter);
    // What the rank index reads through this connection.
    std::optional<StoreVersion> version() override;
    std::optional<QString> storeIdentity() override;
    std::unique_ptr<SampleStore> sampleStore(bool keep) override;
    std::int64_t countRun(const KeyDef &key, const Bound &row, bool greater, bool inclusive,
                          const RowFilter *filter) override;
    std::int64_t countRange(const KeyDef &key, const Bound &from, const Bound &to, const RowFilter *filter) override;
    // Whether the bound lies before the middle of the key, as far as a
    // remembered middle record tells; nullopt when there is none yet.
    std::optional<bool> beforeMiddle(const KeyDef &key, const Bound &bound, std::int64_t total, const RowFilter *filter);

    const TableDef &m_def;
    QString m_fileName;
    std::unique_ptr<SQLite::Database> m_db;
    bool m_readOnly = false;
    QString m_ownerKey;
    std::chrono::steady_clock::time_point m_waitStart;
    LogFiles m_logs;   // as they were when opened
    QString m_registered;   // the name this connection is counted under
    bool m_otherProcessAtOpen = false;
    struct Middle {
        QString key;
        QString filter;
        std::int64_t total = 0;
        std::optional<Record> record;
    };
    std::optional<Middle> m_middle;   // a hint for counting: never needed exact
    std::vector<std::pair<QString, std::unique_ptr<SQLite::Statement>>> m_statements;
    RankIndex m_ranks;
    bool m_journalExists = false;   // once seen, for the connection's life
};

} // namespace dvk
