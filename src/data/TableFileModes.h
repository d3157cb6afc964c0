#pragma once

#include <QString>
#include <QStringList>

namespace dvk {

// The working folder keeps the registry's data to its owner: the folder and
// its sub-folders 0700, the setting and table files and the program's outputs
// 0600; where the installation gave the folder to the owner's group (0770),
// the group too (see FileModes).
namespace tableFileModes {

// The folders and files of the working folder open wider than that: the
// tables and settings, and what the program writes there.
QStringList tooOpen(const QString &workingFolder);

// The folders of the working folder where the program leaves its outputs.
const QStringList &outputFolders();

} // namespace tableFileModes
} // namespace dvk
