/*
 * Keeps one table of records on a PostgreSQL server, with a row in a shared table that holds its
 * layout, its owner key and a version number. Opening connects, creates the table if it is
 * missing, compares it with the declared layout, rebuilds its indexes if they are all that is
 * wrong, and settles whether it can be written. Reads join the SQL pieces for the table and turn
 * the result rows back into records. Writes belong between begin and commit or rollback, where
 * level 0 is the real transaction and higher levels are savepoints. The SQL builder exists from
 * open to close, so reads and writes need an open store.
 */
#include "PgStore.h"

#include <QStringList>

#include <atomic>

namespace dvk {
namespace {

// How long a write waits for another's lock.
std::atomic<int> lockWaitMs = 10000;

// Held while a table is laid out, so two stations starting at once make it once.
constexpr std::int64_t layoutLock = 0x44564b0001;

// One row for each table created here. The row is matched by table name, and its version is what
// changeMark reports.
const QString metaTable = QStringLiteral("dvk_tables");

// The current row of a narrow read.
class ResultRow final : public FieldRow {
public:
    // Reads row 0 of the result it is given and keeps only a reference, so it must not outlive the
    // visit call it is made for.
    explicit ResultRow(const PgRows &rows) : m_rows(rows) {}
    std::int64_t integer(int column) const override { return m_rows.integer(0, column); }
    double real(int column) const override { return m_rows.real(0, column); }
    std::string_view text(int column) const override { return m_rows.text(0, column); }

private:
    const PgRows &m_rows;
};

} // namespace

PgStore::PgStore(const TableDef &def) : m_def(def) {}

PgStore::~PgStore()
{
    close();
}

// Shared by every store in the process; begin reads it anew, so a change counts from the next
// outer transaction on.
void PgStore::setLockWait(int milliseconds)
{
    lockWaitMs = milliseconds;
}

void PgStore::close()
{
    // The location and owner key stay set, so a message built after closing can still name the
    // table.
    m_db.close();
    m_sql.reset();
    m_readOnly = false;
}

StandardMessage PgStore::message(StdMsg id, const QString &error, const QString &detail) const
{
    StandardMessage m;
    m.id = id;
    m.file = m_location;
    m.errorText = error;
    m.message = detail;
    return m;
}

// ---------------------------------------------------------------- opening

OpenOutcome PgStore::open(const QString &location, const QString &ownerKey)
{
    // Reopening starts from a closed store, so nothing of an earlier connection or its read-only
    // state is carried over.
    close();
    m_location = PgLocation::shown(location);
    m_ownerKey = ownerKey;
    OpenOutcome outcome;
    // Closes first, so a failed open never leaves a live connection behind.
    auto fatal = [&](StdMsg id, const QString &error) {
        close();
        outcome.fatal = message(id, error);
        return outcome;
    };
    QString error;
    const std::optional<PgLocation> at = PgLocation::parse(location, error);
    if (!at)
        return fatal(StdMsg::OpenError, error);
    // Needed before the next steps, which take the table name and the column list from it.
    m_sql.emplace(m_def, at->table);
    try {
        m_db.connect(at->server);
    } catch (const std::exception &e) {
        return fatal(StdMsg::OpenError, QString::fromUtf8(e.what()));
    }
    Check checked = Check::Ok;
    try {
        createIfMissing(ownerKey);
        checked = check(ownerKey, error);
    } catch (const PgError &e) {
        // 22023 is the state createIfMissing throws when a table has to be made and there is no
        // owner key, so it is told apart as a failure to create.
        return fatal(e.state() == QLatin1String("22023") ? StdMsg::CreateError : StdMsg::OpenError, QString::fromUtf8(e.what()));
    }
    switch (checked) {
    case Check::Ok: break;
    case Check::WrongOwner: return fatal(StdMsg::OpenError, error);
    // The indexes of a table that is not ours are left alone: the caller gets the invalid key
    // message and then the failed rebuild, but no rebuild is tried.
    case Check::NotOurs:
        outcome.messages.push_back(message(StdMsg::InvalidKey));
        return fatal(StdMsg::RebuildFailed, error);
    // One rebuild, then a second check. If that does not come out Ok the open fails, so there is
    // no loop.
    case Check::Damaged:
        outcome.messages.push_back(message(StdMsg::InvalidKey));
        try {
            rebuildKeys();
        } catch (const std::exception &e) {
            return fatal(StdMsg::RebuildFailed, QString::fromUtf8(e.what()));
        }
        if (check(ownerKey, error) != Check::Ok)
            return fatal(StdMsg::RebuildFailed, error);
        break;
    }
    try {
        // Missing rights do not stop the open: the store is marked read-only and the caller gets
        // an AccessDenied message beside the outcome.
        m_readOnly = !writable();
    } catch (const std::exception &e) {
        return fatal(StdMsg::OpenError, QString::fromUtf8(e.what()));
    }
    if (m_readOnly)
        outcome.messages.push_back(message(StdMsg::AccessDenied));
    outcome.readOnly = m_readOnly;
    return outcome;
}

// Returns true only when this call made the table. The first look takes no lock, so the usual open
// of an existing table does not queue behind other stations.
bool PgStore::createIfMissing(const QString &ownerKey)
{
    // Read from the catalog itself, not through the server's cache of names,
    // which learns of another station's new table only at its next lock.
    const auto exists = [&](const QString &name) {
        PgParams p;
        const QString sql = QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                           "WHERE c.relname = %1::text AND n.nspname = current_schema())")
                                .arg(p.add(name));
        return m_db.exec(sql, p).text(0, 0) == "t";
    };
    if (exists(metaTable) && exists(m_sql->table()))
        return false;
    m_db.exec(QStringLiteral("BEGIN"));
    try {
        PgParams lock;
        // The lock belongs to the transaction, so COMMIT or ROLLBACK frees it. What exists must be
        // asked again after it is granted, since another station may have made the tables during
        // the wait.
        m_db.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1::bigint)").arg(lock.add(layoutLock)), lock);
        if (!exists(metaTable))
            m_db.exec(QStringLiteral("CREATE TABLE %1 (name text PRIMARY KEY, layout text NOT NULL, owner text NOT NULL, "
                                     "format text NOT NULL, version bigint NOT NULL DEFAULT 0)")
                          .arg(PgSql::quoted(metaTable)));
        // The other station was faster. COMMIT rather than ROLLBACK, so that a shared table made
        // just above is kept.
        if (exists(m_sql->table())) {
            m_db.exec(QStringLiteral("COMMIT"));
            return false;
        }
        // Asked only when a table must really be made. The throw goes through the handler below,
        // which also undoes a shared table created in this transaction.
        if (ownerKey.isEmpty())
            throw PgError(QStringLiteral("no hay clave de propietario"), QStringLiteral("22023"));
        m_db.exec(m_sql->createTable());
        // Table, indexes and the shared row are made in one transaction, so other stations see all
        // of them or none.
        for (const KeyDef &k : m_def.keys)
            m_db.exec(m_sql->createIndex(k));
        PgParams p;
        // A row already there under this name stays as it is, with its old layout, owner and
        // version, and check then judges the new table by that row.
        const QString row = QStringLiteral("INSERT INTO %1 (name, layout, owner, format) VALUES (%2, %3, %4, '1') "
                                           "ON CONFLICT (name) DO NOTHING")
                                .arg(PgSql::quoted(metaTable), p.add(m_sql->table()), p.add(m_def.layout), p.add(ownerKey));
        m_db.exec(row, p);
        m_db.exec(QStringLiteral("COMMIT"));
        return true;
    } catch (...) {
        // A failing ROLLBACK must not replace the error that led here; the bare throw below passes
        // on the first one.
        try {
            m_db.exec(QStringLiteral("ROLLBACK"));
        } catch (const std::exception &) {
            // Lost with the connection: the server rolled it back.
        }
        throw;
    }
}

