#include "TableStore.h"

#include "sqlite/SqliteStore.h"

namespace dvk {

// One engine today: every location is a table file.
std::unique_ptr<TableStore> tableStoreAt(const TableDef &def, const QString &)
{
    return std::make_unique<SqliteStore>(def);
}

void setStoreLockWait(int milliseconds)
{
    SqliteStore::setLockWait(milliseconds);
}

} // namespace dvk
