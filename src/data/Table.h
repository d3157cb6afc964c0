#pragma once

#include "Record.h"
#include "Result.h"
#include "TableCursor.h"
#include "TableDef.h"
#include "TableStore.h"
#include "TableTypes.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dvk {

// One session's handle on one table: its own record buffer, scan position
// and change check, over its own connection to the store (TableStore, which
// holds everything that belongs to the store itself). Not shared between
// threads: every window or worker opens its own.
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
    bool isReadOnly() const { return m_store && m_store->isReadOnly(); }
    // Changes whenever another connection (another window, another station)
    // has stored in the file; compare two marks. 0 when not open or not read.
    std::int64_t changeMark();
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

    // The journal of the table's store (journaled tables only; empty for
    // a file that has none yet). Every add, change and delete above writes
    // its entry in the change's own transaction.
    JournalHead journalHead(Result *error = nullptr);
    // The entries that pass the filter, newest first unless it says.
    Result readJournal(const JournalFilter &filter, const std::function<bool(const JournalEntry &)> &visit);
    // An entry that changes no record (a question answered, a liquidation,
    // a restore) filed under `recordKey`, in its own transaction or the open one.
    Result journalEvent(const QString &action, const QString &recordKey, const std::vector<JournalChange> &details);

    // The stored record's values as read, for the change check.
    const std::optional<Record> &asRead() const { return m_asRead; }

    // For maintenance and tests: the connection's own integrity check.
    QString integrityCheck();
    // For tests and benchmarks: whether positions in the key are answered
    // from sampled ranks now (the samples are read after a whole count).
    bool positionsSampled(const KeyDef &key, const RowFilter *filter = nullptr)
    {
        return m_store && m_store->ranksReady(key, filter);
    }
    // How long a write waits for another station's lock, for every table of
    // the process (10 s, also the lock recovery time; tests make it short).
    static void setLockWait(int milliseconds) { setStoreLockWait(milliseconds); }

private:
    friend class Transaction;

    StandardMessage message(StdMsg id, const QString &errorText = {}, const QString &detail = {}) const;
    Result failure(StdMsg id, const std::exception &e) const;
    std::optional<Result> notOpen() const;
    std::optional<Result> uniqueConflict(const Record &rec);
    void take(const Record &row);
    void journal(const QString &action, const Record *before, const Record *after);
    Result scanStep(Direction direction);
    const KeyDef &keyNamed(const QString &keyName) const;

    const TableDef &m_def;
    QString m_fileName;
    std::unique_ptr<TableStore> m_store;   // from the first open on
    int m_transactionDepth = 0;
    Record m_buffer;
    std::optional<Record> m_asRead;
    TableCursor m_cursor;
};

} // namespace dvk