// Nothing but the declared layout: a trigger or a rule runs SQL the program
// never wrote at every read or save, so the table is refused as not ours.
PgStore::Check PgStore::check(const QString &ownerKey, QString &error)
{
    // The order of the tests matters. Layout, columns and foreign objects come first, then the
    // owner, and the indexes last, so Damaged means that everything else was in order and a
    // rebuild of the keys is enough.
    const QString notThisTable = QStringLiteral("el servidor no contiene la tabla %1").arg(m_def.name);
    PgParams p;
    const PgRows meta = m_db.exec(
        QStringLiteral("SELECT layout, owner FROM %1 WHERE name = %2").arg(PgSql::quoted(metaTable), p.add(m_sql->table())), p);
    if (meta.count() != 1 || meta.string(0, 0) != m_def.layout) {
        error = meta.count() != 1 ? QStringLiteral("la tabla %1 del servidor no es una tabla de este sistema").arg(m_sql->table())
                                  : notThisTable;
        return Check::NotOurs;
    }
    PgParams c;
    // Numbers above 0 leave out the server's own system columns, and dropped columns stay listed
    // in the catalog, so they are filtered too. For a name that is not found to_regclass gives
    // null, no rows come back and the table counts as not ours.
    const PgRows cols = m_db.exec(QStringLiteral("SELECT attname, format_type(atttypid, atttypmod) FROM pg_attribute "
                                                 "WHERE attrelid = to_regclass(%1::text) AND attnum > 0 AND NOT attisdropped "
                                                 "ORDER BY attnum")
                                      .arg(c.add(m_sql->name())),
                                  c);
    const auto expected = m_sql->columns();
    // The counts are compared first, which keeps the index into the expected list within range in
    // the loop.
    bool same = cols.count() == int(expected.size());
    for (int i = 0; same && i < cols.count(); ++i)
        same = cols.string(i, 0) == expected[size_t(i)].first && cols.string(i, 1) == expected[size_t(i)].second;
    if (!same) {
        error = notThisTable;
        return Check::NotOurs;
    }
    PgParams f;
    const QString regclass = f.add(m_sql->name());
    // Internal triggers are those the server makes itself for constraints, so they do not count.
    // One hit is enough to refuse the table, hence the LIMIT.
    const PgRows foreign = m_db.exec(QStringLiteral("SELECT 'trigger', tgname::text FROM pg_trigger WHERE tgrelid = to_regclass(%1::text) "
                                                    "AND NOT tgisinternal UNION ALL SELECT 'rule', rulename::text FROM pg_rewrite "
                                                    "WHERE ev_class = to_regclass(%1::text) LIMIT 1")
                                         .arg(regclass),
                                     f);
    if (foreign.count() > 0) {
        error = QStringLiteral("la tabla contiene un objeto ajeno (%1 %2)").arg(foreign.string(0, 0), PgSql::quoted(foreign.string(0, 1)));
        return Check::NotOurs;
    }
    if (meta.string(0, 1) != ownerKey) {
        error = QStringLiteral("clave de propietario no válida");
        return Check::WrongOwner;
    }
    PgParams k;
    // An index is matched by name, uniqueness, validity and number of columns. One that is not
    // unique carries the rowid as an extra column, so a key of two parts needs 3 columns, or 2 if
    // it is unique.
    const PgRows indexes = m_db.exec(QStringLiteral("SELECT c.relname::text, i.indisunique, i.indisvalid, i.indnatts FROM pg_index i "
                                                    "JOIN pg_class c ON c.oid = i.indexrelid WHERE i.indrelid = to_regclass(%1::text)")
                                         .arg(k.add(m_sql->name())),
                                     k);
    for (const KeyDef &key : m_def.keys) {
        bool found = false;
        for (int i = 0; i < indexes.count() && !found; ++i)
            found = indexes.string(i, 0) == m_sql->indexName(key) && (indexes.text(i, 1) == "t") == key.unique
                    && indexes.text(i, 2) == "t"
                    && indexes.integer(i, 3) == std::int64_t(key.parts.size() + (key.unique ? 0 : 1));
        if (!found) {
            error = QStringLiteral("falta la clave %1").arg(m_def.qualifiedKeyName(key));
            return Check::Damaged;
        }
    }
    return Check::Ok;
}

