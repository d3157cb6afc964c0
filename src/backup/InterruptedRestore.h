#pragma once

#include "RestoreJournal.h"

namespace dvk {

// How a restore that a crash or a power loss cut short was settled at start.
struct Settlement {
    enum class Kind { Nothing, Completed, Undone, Failed };
    Kind kind = Kind::Nothing;
    QString text;   // what the clerk is told, in Spanish
};

// Run at start while the working folder is this process's alone, before
// any table opens: a restore whose every archive file is in its place is
// finished, any other is undone, so the tables are all the old ones or all
// the archive's. Run again after a crash midway, it settles the rest.
Settlement settleInterruptedRestore(const QString &workingFolder, const RestoreJournal::BeforeStep &beforeStep = {});

} // namespace dvk
