#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace dvk {

// The one rule for the modes of what this installation writes: files 0600
// and folders 0700, to the owner only; where the installation gave its
// working folder to the owner's group (0770), 0660 and 0770.
namespace fileModes {

struct Modes {
    mode_t file;
    mode_t folder;
};

Modes owner(bool group);
// The modes of a folder's installation: its group has the folder whole, or not.
Modes of(const QString &folder);

// What this process writes takes the modes of its working folder; until
// it is told one, the owner's alone.
void setInstallation(const QString &workingFolder);
Modes installation();

// A new file made exclusively (O_CREAT | O_EXCL and `flags`) with `mode`
// whatever the process's umask, before a byte is written. A disk that
// keeps no modes (a vfat USB stick) takes the file as it can. -1 and errno
// on a failure.
int createFile(const QByteArray &name, int flags, mode_t mode);
// The folder and every missing folder above it, each made with `mode`.
bool makeFolders(const QString &folder, mode_t mode);

} // namespace fileModes
} // namespace dvk
