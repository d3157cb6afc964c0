#pragma once

#include "Journal.h"

#include <QString>

namespace SQLite {
class Database;
class Statement;
}

namespace dvk {

// The journal's table in a table file, beside dvk_meta and the records: a
// file laid out before it was kept gains it on its first writable opening.
namespace journalTable {

inline const QString name = QStringLiteral("dvk_diario");
inline const QString keyIndex = QStringLiteral("dvk_diario_clave");
QString createTable();
QString createIndex();

bool exists(SQLite::Database &db);
// Lays it out when missing; inside the caller's write transaction when there is one.
void keep(SQLite::Database &db);
// Drops and makes again its index, when the table is there.
void rebuildIndex(SQLite::Database &db);

// Its columns, in the order an entry is bound and read.
inline const QString columns =
    QStringLiteral("numero, fecha, estacion, usuario, procedimiento, tabla, clave, accion, cambios, anterior, hash");
// INSERT of one entry, its values bound by bindEntry.
QString insertEntry();
void bindEntry(SQLite::Statement &st, const JournalEntry &entry);
// The entry of the statement's current row, its columns selected as `columns`.
JournalEntry entryAt(SQLite::Statement &st);

} // namespace journalTable
} // namespace dvk
