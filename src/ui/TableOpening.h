#pragma once

#include "Session.h"

#include <initializer_list>
#include <vector>

namespace dvk {

// Opens the tables a window needs on its session and tells the clerk what
// the store had to say; a fatal message ends the program. False when a table
// could not be opened.
bool openTables(Session &session, std::initializer_list<TableId> tables);
// Tells the clerk what opening one table had to say; false after a fatal message.
bool tellOpening(const OpenOutcome &outcome);
bool openTables(Session &session, const std::vector<TableId> &tables);

} // namespace dvk
