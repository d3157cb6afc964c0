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

} // namespace dvk::journalTable
