#pragma once

#include "Record.h"
#include "Result.h"
#include "TableDef.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace SQLite {
class Database;
class Statement;
}

namespace dvk {

class FieldRow;

// What happened while a table was opened, in the order the clerk must see it.
struct OpenOutcome {
    std::vector<StandardMessage> messages;   // notices shown before going on
    std::optional<StandardMessage> fatal;    // set when the program must end
    bool readOnly = false;
    bool opened() const { return !fatal; }
};

enum class Direction { Forward, Backward };

// Only the records whose field is, or is not, zero: a list's tab that shows
// part of a table ("liquidated" periods are those whose tax is not zero).
struct RowFilter {
    QString field;
    bool zero = false;
};

// Where a page of records starts, in key order.
struct Bound {
    enum class Kind {
        Edge,   // the start of the key (forward) or its end (backward)
        Key,    // compare the key fields of `record` only, as a locator does
        Row,    // compare key fields and the stored position: continue after a row
    };
    Kind kind = Kind::Edge;
    std::optional<Record> record;
    bool inclusive = true;

    static Bound edge() { return {}; }
    static Bound key(const Record &values, bool inclusive = true) { return {Kind::Key, values, inclusive}; }
    static Bound row(const Record &row, bool inclusive = false) { return {Kind::Row, row, inclusive}; }
};

// One session's handle on one table file: its own connection, its own record
// buffer and scan position. All SQL of the store lives here and binds its values.
// Not shared between threads: every window or worker opens its own.
class Table {
public:
    explicit Table(const TableDef &def);
    ~Table();
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    // ownerKey: the installation's key; every file records it and opens only with it.
    OpenOutcome open(const QString &fileName, const QString &ownerKey);
    void close();
    bool isOpen() const;
    bool isReadOnly() const { return m_readOnly; }
    const QString &fileName() const { return m_fileName; }
    const TableDef &def() const { return m_def; }

    Record &buffer() { return m_buffer; }
    const Record &buffer() const { return m_buffer; }
    void clearBuffer() { m_buffer.clear(); }

    // Reads into the buffer the first record, in key order, whose key fields
    // equal those of the buffer.
    Result fetch(const QString &keyName);
    // Reads the stored record at a position (Record::rowId).
    Result fetchRow(std::int64_t rowId);

    // Positioned scans: set, then next() or previous() until Missing.
    // An empty key name scans in stored order.
    void setToStart(const QString &keyName);
    void setToEnd(const QString &keyName);
    // At the first record whose key fields are equal to or after the buffer's.
    void setAtBuffer(const QString &keyName);
    Result next();
    Result previous();

    // The order in which records were stored, as a key without fields.
    static const KeyDef &storedOrder();
    // Up to `limit` records from `bound` in `direction`, nearest first.
    std::vector<Record> page(const KeyDef &key, Direction direction, const Bound &bound, int limit,
                             Result *error = nullptr, const RowFilter *filter = nullptr);

    // The position in key order of the record `offset` records from the start
    // (only its key fields and stored position are read); nullopt past the end.
    // With the table's count, an offset past the middle is read from the end.
    std::optional<Record> keyAt(const KeyDef &key, std::int64_t offset, Result *error = nullptr,
                                std::int64_t total = -1, const RowFilter *filter = nullptr);
    // How many records come before the bound in key order. With the table's
    // count, the shorter side of the bound is the one counted.
    std::int64_t countBefore(const KeyDef &key, const Bound &bound, Result *error = nullptr, std::int64_t total = -1,
                             const RowFilter *filter = nullptr);

    // How many records lie from `from` (as a page forward from it would
    // start) up to, not including, where a page forward from `to` would start.
    std::int64_t countBetween(const KeyDef &key, const Bound &from, const Bound &to, Result *error = nullptr,
                              const RowFilter *filter = nullptr);

    // A narrow read for a pass over many records: only `fields` (indexes into
    // the layout), of the records whose first key field lies from `low` to
    // `high`, both inclusive, in key order, without building records or
    // touching the buffer. Stops early, without failing, when `visit` returns false.
    Result readRange(const KeyDef &key, const FieldValue &low, const FieldValue &high, const std::vector<int> &fields,
                     const std::function<bool(const FieldRow &)> &visit);

    Result add();      // stores the buffer as a new record
    Result put();      // writes the buffer over the record it was read from
    Result remove();   // deletes the record the buffer was read from
    // Reserves the next number of the auto-numbered key: highest + 1, stored
    // at once with the rest of the buffer. Tries three times.
    Result addAutoNumbered();
    std::int64_t count(Result *error = nullptr, const RowFilter *filter = nullptr);

    // Several writes as one: rolls back unless committed.
    class Transaction {
    public:
        explicit Transaction(Table &table);
        ~Transaction();
        // Failed when the store could not start the transaction (busy, read-only).
        const Result &started() const { return m_started; }
        Result commit();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

    private:
        Table &m_table;
        Result m_started = Result::done();
        bool m_active = false;
        int m_level = 0;
    };

    // The stored record's values as read, for the change check.
    const std::optional<Record> &asRead() const { return m_asRead; }

    // For maintenance and tests: the connection's own integrity check.
    QString integrityCheck();

private:
    friend class Transaction;
    struct Scan;

    SQLite::Statement &statement(const QString &sql);
    Result writeFailure(StdMsg id, const std::exception &e) const;
    StandardMessage message(StdMsg id, const QString &errorText = {}, const QString &detail = {}) const;
    std::optional<Result> notOpen() const;
    std::optional<Result> uniqueConflict(const Record &rec);
    void readRow(SQLite::Statement &st, Record &into) const;
    void bindFields(SQLite::Statement &st, const Record &rec, int firstIndex) const;
    Result scanStep(Direction direction);
    void take(const Record &row);
    // Reads the statement's one row into the buffer.
    Result takeOne(SQLite::Statement &st);
    QString keyColumns(const KeyDef &key, bool reverse) const;
    QString boundCondition(const KeyDef &key, const Bound &bound, bool reverse, bool before) const;
    int bindBound(SQLite::Statement &st, const KeyDef &key, const Bound &bound, int first) const;
    std::int64_t countSide(const KeyDef &key, const Bound &bound, bool before, std::int64_t cap, const RowFilter *filter);
    // Whether the bound lies before the middle of the key, as far as a
    // remembered middle record tells; nullopt when there is none yet.
    std::optional<bool> beforeMiddle(const KeyDef &key, const Bound &bound, std::int64_t total, const RowFilter *filter);
    QString filtered(const QString &where, const RowFilter *filter) const;

    bool createSchemaIfEmpty(const QString &ownerKey);
    enum class Check { Ok, Damaged, WrongOwner, NotOurs };
    Check checkSchema(const QString &ownerKey, QString &errorText);
    bool rebuildKeys(QString &errorText);

    const TableDef &m_def;
    QString m_fileName;
    std::unique_ptr<SQLite::Database> m_db;
    bool m_readOnly = false;
    int m_transactionDepth = 0;
    Record m_buffer;
    std::optional<Record> m_asRead;
    std::unique_ptr<Scan> m_scan;
    struct Middle {
        QString key;
        QString filter;
        std::int64_t total = 0;
        std::optional<Record> record;
    };
    std::optional<Middle> m_middle;   // a hint for counting: never needed exact
    std::vector<std::pair<QString, std::unique_ptr<SQLite::Statement>>> m_statements;
};

} // namespace dvk
