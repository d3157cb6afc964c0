#pragma once

#include "PgChangeWatch.h"
#include "PgConnection.h"
#include "PgLocation.h"
#include "PgSql.h"
#include "RankIndex.h"
#include "RankSource.h"
#include "TableStore.h"

#include <optional>

namespace dvk {

// One connection to one table on a PostgreSQL server. A write transaction
// begins by locking the table IN SHARE ROW EXCLUSIVE MODE under the store's
// lock wait: that mode excludes every other writer of the table and no
// reader, as BEGIN IMMEDIATE does on a table file. Each one also moves the
// table's version in dvk_tables, the change mark every station reads alike
// and the version its sampled ranks are marked with.
class PgStore final : public TableStore, private RankSource {
public:
    explicit PgStore(const TableDef &def);
    ~PgStore() override;

    OpenOutcome open(const QString &location, const QString &ownerKey) override;
    void close() override;
    bool isOpen() const override { return m_sql.has_value() && m_db.isOpen(); }
    bool isReadOnly() const override { return m_readOnly; }

    std::optional<Record> firstByKey(const KeyDef &key, const Record &values) override;
    std::optional<Record> row(std::int64_t rowId) override;
    std::vector<Record> page(const KeyDef &key, Direction direction, const Bound &bound, int limit,
                             const RowFilter *filter) override;
    std::optional<Record> keyAt(const KeyDef &key, std::int64_t offset, std::int64_t total, const RowFilter *filter) override;
    std::int64_t countBefore(const KeyDef &key, const Bound &bound, std::int64_t total, const RowFilter *filter) override;
    std::int64_t countBetween(const KeyDef &key, const Bound &from, const Bound &to, const RowFilter *filter) override;
    void readRange(const KeyDef &key, const FieldValue &low, const FieldValue &high, const std::vector<int> &fields,
                   const std::function<bool(const FieldRow &)> &visit) override;

    void begin(int level) override;
    void commit(int level) override;
    void rollback(int level) override;
    bool keyTaken(const KeyDef &key, const Record &rec) override;
    std::int64_t lastNumber(const KeyDef &key) override;
    std::int64_t insert(const Record &rec) override;
    void update(const Record &rec) override;
    void erase(std::int64_t rowId) override;

    QString integrityCheck() override;
    bool ranksReady(const KeyDef &key, const RowFilter *filter) override;
    // Read on a connection of its own that never holds the caller long
    // (a list polls it every second): the last version the server told.
    std::int64_t changeMark() override;

    // One journal on the server, each store's chain under its table's name;
    // the table's write lock keeps each chain's numbering to one writer.
    void appendJournal(const JournalEntry &entry) override;
    JournalHead journalHead() override;
    void readJournal(const JournalFilter &filter, const std::function<bool(const JournalEntry &)> &visit) override;

    static void setLockWait(int milliseconds);
    static int lockWait();
    // The server's journal table, as a new server is laid out.
    static QString journalLayout();
    // The table of every table's layout, owner and version, as a new server is laid out.
    static QString metaLayout();
    // A record of `def` from a row read as recordColumns() gives it.
    static void readRecord(const TableDef &def, const PgRows &rows, int at, Record &into);
    // The journal's columns of an entry, as journalEntry() reads them back.
    static QString journalColumns();
    static JournalEntry journalEntry(const PgRows &rows, int at);

private:
    enum class Check { Ok, Damaged, WrongOwner, NotOurs };
    StandardMessage message(StdMsg id, const QString &errorText = {}, const QString &detail = {}) const;
    // Lays out a missing table; false when it existed already.
    bool createIfMissing(const QString &ownerKey);
    Check check(const QString &ownerKey, QString &error);
    void rebuildKeys();
    bool writable();
    void readRow(const PgRows &rows, int at, Record &into) const;
    std::vector<Record> records(const PgRows &rows) const;
    // A duplicate the server refused, named as the table layer names keys.
    [[noreturn]] void rethrowNamed(const PgError &e) const;
    std::int64_t countWhere(const QString &where, const PgParams &params);
    // What the rank index reads through this connection.
    std::optional<StoreVersion> version() override;
    std::optional<QString> storeIdentity() override;
    std::unique_ptr<SampleStore> sampleStore(bool keep) override;
    std::int64_t countRun(const KeyDef &key, const Bound &row, bool greater, bool inclusive,
                          const RowFilter *filter) override;
    std::int64_t countRange(const KeyDef &key, const Bound &from, const Bound &to, const RowFilter *filter) override;

    const TableDef &m_def;
    QString m_location;
    QString m_ownerKey;
    std::optional<PgSql> m_sql;
    PgConnection m_db;
    bool m_readOnly = false;
    QString m_server;     // the connection URI, for the samples' own connections
    QString m_identity;   // which table on which server, for sharing samples
    RankIndex m_ranks;
    PgChangeWatch m_watch;
    std::int64_t m_mark = 0;
};

} // namespace dvk
