#include "WorkingFolderLock.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace dvk {

WorkingFolderLock::WorkingFolderLock(const QString &workingFolder)
    : m_file(QDir(workingFolder).filePath(markerName()))
{
}

WorkingFolderLock::~WorkingFolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool WorkingFolderLock::lock(int operation)
{
    if (m_fd < 0)
        m_fd = ::open(QFile::encodeName(m_file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A folder where the marker cannot be made is one no restore can write either.
    if (m_fd < 0)
        return operation == LOCK_SH;
    return ::flock(m_fd, operation | LOCK_NB) == 0;
}

bool WorkingFolderLock::share()
{
    m_shared = lock(LOCK_SH);
    return m_shared;
}

bool WorkingFolderLock::takeAlone()
{
    if (lock(LOCK_EX))
        return true;
    // A refused change from shared may have dropped the shared hold.
    if (m_shared)
        ::flock(m_fd, LOCK_SH);
    return false;
}

void WorkingFolderLock::release()
{
    if (m_fd < 0)
        return;
    if (m_shared)
        ::flock(m_fd, LOCK_SH);
    else
        ::flock(m_fd, LOCK_UN);
}

} // namespace dvk
