/*
 * Runs one session's reads, scans and writes on a table, over its store. Record reads check
 * notOpen() first and turn a store's exception into a failed Result; those that load a record hand
 * it to take(), which sets the buffer and the as-read copy together. Scans step a cursor whose
 * pages come from page(). Writes open a Transaction, change the store, journal the change and
 * commit, so that an early return or an exception rolls their work back. put() compares the stored
 * record with the as-read copy, so a record has to be read before it is changed.
 */
#include "Table.h"

#include "TableError.h"

namespace dvk {
namespace {

// Each attempt in addAutoNumbered() has a transaction of its own and reads the last number again.
constexpr int autoNumberAttempts = 3;

// A read-only table says so; any other failure to begin is the operation's own failure.
Result startFailure(const Result &started, StdMsg operation)
{
    StandardMessage m = started.error();
    // TransactionCancelled is what the constructor gives when begin() throws; add() turns it into
    // AddError and keeps the error text, while TableNotOpen and AccessDenied pass through as they
    // are.
    if (m.id == StdMsg::TransactionCancelled)
        m.id = operation;
    return Result::failed(m);
}

} // namespace

// The definition is kept by reference and has to outlive the table. There is no store until the
// first open().
Table::Table(const TableDef &def) : m_def(def), m_buffer(def) {}

Table::~Table()
{
    close();
}

bool Table::isOpen() const
{
    return m_store && m_store->isOpen();
}

std::int64_t Table::changeMark()
{
    if (!m_store)
        return 0;
    try {
        return m_store->changeMark();
    } catch (const std::exception &) {
        // A failed read gives the same 0 as a closed table, so two marks of 0 do not prove that
        // nothing changed.
        return 0;
    }
}

// The store object stays after a close, which is why isOpen() asks the store and not just the
// pointer. The buffer and the as-read copy stay too, until the next open() clears them. A
// Transaction has to end before this is called, since its destructor counts the depth down.
void Table::close()
{
    m_cursor.reset();
    if (m_store)
        m_store->close();
    m_transactionDepth = 0;
}

OpenOutcome Table::open(const QString &fileName, const QString &ownerKey)
{
    // Nothing of the previous file may carry over: with an old as-read copy, put() could take a
    // row id of that file for one of the new file.
    close();
    m_buffer.clear();
    m_asRead.reset();
    // Set before the store opens, so that messages name this file even if opening it fails.
    m_fileName = fileName;
    m_store = tableStoreAt(m_def, fileName);
    return m_store->open(fileName, ownerKey);
}

// An empty optional means go on; a value is the failure for the caller to return.
std::optional<Result> Table::notOpen() const
{
    if (isOpen())
        return std::nullopt;
    return Result::failed(message(StdMsg::TableNotOpen));
}

StandardMessage Table::message(StdMsg id, const QString &errorText, const QString &detail) const
{
    StandardMessage m;
    m.id = id;
    m.file = m_fileName;
    m.errorText = errorText;
    m.message = detail;
    return m;
}

Result Table::failure(StdMsg id, const std::exception &e) const
{
    return Result::failed(message(id, tableErrorText(e)));
}

// The scans hand this reference to the cursor, which keeps its address, so it must not refer to a
// temporary. An unknown name is a mistake in the calling code and throws instead of giving a
// Result.
const KeyDef &Table::keyNamed(const QString &keyName) const
{
    if (keyName.isEmpty())
        return storedOrder();
    const KeyDef *key = m_def.key(keyName);
    if (!key)
        throw std::logic_error(("unknown key " + keyName).toStdString());
    return *key;
}

// Both copies have to be set together: put() wants their row ids equal and checks the stored
// values against the as-read one.
void Table::take(const Record &row)
{
    m_buffer = row;
    m_asRead = row;
}

const KeyDef &Table::storedOrder()
{
    static const KeyDef order{QString(), {}, true, false};
    return order;
}

QString Table::integrityCheck()
{
    return m_store ? m_store->integrityCheck() : QStringLiteral("closed");
}

// ---------------------------------------------------------------- reads

Result Table::fetch(const QString &keyName)
{
    if (auto e = notOpen())
        return *e;
    const KeyDef *key = m_def.key(keyName);
    if (!key)
        throw std::logic_error(("unknown key " + keyName).toStdString());
    try {
        // The buffer is input and output at once: its key fields are searched for, and it is
        // overwritten only when a record is found. After Missing or a failure the caller's values
        // are still there.
        const std::optional<Record> found = m_store->firstByKey(*key, m_buffer);
        if (!found)
            return Result::missing();
        take(*found);
        return Result::done();
    } catch (const std::exception &e) {
        return failure(StdMsg::RetrieveError, e);
    }
}

Result Table::fetchRow(std::int64_t rowId)
{
    if (auto e = notOpen())
        return *e;
    try {
        const std::optional<Record> found = m_store->row(rowId);
        if (!found)
            return Result::missing();
        take(*found);
        return Result::done();
    } catch (const std::exception &e) {
        return failure(StdMsg::RetrieveError, e);
    }
}

// An empty vector can mean no records or a failed read, and only `error` tells them apart. Success
// writes done into it, so a Result used again does not keep an old failure.
std::vector<Record> Table::page(const KeyDef &key, Direction direction, const Bound &bound, int limit, Result *error,
                                const RowFilter *filter)
{
    if (auto e = notOpen()) {
        if (error)
            *error = *e;
        return {};
    }
    Q_ASSERT(!filter || m_def.fieldIndex(filter->field) >= 0);
    try {
        std::vector<Record> rows = m_store->page(key, direction, bound, limit, filter);
        if (error)
            *error = Result::done();
        return rows;
    } catch (const std::exception &e) {
        if (error)
            *error = failure(StdMsg::RetrieveError, e);
        return {};
    }
}

// As with page(), nullopt is both "past the end" and "failed"; a caller who must know passes
// `error`.
std::optional<Record> Table::keyAt(const KeyDef &key, std::int64_t offset, Result *error, std::int64_t total,
                                   const RowFilter *filter)
{
    if (auto e = notOpen()) {
        if (error)
            *error = *e;
        return std::nullopt;
    }
    try {
        std::optional<Record> at = m_store->keyAt(key, offset, total, filter);
        if (error)
            *error = Result::done();
        return at;
    } catch (const std::exception &e) {
        if (error)
            *error = failure(StdMsg::RetrieveError, e);
        return std::nullopt;
    }
}

// A 0 is a true count only if `error` is done.
std::int64_t Table::countBefore(const KeyDef &key, const Bound &bound, Result *error, std::int64_t total,
                                const RowFilter *filter)
{
    if (auto e = notOpen()) {
        if (error)
            *error = *e;
        return 0;
    }
    try {
        const std::int64_t n = m_store->countBefore(key, bound, total, filter);
        if (error)
            *error = Result::done();
        return n;
    } catch (const std::exception &e) {
        if (error)
            *error = failure(StdMsg::RetrieveError, e);
        return 0;
    }
}

std::int64_t Table::countBetween(const KeyDef &key, const Bound &from, const Bound &to, Result *error,
                                 const RowFilter *filter)
{
    if (auto e = notOpen()) {
        if (error)
            *error = *e;
        return 0;
    }
    try {
        const std::int64_t n = m_store->countBetween(key, from, to, filter);
        if (error)
            *error = Result::done();
        return n;
    } catch (const std::exception &e) {
        if (error)
            *error = failure(StdMsg::RetrieveError, e);
        return 0;
    }
}

std::int64_t Table::count(Result *error, const RowFilter *filter)
{
    // Two open edges in stored order take in the whole table, so the total is a count between
    // them, less what the filter leaves out.
    return countBetween(storedOrder(), Bound::edge(), Bound::edge(), error, filter);
}

Result Table::readRange(const KeyDef &key, const FieldValue &low, const FieldValue &high, const std::vector<int> &fields,
                        const std::function<bool(const FieldRow &)> &visit)
{
    if (auto e = notOpen())
        return *e;
    try {
        m_store->readRange(key, low, high, fields, visit);
        return Result::done();
    } catch (const std::logic_error &) {
        // This handler has to come before the general one: logic_error is a std::exception too,
        // and a programming mistake would otherwise be reported as a RetrieveError.
        throw;
    } catch (const std::exception &e) {
        return failure(StdMsg::RetrieveError, e);
    }
}

// ---------------------------------------------------------------- scans

void Table::setToStart(const QString &keyName)
{
    m_cursor.setToStart(keyNamed(keyName));
}

void Table::setToEnd(const QString &keyName)
{
    m_cursor.setToEnd(keyNamed(keyName));
}

void Table::setAtBuffer(const QString &keyName)
{
    // The cursor takes a copy of the values, because each successful step overwrites the buffer.
    m_cursor.setAt(keyNamed(keyName), m_buffer);
}

Result Table::next()
{
    return scanStep(Direction::Forward);
}

Result Table::previous()
{
    return scanStep(Direction::Backward);
}

Result Table::scanStep(Direction direction)
{
    if (auto e = notOpen())
        return *e;
    if (!m_cursor.isSet())
        return Result::failed(message(StdMsg::RetrieveError, QStringLiteral("lectura sin posición")));
    // Going through page() gives a failed read the same message as any other. Only a done step
    // loads the buffer, so at the end of the scan it still holds the last record.
    const Result stepped = m_cursor.step(direction, [this](const KeyDef &key, Direction d, const Bound &bound, int limit,
                                                           Result *error) { return page(key, d, bound, limit, error); });
    if (stepped.isDone())
        take(m_cursor.current());
    return stepped;
}

// ---------------------------------------------------------------- writes

Table::Transaction::Transaction(Table &table) : m_table(table)
{
    if (auto e = table.notOpen()) {
        m_started = *e;
        return;
    }
    if (table.isReadOnly()) {
        m_started = Result::failed(table.message(StdMsg::AccessDenied, QStringLiteral("la tabla está abierta sólo para lectura")));
        return;
    }
    // The level is the number of transactions already open: 0 for the outermost, 1 for an add()
    // inside a caller's own. The store gets the same level at begin and at the end, so nested ones
    // must end in reverse order.
    m_level = table.m_transactionDepth;
    try {
        table.m_store->begin(m_level);
        // Raised only once begin() has succeeded, since the destructor lowers it just for active
        // transactions.
        ++table.m_transactionDepth;
        m_active = true;
    } catch (const std::exception &e) {
        m_started = table.failure(StdMsg::TransactionCancelled, e);
    }
}

// Early returns, exceptions and failed commits all end here, because only a successful commit()
// clears m_active.
Table::Transaction::~Transaction()
{
    if (!m_active)
        return;
    --m_table.m_transactionDepth;
    try {
        m_table.m_store->rollback(m_level);
    } catch (const std::exception &) {
        // A failed rollback leaves the store to roll back when the connection closes.
    }
}

Result Table::Transaction::commit()
{
    if (!m_active)
        return m_started.isFailed() ? m_started : Result::done();
    try {
        m_table.m_store->commit(m_level);
        m_active = false;
        --m_table.m_transactionDepth;
        return Result::done();
    } catch (const std::exception &e) {
        // m_active stays true, so the destructor still rolls back and lowers the depth.
        return m_table.failure(StdMsg::TransactionCancelled, e);
    }
}

// Inside the write's own transaction: the entry commits or vanishes with it.
void Table::journal(const QString &action, const Record *before, const Record *after)
{
    if (!m_def.journaled)
        return;
    const std::vector<JournalChange> changes = journal::changesBetween(before, after);
    if (changes.empty())
        return;   // written over with the same values: nothing changed
    // A deletion has no `after`, so its key comes from `before`; one of the two must be given.
    const QString key = journal::recordKey(after ? *after : *before);
    // The new entry is built on the current head, so the head is read here, right before
    // appending.
    m_store->appendJournal(journal::entryAfter(m_store->journalHead(), m_def.name, key, action, changes));
}

JournalHead Table::journalHead(Result *error)
{
    if (auto e = notOpen()) {
        if (error)
            *error = *e;
        return {};
    }
    try {
        const JournalHead head = m_store->journalHead();
        if (error)
            *error = Result::done();
        return head;
    } catch (const std::exception &e) {
        if (error)
            *error = failure(StdMsg::RetrieveError, e);
        return {};
    }
}

Result Table::readJournal(const JournalFilter &filter, const std::function<bool(const JournalEntry &)> &visit)
{
    if (auto e = notOpen())
        return *e;
    try {
        m_store->readJournal(filter, visit);
        return Result::done();
    } catch (const std::logic_error &) {
        throw;
    } catch (const std::exception &e) {
        return failure(StdMsg::RetrieveError, e);
    }
}

// Has to run inside the write's transaction; otherwise another connection could store the same key
// between this check and the write. The first key found taken is the one named.
std::optional<Result> Table::uniqueConflict(const Record &rec)
{
    for (const KeyDef &key : m_def.keys)
        if (key.unique && m_store->keyTaken(key, rec))
            return Result::failed(message(StdMsg::DuplicateKey, {}, m_def.qualifiedKeyName(key)));
    return std::nullopt;
}

Result Table::add()
{
    Transaction tx(*this);
    if (tx.started().isFailed())
        return startFailure(tx.started(), StdMsg::AddError);
    try {
        // Works on a copy, so a failed add leaves the buffer and its row id as they were. A buffer
        // read from row 7 is stored as a new record with a row id of its own.
        Record row = m_buffer;
        row.setRowId(0);
        if (auto conflict = uniqueConflict(row))
            return *conflict;
        row.setRowId(m_store->insert(row));
        journal(journal::added, nullptr, &row);
        const Result committed = tx.commit();
        if (committed.isFailed())
            return Result::failed(message(StdMsg::AddError, committed.error().errorText));
        take(row);
        return Result::done();
    } catch (const std::exception &e) {
        return failure(StdMsg::AddError, e);
    }
}

Result Table::addAutoNumbered()
{
    const KeyDef *key = nullptr;
    for (const KeyDef &k : m_def.keys)
        if (k.autoNumber)
            key = &k;
    if (!key)
        throw std::logic_error("table without an auto-numbered key");
    // The number goes into the first field of the key, so an auto-numbered key needs at least one
    // part.
    const int field = key->parts.front().field;
    QString lastError;
    for (int attempt = 0; attempt < autoNumberAttempts; ++attempt) {
        Transaction tx(*this);
        // Only a number taken meanwhile is tried again: a lock held past
        // its time or a file that cannot be written stays so.
        if (tx.started().isFailed()) {
            lastError = tx.started().error().errorText;
            break;
        }
        try {
            // With 41 as the last number, this attempt tries 42.
            const std::int64_t number = m_store->lastNumber(*key) + 1;
            m_buffer.setValue(field, number);
            Record row = m_buffer;
            row.setRowId(0);
            if (uniqueConflict(row)) {
                lastError = QStringLiteral("el número %1 ya existe").arg(number);
                // Leaving the loop body destroys tx, so this attempt is rolled back before the
                // next one begins.
                continue;
            }
            row.setRowId(m_store->insert(row));
            journal(journal::added, nullptr, &row);
            const Result committed = tx.commit();
            if (committed.isFailed()) {
                lastError = committed.error().errorText;
                continue;
            }
            take(row);
            return Result::done();
        } catch (const std::exception &e) {
            lastError = tableErrorText(e);
        }
    }
    return Result::failed(message(StdMsg::AutoNumberFailed, lastError));
}

Result Table::put()
{
    if (auto e = notOpen())
        return *e;
    // Row id 0 marks a buffer that belongs to no stored record. The as-read copy must also be of
    // the same row: a buffer with id 7 and a copy of row 5 is refused.
    if (m_buffer.rowId() == 0 || !m_asRead || m_asRead->rowId() != m_buffer.rowId())
        return Result::failed(message(StdMsg::UpdateError, QStringLiteral("el registro no fue leído")));
    Transaction tx(*this);
    if (tx.started().isFailed())
        return startFailure(tx.started(), StdMsg::UpdateError);
    try {
        // Read again inside the transaction, so that the comparison and the update work on the
        // same stored state.
        const std::optional<Record> stored = m_store->row(m_buffer.rowId());
        if (!stored)
            return Result::failed(message(StdMsg::ChangedByOther));
        if (!stored->sameValues(*m_asRead)) {
            // Someone else wrote it meanwhile: show their values, keep ours out.
            take(*stored);
            return Result::failed(message(StdMsg::ChangedByOther));
        }
        if (auto conflict = uniqueConflict(m_buffer))
            return *conflict;
        m_store->update(m_buffer);
        journal(journal::changed, &*stored, &m_buffer);
        const Result committed = tx.commit();
        if (committed.isFailed())
            return Result::failed(message(StdMsg::UpdateError, committed.error().errorText));
        // The values just written become the new base of the change check, so the same buffer can
        // be changed and put again without another read.
        m_asRead = m_buffer;
        return Result::done();
    } catch (const std::exception &e) {
        return failure(StdMsg::UpdateError, e);
    }
}

Result Table::remove()
{
    if (auto e = notOpen())
        return *e;
    if (m_buffer.rowId() == 0)
        return Result::failed(message(StdMsg::DeleteError, QStringLiteral("el registro no fue leído")));
    Transaction tx(*this);
    if (tx.started().isFailed())
        return startFailure(tx.started(), StdMsg::DeleteError);
    try {
        // Only the journal needs the old values, and they have to be read before the erase removes
        // them.
        const std::optional<Record> stored = m_def.journaled ? m_store->row(m_buffer.rowId()) : std::nullopt;
        m_store->erase(m_buffer.rowId());
        if (stored)
            journal(journal::deleted, &*stored, nullptr);
        const Result committed = tx.commit();
        if (committed.isFailed())
            return Result::failed(message(StdMsg::DeleteError, committed.error().errorText));
        // The values stay in the buffer without a row id: put() and remove() now refuse it, while
        // add() can store it again.
        m_buffer.setRowId(0);
        m_asRead.reset();
        return Result::done();
    } catch (const std::exception &e) {
        return failure(StdMsg::DeleteError, e);
    }
}

} // namespace dvk
