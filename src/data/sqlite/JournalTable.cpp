/*
 * Holds the SQL of the journal table in a table file and turns a JournalEntry into a row and back.
 * keep() lays out the table and its index when the table is missing; insertEntry() and bindEntry()
 * write an entry, and entryAt() reads one. These rely on the one column order given in `columns`.
 */
#include "JournalTable.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace dvk::journalTable {

QString createTable()
{
    return QStringLiteral("CREATE TABLE dvk_diario (numero INTEGER PRIMARY KEY, fecha TEXT NOT NULL, "
                          "estacion TEXT NOT NULL, usuario TEXT NOT NULL, procedimiento TEXT NOT NULL, "
                          "tabla TEXT NOT NULL, clave TEXT NOT NULL, accion TEXT NOT NULL, cambios TEXT NOT NULL, "
                          "anterior TEXT NOT NULL, hash TEXT NOT NULL)");
}

// A record's history is read by its key.
QString createIndex()
{
    return QStringLiteral("CREATE INDEX dvk_diario_clave ON dvk_diario (clave, numero)");
}

bool exists(SQLite::Database &db)
{
    SQLite::Statement st(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
    st.bind(1, name.toStdString());
    return st.executeStep() && st.getColumn(0).getInt() > 0;
}

void keep(SQLite::Database &db)
{
    // Only the table is looked for; an index lost on its own is made again by rebuildIndex().
    if (exists(db))
        return;
    db.exec(createTable().toStdString());
    db.exec(createIndex().toStdString());
}

void rebuildIndex(SQLite::Database &db)
{
    if (!exists(db))
        return;
    db.exec(("DROP INDEX IF EXISTS " + keyIndex).toStdString());
    db.exec(createIndex().toStdString());
}

QString insertEntry()
{
    // One question mark for each of the eleven names in `columns`; a new column must also be added
    // to createTable(), bindEntry() and entryAt().
    return QStringLiteral("INSERT INTO dvk_diario (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(columns);
}

void bindEntry(SQLite::Statement &st, const JournalEntry &e)
{
    // Parameters count from 1 while entryAt() counts columns from 0, so the hash is parameter 11
    // here and column 10 there.
    st.bind(1, static_cast<std::int64_t>(e.number));
    int n = 2;
    for (const QString *text : {&e.when, &e.station, &e.user, &e.procedure, &e.table, &e.recordKey, &e.action,
                                &e.changes, &e.previousHash, &e.hash})
        st.bind(n++, text->toStdString());
}

JournalEntry entryAt(SQLite::Statement &st)
{
    const auto text = [&st](int c) { return QString::fromUtf8(st.getColumn(c).getText()); };
    JournalEntry e;
    e.number = st.getColumn(0).getInt64();
    e.when = text(1);
    e.station = text(2);
    e.user = text(3);
    e.procedure = text(4);
    e.table = text(5);
    e.recordKey = text(6);
    e.action = text(7);
    e.changes = text(8);
    e.previousHash = text(9);
    e.hash = text(10);
    return e;
}

} // namespace dvk::journalTable
