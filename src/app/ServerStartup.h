#pragma once

#include "StandardMessage.h"

#include <QString>
#include <optional>

namespace dvk {

// A working folder whose tables live on a server starts only on a server
// that answers, takes the folder's user and password, and holds this
// installation's tables under its owner key: otherwise the message that
// ends the start, before any table opens. A folder of table files has
// nothing to check.
namespace serverStartup {

// The server's part of the tables' locations (its password remembered for
// the process), or empty for a folder of table files; `problem` set when
// the program may not start.
QString check(const QString &workingFolder, const QString &ownerKey, std::optional<StandardMessage> &problem);

} // namespace serverStartup
} // namespace dvk
