#include "StoreSnapshot.h"

#include "sqlite/SqliteSnapshot.h"

namespace dvk {

// One engine today: a working folder of table files.
std::unique_ptr<StoreSnapshot> storeSnapshotAt(const QString &workingFolder)
{
    return std::make_unique<SqliteSnapshot>(workingFolder);
}

} // namespace dvk