// Only the declared keys are dropped and made again, under the names the
// program gives them, all or none.
void PgStore::rebuildKeys()
{
    // begin also locks the table against other writers, so no record changes while the indexes are
    // missing.
    begin(0);
    try {
        for (const KeyDef &k : m_def.keys) {
            // IF EXISTS, because a missing index is one of the reasons for a rebuild.
            m_db.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(PgSql::quoted(m_sql->indexName(k))));
            m_db.exec(m_sql->createIndex(k));
        }
        commit(0);
    } catch (...) {
        // If commit has already rolled back before throwing, this second call finds no open
        // transaction and returns.
        rollback(0);
        throw;
    }
}

bool PgStore::writable()
{
    PgParams p;
    const QString table = p.add(m_sql->name());
    const QString meta = p.add(PgSql::quoted(metaTable));
    // The right to update the shared table counts as well, because begin raises the version there
    // before any write. The last test catches a server or session that takes no writes at all,
    // such as a standby, whatever rights the user has.
    const PgRows rows = m_db.exec(QStringLiteral("SELECT has_table_privilege(%1::text, 'INSERT') AND has_table_privilege(%1::text, 'UPDATE') "
                                                 "AND has_table_privilege(%1::text, 'DELETE') AND has_table_privilege(%2::text, 'UPDATE') "
                                                 "AND current_setting('transaction_read_only') = 'off'")
                                      .arg(table, meta),
                                  p);
    return rows.text(0, 0) == "t";
}

