#include "TableStore.h"

#include "postgres/PgLocation.h"
#include "postgres/PgStore.h"
#include "sqlite/SqliteStore.h"

namespace dvk {

// A server's location names its engine; every other location is a table file.
std::unique_ptr<TableStore> tableStoreAt(const TableDef &def, const QString &location)
{
    if (PgLocation::isPg(location))
        return std::make_unique<PgStore>(def);
    return std::make_unique<SqliteStore>(def);
}

void setStoreLockWait(int milliseconds)
{
    SqliteStore::setLockWait(milliseconds);
    PgStore::setLockWait(milliseconds);
}

} // namespace dvk
