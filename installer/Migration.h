#pragma once

#include "ServerSetting.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace dvk {

// What a migration copied, table by table, as both sides counted it.
struct MigratedTable {
    QString file;                       // "AUTOS/SELLADOS/REC2026.DVK"
    std::int64_t records = 0;
    std::vector<std::int64_t> sums;     // cents of each amount field, in field order
    QStringList amountFields;
};

struct MigrationOutcome {
    QString error;                      // empty when the folder is now a server installation
    std::vector<MigratedTable> tables;
    bool done() const { return error.isEmpty(); }
};

// Copies every table file of an installed working folder into the server's
// database in one transaction and checks there, in that transaction, each
// table's records and the sum of each amount field against what the file
// gave; only when all of them agree is it committed and the folder given its
// server setting. The table files are read, never written; a server that
// already holds data, or tables of something else or of another
// installation, is refused untouched. No copy of the program may be open in
// the folder meanwhile.
MigrationOutcome migrate(const QString &workingFolder, const serverSetting::Server &server);

} // namespace dvk