QString PgStore::integrityCheck()
{
    if (!isOpen())
        return QStringLiteral("closed");
    // Repeats the check made at opening, with the same owner key. It looks at the catalog and the
    // shared row, not at the records, and answers ok or the text of the first problem found.
    try {
        QString error;
        return check(m_ownerKey, error) == Check::Ok ? QStringLiteral("ok") : error;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

// ---------------------------------------------------------------- reads

void PgStore::readRow(const PgRows &rows, int at, Record &into) const
{
    // Expects the columns of recordColumns: the rowid in column 0, so field i is in column i + 1.
    // Decimals are stored as cents, so 1250 is read as 12.50, and dates as day numbers.
    into.setRowId(rows.integer(at, 0));
    for (int i = 0; i < into.fieldCount(); ++i) {
        switch (m_def.fields[size_t(i)].type) {
        case FieldType::UInt8:
        case FieldType::UInt16:
        case FieldType::UInt32: into.setStoredValue(i, rows.integer(at, i + 1)); break;
        case FieldType::Real: into.setStoredValue(i, rows.real(at, i + 1)); break;
        case FieldType::Decimal: into.setStoredValue(i, Decimal::fromCents(rows.integer(at, i + 1))); break;
        case FieldType::Date: into.setStoredValue(i, Date::fromDayNumber(std::int32_t(rows.integer(at, i + 1)))); break;
        case FieldType::Text: into.setStoredValue(i, rows.string(at, i + 1)); break;
        }
    }
}

std::vector<Record> PgStore::records(const PgRows &rows) const
{
    std::vector<Record> out;
    out.reserve(size_t(rows.count()));
    for (int i = 0; i < rows.count(); ++i) {
        out.emplace_back(m_def);
        readRow(rows, i, out.back());
    }
    return out;
}

std::optional<Record> PgStore::firstByKey(const KeyDef &key, const Record &values)
{
    // Among equal keys the rowid decides, so an ascending key gives the record stored first and a
    // descending key the one stored last.
    PgParams p;
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT 1")
                            .arg(m_sql->recordColumns(), m_sql->name(), m_sql->keyEquals(key, values, p), m_sql->keyOrder(key, false));
    std::vector<Record> found = records(m_db.exec(sql, p));
    return found.empty() ? std::nullopt : std::optional<Record>(std::move(found.front()));
}

std::optional<Record> PgStore::row(std::int64_t rowId)
{
    PgParams p;
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = %3::bigint").arg(m_sql->recordColumns(), m_sql->name(), p.add(rowId));
    // An unknown rowId gives an empty result, not an error.
    std::vector<Record> found = records(m_db.exec(sql, p));
    return found.empty() ? std::nullopt : std::optional<Record>(std::move(found.front()));
}

std::vector<Record> PgStore::page(const KeyDef &key, Direction direction, const Bound &bound, int limit, const RowFilter *filter)
{
    // Records come in reading order, nearest the bound first. With keys 1 to 9, an exclusive bound
    // at 5, Backward and a limit of 3, the result is 4, 3, 2.
    const bool reverse = direction == Direction::Backward;
    PgParams p;
    const QString where = PgSql::where({m_sql->boundCondition(key, bound, reverse, false, p), PgSql::filterCondition(filter)});
    // A negative limit becomes 0 and gives no records, since the server rejects a negative LIMIT.
    const QString sql = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT %5::bigint")
                            .arg(m_sql->recordColumns(), m_sql->name(), where, m_sql->keyOrder(key, reverse),
                                 p.add(std::int64_t(std::max(0, limit))));
    return records(m_db.exec(sql, p));
}

std::optional<Record> PgStore::keyAt(const KeyDef &key, std::int64_t offset, std::int64_t total, const RowFilter *filter)
{
    if (offset < 0)
        return std::nullopt;
    // From the nearer end: the server walks the index as far as the offset.
    const bool fromEnd = total > 0 && offset >= total / 2 && offset < total;
    // With a total of 100, offset 90 is read as offset 9 of the reversed order: 100 - 1 - 90. The
    // total must be the count under the same filter, or the mirrored offset lands on another
    // record. With a total of 0, or an offset beyond it, the read starts from the front.
    PgParams p;
    const QString sql = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT 1 OFFSET %5::bigint")
                            .arg(m_sql->keyColumns(key), m_sql->name(), PgSql::where({PgSql::filterCondition(filter)}),
                                 m_sql->keyOrder(key, fromEnd), p.add(fromEnd ? total - 1 - offset : offset));
    const PgRows rows = m_db.exec(sql, p);
    if (rows.count() == 0)
        return std::nullopt;
    // Only the rowid and the key's own fields are filled in; this is a position in the key, not a
    // whole record.
    Record at(m_def);
    at.setRowId(rows.integer(0, 0));
    int c = 1;
    // Columns follow the order of the key parts after the rowid, with the same conversions as
    // readRow.
    for (const KeyPart &part : key.parts) {
        switch (m_def.fields[size_t(part.field)].type) {
        case FieldType::Real: at.setStoredValue(part.field, rows.real(0, c)); break;
        case FieldType::Decimal: at.setStoredValue(part.field, Decimal::fromCents(rows.integer(0, c))); break;
        case FieldType::Date: at.setStoredValue(part.field, Date::fromDayNumber(std::int32_t(rows.integer(0, c)))); break;
        case FieldType::Text: at.setStoredValue(part.field, rows.string(0, c)); break;
        default: at.setStoredValue(part.field, rows.integer(0, c)); break;
        }
        ++c;
    }
    return at;
}

std::int64_t PgStore::countBefore(const KeyDef &key, const Bound &bound, std::int64_t, const RowFilter *filter)
{
    // Nothing lies before an edge. Without this return the missing condition would count the whole
    // table.
    if (bound.kind == Bound::Kind::Edge)
        return 0;
    PgParams p;
    // With keys 1, 3, 3, 7, an inclusive bound at 3 counts 1 record and an exclusive one counts 3,
    // as the equal keys then lie before it.
    const QString where = PgSql::where({m_sql->boundCondition(key, bound, false, true, p), PgSql::filterCondition(filter)});
    return m_db.exec(QStringLiteral("SELECT count(*) FROM %1%2").arg(m_sql->name(), where), p).integer(0, 0);
}

std::int64_t PgStore::countBetween(const KeyDef &key, const Bound &from, const Bound &to, const RowFilter *filter)
{
    PgParams p;
    // Counts from where a read at the first bound starts up to where a read at the second would
    // start. With keys 1, 3, 3, 7 and inclusive bounds at 3 and 7 the count is 2: the 7 is not in
    // it. An edge adds no condition on its side.
    const QString where = PgSql::where({m_sql->boundCondition(key, from, false, false, p),
                                        m_sql->boundCondition(key, to, false, true, p), PgSql::filterCondition(filter)});
    return m_db.exec(QStringLiteral("SELECT count(*) FROM %1%2").arg(m_sql->name(), where), p).integer(0, 0);
}

void PgStore::readRange(const KeyDef &key, const FieldValue &low, const FieldValue &high, const std::vector<int> &fields,
                        const std::function<bool(const FieldRow &)> &visit)
{
    if (key.parts.empty() || fields.empty())
        throw std::logic_error("a range is read over a key's first field, for at least one field");
    // Column n of the visited row is the field at fields[n], in the caller's order and without a
    // rowid.
    QStringList columns;
    for (int f : fields)
        columns << PgSql::quoted(m_def.fields[size_t(f)].name);
    const int first = key.parts.front().field;
    PgParams p;
    const QString from = m_sql->valueTerm(first, low, p);
    const QString to = m_sql->valueTerm(first, high, p);
    // BETWEEN takes in both ends, and the range covers the key's first field alone; the other
    // parts only order the rows. Text bounds are folded like the field.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 BETWEEN %4 AND %5 ORDER BY %6")
                            .arg(columns.join(QStringLiteral(", ")), m_sql->name(), m_sql->keyTerm(first), from, to,
                                 m_sql->keyOrder(key, false));
    // Rows are handed over as they are streamed, so a long range need not be held as records. The
    // visitor's answer goes back to the stream.
    m_db.stream(sql, p, [&](const PgRows &rows) { return visit(ResultRow(rows)); });
}

// ---------------------------------------------------------------- writes

void PgStore::begin(int level)
{
    // Levels above 0 become savepoints t1, t2 and so on. They take no new lock and leave the
    // version alone, as level 0 has done both.
    if (level > 0) {
        m_db.exec(QStringLiteral("SAVEPOINT t%1").arg(level));
        return;
    }
    m_db.exec(QStringLiteral("BEGIN"));
    m_db.setTransaction(true);
    try {
        PgParams wait;
        // The last argument true limits the setting to this transaction, so it need not be reset.
        // set_config is used because SET takes no bound parameter.
        m_db.exec(QStringLiteral("SELECT set_config('lock_timeout', %1::text, true)").arg(wait.add(QStringLiteral("%1ms").arg(lockWaitMs.load()))),
                  wait);
        // This mode conflicts with itself and with the lock that writes take, so one station
        // writes to the table at a time, while plain reads go on.
        m_db.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(m_sql->name()));
        PgParams p;
        // Part of the same transaction: others see the new version together with the changes, and
        // a rollback takes it back. It rises once for each outer transaction, even one that
        // changes no record.
        m_db.exec(QStringLiteral("UPDATE %1 SET version = version + 1 WHERE name = %2").arg(PgSql::quoted(metaTable), p.add(m_sql->table())), p);
    } catch (...) {
        // A lock that is not granted in time ends here too, and the transaction must not stay open
        // after begin has failed.
        rollback(0);
        throw;
    }
}

void PgStore::commit(int level)
{
    // Releasing a savepoint keeps its changes within the outer transaction; they become lasting at
    // level 0.
    if (level > 0) {
        m_db.exec(QStringLiteral("RELEASE t%1").arg(level));
        return;
    }
    // A COMMIT of a failed transaction answers as a rollback, without an error.
    if (m_db.transactionFailed()) {
        // Rolled back and thrown as an error here, so the caller does not take the lost changes
        // for saved.
        rollback(0);
        throw PgError(QStringLiteral("La transacción falló y fue deshecha"), QStringLiteral("25P02"));
    }
    m_db.exec(QStringLiteral("COMMIT"));
    m_db.setTransaction(false);
}

void PgStore::rollback(int level)
{
    if (level > 0) {
        // ROLLBACK TO undoes the changes but keeps the savepoint, so RELEASE has to remove it as
        // well.
        m_db.exec(QStringLiteral("ROLLBACK TO t%1").arg(level));
        m_db.exec(QStringLiteral("RELEASE t%1").arg(level));
        return;
    }
    // Cleared before anything that can throw, so a failing ROLLBACK does not leave the connection
    // marked as in a transaction.
    m_db.setTransaction(false);
    if (!m_db.inTransaction())
        return;   // lost with the connection: the server rolled it back
    m_db.exec(QStringLiteral("ROLLBACK"));
}

bool PgStore::keyTaken(const KeyDef &key, const Record &rec)
{
    PgParams p;
    const QString equal = m_sql->keyEquals(key, rec, p);
    // The record's own row is left out, so saving it with its key unchanged is no clash. Keys are
    // compared folded: Ab and AB are the same key.
    const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 AND rowid <> %3::bigint LIMIT 1").arg(m_sql->name(), equal, p.add(rec.rowId()));
    return m_db.exec(sql, p).count() > 0;
}

std::int64_t PgStore::lastNumber(const KeyDef &key)
{
    // The highest value of the key's first field, or 0 for an empty table. The number is not
    // reserved: between this read and the insert, the lock from begin is what keeps another
    // station from taking it.
    const QString field = PgSql::quoted(m_def.fields[size_t(key.parts.front().field)].name);
    const PgRows rows = m_db.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1 DESC LIMIT 1").arg(field, m_sql->name()));
    return rows.count() > 0 ? rows.integer(0, 0) : 0;
}

// Always throws, which insert relies on, as it returns nothing after its handler. State 23505 is a
// unique violation and names the index, which is matched to its key for a readable message; state
// and constraint are kept for the caller.
void PgStore::rethrowNamed(const PgError &e) const
{
    if (e.state() == QLatin1String("23505"))
        for (const KeyDef &k : m_def.keys)
            if (m_sql->indexName(k) == e.constraint())
                throw PgError(QStringLiteral("Ya existe un registro con la clave %1").arg(m_def.qualifiedKeyName(k)), e.state(), e.constraint());
    throw e;
}

std::int64_t PgStore::insert(const Record &rec)
{
    PgParams p;
    QStringList cols;
    QStringList values;
    // Fields go in as they are, without folding, and the rowid is left to the server, which hands
    // it back through RETURNING.
    for (int i = 0; i < rec.fieldCount(); ++i) {
        cols << PgSql::quoted(m_def.fields[size_t(i)].name);
        const FieldType type = m_def.fields[size_t(i)].type;
        values << p.add(rec.value(i))
                      + (type == FieldType::Text ? QStringLiteral("::text")
                                                 : type == FieldType::Real ? QStringLiteral("::double precision") : QStringLiteral("::bigint"));
    }
    try {
        return m_db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING rowid")
                             .arg(m_sql->name(), cols.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
                         p)
            .integer(0, 0);
    } catch (const PgError &e) {
        rethrowNamed(e);
    }
}

void PgStore::update(const Record &rec)
{
    PgParams p;
    // Every field is written, changed or not, and the record is found by its rowid alone. If that
    // row is gone the statement changes nothing and raises no error.
    QStringList sets;
    for (int i = 0; i < rec.fieldCount(); ++i) {
        const FieldType type = m_def.fields[size_t(i)].type;
        sets << PgSql::quoted(m_def.fields[size_t(i)].name) + QStringLiteral(" = ") + p.add(rec.value(i))
                    + (type == FieldType::Text ? QStringLiteral("::text")
                                               : type == FieldType::Real ? QStringLiteral("::double precision") : QStringLiteral("::bigint"));
    }
    try {
        m_db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = %3::bigint").arg(m_sql->name(), sets.join(QStringLiteral(", ")), p.add(rec.rowId())), p);
    } catch (const PgError &e) {
        rethrowNamed(e);
    }
}

void PgStore::erase(std::int64_t rowId)
{
    PgParams p;
    // Deleting a rowid that is no longer there is not an error either.
    m_db.exec(QStringLiteral("DELETE FROM %1 WHERE rowid = %2::bigint").arg(m_sql->name(), p.add(rowId)), p);
}

std::int64_t PgStore::changeMark()
{
    // A closed store and a table without a row in the shared table both answer 0. Otherwise the
    // number grows with each committed outer transaction of any station, so an equal value means
    // none was committed since the last look.
    if (!isOpen())
        return 0;
    PgParams p;
    const PgRows rows = m_db.exec(QStringLiteral("SELECT version FROM %1 WHERE name = %2").arg(PgSql::quoted(metaTable), p.add(m_sql->table())), p);
    return rows.count() > 0 ? rows.integer(0, 0) : 0;
}

} // namespace dvk
