#pragma once

#include "Version.h"

#include <QDir>
#include <QString>

namespace dvk {

class ProgramState;

// What the program does before its frame opens, apart from the windows:
// the version, the owner key, the settings table's name and the one-shot
// programs of the installation, all in the given (current) folder; then
// what killed runs left there is cleared away.
namespace startup {

inline const QString versionText = QStringLiteral(DVK_VERSION_TEXT);

// `server`: the server's part of the tables' locations, empty for table files.
void prepare(ProgramState &state, const QDir &folder, const QString &server = {});

} // namespace startup
} // namespace dvk
