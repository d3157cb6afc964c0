#pragma once

#include "TableDef.h"

#include <QString>

namespace SQLite {
class Database;
}

namespace dvk {

// The layout a table file must have: laying it out in a new file, checking
// an existing one against the declaration, rebuilding its keys.
class TableLayout {
public:
    explicit TableLayout(const TableDef &def) : m_def(def) {}

    enum class Check { Ok, Damaged, WrongOwner, NotOurs };

    // Gives a file without tables its layout; false when it had one already.
    bool createIfEmpty(SQLite::Database &db, const QString &ownerKey) const;
    Check check(SQLite::Database &db, const QString &ownerKey, QString &errorText) const;
    bool rebuildKeys(SQLite::Database &db, QString &errorText) const;

private:
    const TableDef &m_def;
};

} // namespace dvk
