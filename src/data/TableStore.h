#pragma once

#include "FieldRow.h"
#include "Journal.h"
#include "Record.h"
#include "TableDef.h"
#include "TableTypes.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dvk {

// One connection to one table's store, for one Table and its thread. The
// engine decides everything the store itself keeps (names, stored
// positions, settings, statements, locks); Table decides the rules over it.
// Reads and writes throw on a failure of the store; tableErrorText() says
// what it was.
//
// The transaction contract the rest of the program relies on:
// - A write transaction (begin at level 0 until commit or rollback) holds the
//   table's one write lock from begin on: while it runs no other connection,
//   of this process or another station, can begin one on the same table; a
//   begin waits for the lock up to the lock wait, then fails. Readers are
//   never held back by it.
// - A reader sees the table as the last commit left it, never a write in
//   progress; inside its own write transaction a connection sees its own
//   writes. A rollback leaves nothing of the transaction; a commit that
//   returns is durable.
// - A change check reads the stored record inside the write transaction that
//   replaces it and compares it with the record as first read: since no other
//   writer can run meanwhile, equal means nobody has written it since.
// - Numbering is the highest stored number plus one, read and stored inside
//   one write transaction, so two writers can never take the same number.
// - Nested levels (1, 2, ...) are savepoints inside the level-0 transaction.
class TableStore {
public:
    virtual ~TableStore() = default;
    TableStore(const TableStore &) = delete;
    TableStore &operator=(const TableStore &) = delete;

    // Opens, creating a missing table and checking or repairing an existing one.
    virtual OpenOutcome open(const QString &location, const QString &ownerKey) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool isReadOnly() const = 0;

    virtual std::optional<Record> firstByKey(const KeyDef &key, const Record &values) = 0;
    virtual std::optional<Record> row(std::int64_t rowId) = 0;
    virtual std::vector<Record> page(const KeyDef &key, Direction direction, const Bound &bound, int limit,
                                     const RowFilter *filter) = 0;
    virtual std::optional<Record> keyAt(const KeyDef &key, std::int64_t offset, std::int64_t total,
                                        const RowFilter *filter) = 0;
    virtual std::int64_t countBefore(const KeyDef &key, const Bound &bound, std::int64_t total,
                                     const RowFilter *filter) = 0;
    virtual std::int64_t countBetween(const KeyDef &key, const Bound &from, const Bound &to,
                                      const RowFilter *filter) = 0;
    // Only `fields` of the records whose first key field lies from `low` to
    // `high`, in key order, each handed to `visit` until it returns false.
    virtual void readRange(const KeyDef &key, const FieldValue &low, const FieldValue &high,
                           const std::vector<int> &fields, const std::function<bool(const FieldRow &)> &visit) = 0;

    // Writes: inside a transaction begun here (see above).
    virtual void begin(int level) = 0;
    virtual void commit(int level) = 0;
    virtual void rollback(int level) = 0;
    // Whether another record than `rec` (by stored position) holds its key.
    virtual bool keyTaken(const KeyDef &key, const Record &rec) = 0;
    virtual std::int64_t lastNumber(const KeyDef &key) = 0;   // 0 when the table is empty
    virtual std::int64_t insert(const Record &rec) = 0;       // the new record's stored position
    virtual void update(const Record &rec) = 0;
    virtual void erase(std::int64_t rowId) = 0;

    virtual QString integrityCheck() = 0;
    // Whether positions in the key are answered from sampled ranks now.
    virtual bool ranksReady(const KeyDef &key, const RowFilter *filter) = 0;
    // Changes whenever another connection has committed to the table.
    virtual std::int64_t changeMark() = 0;

    // The journal of a journaled table's store (TableDef::journaled): kept
    // beside the records, so an entry commits or vanishes with its change.
    // Appends inside the open write transaction, as given (the chain is the caller's).
    virtual void appendJournal(const JournalEntry &entry) = 0;
    // The last entry's number and hash; inside a write transaction, as it
    // stands for the next entry. Empty for a store without a journal yet.
    virtual JournalHead journalHead() = 0;
    // The entries that pass the filter, newest first unless it says, each
    // handed to `visit` until it returns false.
    virtual void readJournal(const JournalFilter &filter, const std::function<bool(const JournalEntry &)> &visit) = 0;

protected:
    TableStore() = default;
};

// The store of a table at a location: a table file's path, or a table on a
// PostgreSQL server ("postgresql://HOST:PORT/DB#General/Peri2026.DVK", see PgLocation.h).
std::unique_ptr<TableStore> tableStoreAt(const TableDef &def, const QString &location);
// How long a write waits for another's lock, for every store of the process
// (10 s, also the lock recovery time; tests make it short).
void setStoreLockWait(int milliseconds);

} // namespace dvk
