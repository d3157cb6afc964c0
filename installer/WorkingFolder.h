#pragma once

#include <QString>

namespace dvk {

// The clerk's working folder as the menu entry starts the program in it:
// ~/DorvikaSellado, unless a line "carpeta=FOLDER" of the user's
// ~/.config/dorvika-sellado.conf names another (a leading "~/" and a relative
// path both start at the home folder).
namespace workingFolder {

enum class State {
    Missing,     // nothing there yet: the installer may lay it out
    Installed,   // a working folder: the program starts in it
    Foreign,     // something else stands there, left as it is
};

QString settingFile();
QString chosen();
State state(const QString &folder);

} // namespace workingFolder
} // namespace dvk
