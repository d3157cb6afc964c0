#include "TableStore.h"

#include "TableFile.h"

namespace dvk {

// One engine today: every location is a table file.
std::unique_ptr<TableStore> tableStoreAt(const TableDef &def, const QString &)
{
    return std::make_unique<TableFile>(def);
}

void setStoreLockWait(int milliseconds)
{
    TableFile::setLockWait(milliseconds);
}

} // namespace dvk
