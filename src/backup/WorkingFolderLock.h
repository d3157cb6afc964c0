#pragma once

#include <QString>

namespace dvk {

// Every running copy of the program holds a shared lock on a marker file of
// its working folder for its whole life; a restore needs it alone. The lock
// belongs to the open file, so it ends with the process however it ends.
class WorkingFolderLock {
public:
    explicit WorkingFolderLock(const QString &workingFolder);
    ~WorkingFolderLock();
    WorkingFolderLock(const WorkingFolderLock &) = delete;
    WorkingFolderLock &operator=(const WorkingFolderLock &) = delete;

    // Taken at start-up; false while a restore holds the folder.
    bool share();
    // The folder alone, for a restore: false while another copy holds it.
    // The shared hold is taken again by release().
    bool takeAlone();
    void release();

    static QString markerName() { return QStringLiteral(".dorvika-en-uso"); }

private:
    bool lock(int operation);

    QString m_file;
    int m_fd = -1;
    bool m_shared = false;
};

} // namespace dvk
