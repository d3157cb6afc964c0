/*
 * Picks the engine behind a folder's snapshot by whether a server is named.
 */
#include "StoreSnapshot.h"

#include "postgres/PgLocation.h"
#include "postgres/PgSnapshot.h"
#include "sqlite/SqliteSnapshot.h"

namespace dvk {

std::unique_ptr<StoreSnapshot> storeSnapshotAt(const QString &workingFolder, const QString &server)
{
    if (!server.isEmpty())
        return std::make_unique<PgSnapshot>(workingFolder, server);
    return std::make_unique<SqliteSnapshot>(workingFolder);
}

QString storeServerOf(const QString &location)
{
    // Takes what stands before the first "#", the separator that serverSetting::location puts in.
    return PgLocation::isPg(location) ? location.section(QLatin1Char('#'), 0, 0) : QString();
}

} // namespace dvk
