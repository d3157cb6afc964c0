/*
 * Writes and reads the journal that the tables share in dvk_diario, where almacen holds the name
 * of the table whose store wrote the entry. appendJournal() adds one entry, journalHead() gives
 * the last number and hash, and readJournal() walks the entries in pieces. Each of these binds the
 * store's own table name, so it touches no other store's chain. The order of `columns` ties the
 * statements to journalEntry().
 */
#include "PgStore.h"

#include <QStringList>

#include <optional>

namespace dvk {

namespace {

// journalEntry() reads these by position, 0 to 10, and appendJournal() and PgLoad::flushJournal()
// bind their values in the same order, so a change here must be made in all three. almacen is left
// out because the inserts put it in front.
const QString columns = QStringLiteral(
    "numero, fecha, estacion, usuario, procedimiento, tabla, clave, accion, cambios, anterior, hash");

} // namespace

QString PgStore::journalColumns()
{
    return columns;
}

JournalEntry PgStore::journalEntry(const PgRows &rows, int r)
{
    JournalEntry e;
    e.number = rows.integer(r, 0);
    e.when = rows.string(r, 1);
    e.station = rows.string(r, 2);
    e.user = rows.string(r, 3);
    e.procedure = rows.string(r, 4);
    e.table = rows.string(r, 5);
    e.recordKey = rows.string(r, 6);
    e.action = rows.string(r, 7);
    e.changes = rows.string(r, 8);
    e.previousHash = rows.string(r, 9);
    e.hash = rows.string(r, 10);
    return e;
}

// The "C" collation compares text byte by byte, which the date limits of readJournal() count on.
// The primary key refuses a number used twice within one store.
QString PgStore::journalLayout()
{
    return QStringLiteral(
        "CREATE TABLE dvk_diario (almacen text COLLATE \"C\" NOT NULL, numero bigint NOT NULL, "
        "fecha text COLLATE \"C\" NOT NULL, estacion text COLLATE \"C\" NOT NULL, usuario text COLLATE \"C\" NOT NULL, "
        "procedimiento text COLLATE \"C\" NOT NULL, tabla text COLLATE \"C\" NOT NULL, clave text COLLATE \"C\" NOT NULL, "
        "accion text COLLATE \"C\" NOT NULL, cambios text COLLATE \"C\" NOT NULL, anterior text COLLATE \"C\" NOT NULL, "
        "hash text COLLATE \"C\" NOT NULL, PRIMARY KEY (almacen, numero))");
}

void PgStore::appendJournal(const JournalEntry &e)
{
    PgParams p;
    const QString store = p.add(m_sql->table());
    QStringList values{store, p.add(e.number) + QStringLiteral("::bigint")};
    for (const QString *text : {&e.when, &e.station, &e.user, &e.procedure, &e.table, &e.recordKey, &e.action,
                                &e.changes, &e.previousHash, &e.hash})
        values << p.add(*text) + QStringLiteral("::text");
    m_db.exec(QStringLiteral("INSERT INTO dvk_diario (almacen, %1) VALUES (%2)").arg(columns, values.join(QStringLiteral(", "))), p);
}

// A closed store and an empty journal both give the default head.
JournalHead PgStore::journalHead()
{
    if (!isOpen())
        return {};
    PgParams p;
    const PgRows rows = m_db.exec(
        QStringLiteral("SELECT numero, hash FROM dvk_diario WHERE almacen = %1::text ORDER BY numero DESC LIMIT 1")
            .arg(p.add(m_sql->table())),
        p);
    if (rows.count() == 0)
        return {};
    return {rows.integer(0, 0), rows.string(0, 1)};
}

void PgStore::readJournal(const JournalFilter &filter, const std::function<bool(const JournalEntry &)> &visit)
{
    if (!isOpen())
        return;
    PgParams p;
    QStringList where{QStringLiteral("almacen = %1::text").arg(p.add(m_sql->table()))};
    // An empty filter value sets no condition, so it cannot ask for entries whose column is empty.
    const auto equal = [&](const char *column, const QString &value) {
        if (!value.isEmpty())
            where << QStringLiteral("%1 = %2::text").arg(QLatin1String(column), p.add(value));
    };
    equal("tabla", filter.table);
    equal("clave", filter.recordKey);
    equal("estacion", filter.station);
    // The entry's own local date is the first ten characters of its time.
    if (filter.from.isValid())
        where << QStringLiteral("substr(fecha, 1, 10) >= %1::text").arg(p.add(filter.from.toString(Qt::ISODate)));
    // Both limits include their day. ISO dates sort as text the way they do in time.
    if (filter.to.isValid())
        where << QStringLiteral("substr(fecha, 1, 10) <= %1::text").arg(p.add(filter.to.toString(Qt::ISODate)));
    // In pieces of a bounded size, each read whole before it is handed on:
    // a visitor may read the journal again meanwhile, on the same connection.
    constexpr int piece = 1000;
    const bool ascending = filter.oldestFirst;
    // The number of the last entry visited; the next piece begins beyond it.
    std::optional<std::int64_t> after;
    for (;;) {
        // Copied each turn so the fixed values keep their numbers. With only the store and a table
        // bound, the position is "$3" in every later piece; added to p itself, it would pile up.
        PgParams q = p;
        QStringList conditions = where;
        if (after)
            conditions << QStringLiteral("numero %1 %2::bigint").arg(ascending ? QStringLiteral(">") : QStringLiteral("<"), q.add(*after));
        const PgRows rows = m_db.exec(QStringLiteral("SELECT %1 FROM dvk_diario WHERE %2 ORDER BY numero %3 LIMIT %4")
                                          .arg(columns, conditions.join(QStringLiteral(" AND ")),
                                               ascending ? QStringLiteral("ASC") : QStringLiteral("DESC"))
                                          .arg(piece),
                                      q);
        for (int r = 0; r < rows.count(); ++r) {
            const JournalEntry e = journalEntry(rows, r);
            after = e.number;
            if (!visit(e))
                return;
        }
        // A short piece is the last: 2500 entries come as 1000, 1000 and 500. With exactly 2000, a
        // third, empty piece ends the loop.
        if (rows.count() < piece)
            return;
    }
}

} // namespace dvk
