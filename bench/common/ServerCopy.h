#pragma once

// The generated table files copied onto a PostgreSQL server, for the
// benchmarks that measure the server engine on the same records.
#include "TableDef.h"

#include <QString>

#include <cstdint>

namespace bench {

// The table of `file` on `server` (a connection URI), laid out by the table
// layer and filled with the file's records in their stored order, unless it
// holds `count` records already; its location ("URI#REC-1000000.DVK").
QString serverCopy(const QString &file, const dvk::TableDef &def, std::int64_t count, const QString &server);

} // namespace bench
