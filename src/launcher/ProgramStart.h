#pragma once

#include <QString>

namespace dvk::programStart {

// The program beside the launcher once installed (PREFIX/lib/dorvika-sellado),
// else the one of the build tree.
QString program();

// Replaces this process with the program, running in the folder. Returns
// only on failure, with what went wrong in Spanish.
QString execIn(const QString &folder);

} // namespace dvk::programStart
