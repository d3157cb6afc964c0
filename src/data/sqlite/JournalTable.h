#pragma once

#include <QString>

namespace SQLite {
class Database;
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

} // namespace journalTable
} // namespace dvk
