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

    // Every file keeps a random identifier of its own in dvk_meta, and a
    // count of its writes beside it that every write transaction raises: so
    // each transaction in a -wal carries dvk_meta's page, and with it the
    // identifier of the file the -wal was written for.
    static QString fileId(SQLite::Database &db);   // empty when the file has none
    // Adds both to a file laid out before they were kept; a write only then.
    static void keepFileId(SQLite::Database &db);
    static const char *const countWrite;           // the statement each write transaction runs first
    static const char *const fileIdName;           // their names in dvk_meta
    static const char *const writesName;

private:
    const TableDef &m_def;
};

} // namespace dvk
