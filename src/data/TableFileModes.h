#pragma once

#include <QString>
#include <QStringList>

namespace dvk {

// The working folder keeps the registry's data to its owner: the folder and
// its sub-folders 0700, the setting and table files 0600; where the
// installation gave the folder to the owner's group (0770), the group too.
namespace tableFileModes {

// The folders and files of the working folder open wider than that.
QStringList tooOpen(const QString &workingFolder);

} // namespace tableFileModes
} // namespace dvk
