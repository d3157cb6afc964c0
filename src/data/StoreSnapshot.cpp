#include "StoreSnapshot.h"

#include "postgres/PgSnapshot.h"
#include "sqlite/SqliteSnapshot.h"

namespace dvk {

std::unique_ptr<StoreSnapshot> storeSnapshotAt(const QString &workingFolder, const QString &server)
{
    if (!server.isEmpty())
        return std::make_unique<PgSnapshot>(workingFolder, server);
    return std::make_unique<SqliteSnapshot>(workingFolder);
}

} // namespace dvk
