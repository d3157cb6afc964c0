/*
 * Copies whole tables with their journals to the server in a single transaction, begun by the
 * constructor and kept only by commit(). startTable() chooses the table and must come before
 * add(), addJournal(), totals() and journalHead(), which work on the current one. Records and
 * entries gather in memory and go out in batches. Starting another table or committing finishes
 * the current one, and destruction without commit() rolls everything back.
 */
#include "PgLoad.h"

#include "PgLocation.h"
#include "PgStore.h"

#include <QStringList>

namespace dvk {

PgLoad::PgLoad(const QString &server) : m_server(server)
{
    m_db.connect(server);
    m_db.exec(QStringLiteral("BEGIN"));
    // A connection lost midway ends the load: what followed would be stored on its own.
    m_db.setTransaction(true);
}

PgLoad::~PgLoad()
{
    if (m_done || !m_db.isOpen())
        return;
    // An exception must not leave a destructor, so a failed ROLLBACK ends here.
    try {
        m_db.exec(QStringLiteral("ROLLBACK"));
    } catch (const std::exception &) {
        // Lost with the connection: the server rolled it back.
    }
}

// totals() gives its sums in this order, the order of the fields in the definition.
std::vector<int> PgLoad::amountFields(const TableDef &def)
{
    std::vector<int> amounts;
    for (size_t i = 0; i < def.fields.size(); ++i)
        if (def.fields[i].type == FieldType::Decimal)
            amounts.push_back(int(i));
    return amounts;
}

void PgLoad::startTable(const TableDef &def, const QString &file)
{
    // Comes first, because the records still pending belong to the old m_def and m_sql, which are
    // replaced below.
    finishTable();
    QString error;
    const std::optional<PgLocation> at = PgLocation::parse(m_server + QLatin1Char('#') + file, error);
    if (!at)
        throw PgError(error, QStringLiteral("22023"));
    // Only the address is kept: the definition must live until this table is finished.
    m_def = &def;
    m_sql.emplace(def, at->table);
    // Other stations can still read the table, but not write to it until the transaction ends.
    m_db.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(m_sql->name()));
}

void PgLoad::add(const Record &rec)
{
    m_pending.push_back(rec);
    if (m_pending.size() == batch)
        flush();
}

// Many records a statement: one round trip to the server for each is most of a copy's time.
void PgLoad::flush()
{
    if (m_pending.empty())
        return;
    // The rowid and the fields. This count times `batch` is the number of parameters in a full
    // statement, which PostgreSQL's protocol limits to 65535.
    const size_t columns = m_def->fields.size() + 1;
    PgParams p;
    QStringList rows;
    for (const Record &rec : m_pending) {
        QStringList values{p.add(rec.rowId())};
        for (size_t i = 1; i < columns; ++i)
            values << p.add(rec.value(int(i - 1)));
        rows << QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    // OVERRIDING SYSTEM VALUE lets the copied rowids stand where the server would number the rows
    // itself. Full batches of a table share one text, so exec() prepares it once.
    m_db.exec(QStringLiteral("INSERT INTO %1 (%2) OVERRIDING SYSTEM VALUE VALUES %3")
                  .arg(m_sql->name(), m_sql->recordColumns(), rows.join(QStringLiteral(", "))),
              p);
    m_pending.clear();
}

void PgLoad::addJournal(const JournalEntry &entry)
{
    m_pendingJournal.push_back(entry);
    if (m_pendingJournal.size() == batch)
        flushJournal();
}

void PgLoad::flushJournal()
{
    if (m_pendingJournal.empty())
        return;
    PgParams p;
    // Bound once, and its "$1" is repeated in every row.
    const QString store = p.add(m_sql->table());
    QStringList rows;
    for (const JournalEntry &e : m_pendingJournal) {
        QStringList values{store + QStringLiteral("::text"), p.add(e.number) + QStringLiteral("::bigint")};
        for (const QString *text : {&e.when, &e.station, &e.user, &e.procedure, &e.table, &e.recordKey, &e.action,
                                    &e.changes, &e.previousHash, &e.hash})
            values << p.add(*text) + QStringLiteral("::text");
        rows << QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    m_db.exec(QStringLiteral("INSERT INTO dvk_diario (almacen, %1) VALUES %2")
                  .arg(PgStore::journalColumns(), rows.join(QStringLiteral(", "))),
              p);
    m_pendingJournal.clear();
}

JournalHead PgLoad::journalHead()
{
    // Entries still in memory would be missing from the count and the hash.
    flushJournal();
    PgParams p;
    const PgRows rows = m_db.exec(
        QStringLiteral("SELECT count(*), coalesce(max(numero), 0), "
                       "coalesce((SELECT hash FROM dvk_diario WHERE almacen = %1::text ORDER BY numero DESC LIMIT 1), '') "
                       "FROM dvk_diario WHERE almacen = %1::text")
            .arg(p.add(m_sql->table())),
        p);
    // A chain numbered 1..n with nothing missing: its count is its last number.
    if (rows.integer(0, 0) != rows.integer(0, 1))
        return {-1, {}};
    // An empty journal gives 0 and an empty hash. Entries 1, 2 and 4 count three against a last
    // number of 4, and have already been answered with -1.
    return {rows.integer(0, 0), rows.string(0, 2)};
}

// Counts and sums all the table holds, including rows from before the load. The sums are in cents,
// as PgParams::add() sends amounts.
PgLoad::Totals PgLoad::totals()
{
    flush();
    QStringList terms{QStringLiteral("count(*)")};
    const std::vector<int> amounts = amountFields(*m_def);
    for (int f : amounts)
        terms << QStringLiteral("coalesce(sum(%1), 0)").arg(PgSql::quoted(m_def->fields[size_t(f)].name));
    const PgRows rows = m_db.exec(QStringLiteral("SELECT %1 FROM %2").arg(terms.join(QStringLiteral(", ")), m_sql->name()));
    Totals t;
    t.records = rows.integer(0, 0);
    // Column 0 is the count, so the sums begin at 1.
    for (size_t i = 0; i < amounts.size(); ++i)
        t.sums.push_back(rows.integer(0, int(i + 1)));
    return t;
}

// The next number the server gives past the copied ones, and the change
// mark moved so every station reads the table again.
void PgLoad::finishTable()
{
    // Nothing to do before the first table, or once the current one is finished.
    if (!m_sql)
        return;
    flush();
    flushJournal();
    PgParams s;
    // After rowids 1, 2 and 7 the server gives 8 next. HAVING leaves an empty table without a row,
    // so setval is not called with a null maximum.
    m_db.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence(%1::text, 'rowid'), max(rowid)) FROM %2 HAVING count(*) > 0")
                  .arg(s.add(m_sql->name()), m_sql->name()),
              s);
    PgParams p;
    m_db.exec(QStringLiteral("UPDATE dvk_tables SET version = version + 1 WHERE name = %1").arg(p.add(m_sql->table())), p);
    m_sql.reset();
}

void PgLoad::commit()
{
    finishTable();
    m_db.exec(QStringLiteral("COMMIT"));
    m_db.setTransaction(false);
    // Set only after COMMIT went through; if it throws, the destructor still tries to roll back.
    m_done = true;
}

} // namespace dvk
