/*
 * Decides the permission bits for what a process writes from the bits of its working folder, and
 * creates files and folders with a given mode. The chosen pair sits behind a mutex and stays
 * owner-only until a working folder is given; the creating functions take their mode from the
 * caller and do not consult it.
 */
#include "FileModes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace dvk::fileModes {

namespace {
std::mutex installationMutex;
Modes current = owner(false);
} // namespace

Modes owner(bool group)
{
    return group ? Modes{0660, 0770} : Modes{0600, 0700};
}

Modes of(const QString &folder)
{
    struct stat st {};
    // The group needs all three bits: 0770 gives the shared modes, while 0750 or a failed stat
    // gives the owner's alone.
    const bool group = ::stat(QFile::encodeName(folder).constData(), &st) == 0 && (st.st_mode & S_IRWXG) == S_IRWXG;
    return owner(group);
}

void setInstallation(const QString &workingFolder)
{
    const Modes modes = of(workingFolder);
    const std::lock_guard lock(installationMutex);
    current = modes;
}

Modes installation()
{
    const std::lock_guard lock(installationMutex);
    return current;
}

int createFile(const QByteArray &name, int flags, mode_t mode)
{
    const int fd = ::open(name.constData(), flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    // open() leaves out what the umask takes away; a disk without modes refuses, and is left so.
    [[maybe_unused]] const int changed = ::fchmod(fd, mode);
    return fd;
}

bool makeFolders(const QString &folder, mode_t mode)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).path();
    if (parent != path && !makeFolders(parent, mode))
        return false;
    const QByteArray name = QFile::encodeName(path);
    // Another process may make the folder after the check above, so EEXIST counts as success when
    // a folder stands there.
    if (::mkdir(name.constData(), mode) != 0)
        return errno == EEXIST && QFileInfo(path).isDir();
    ::chmod(name.constData(), mode);
    return true;
}

} // namespace dvk::fileModes
