#pragma once

#include "Drives.h"

#include <QStringList>

namespace dvk {

// Where the directory picker stands and how it moves, apart from its
// window: the drive list, the current path (always ending with "/") and
// its sub-folders. Names are kept as they are on disk.
class FolderWalk {
public:
    explicit FolderWalk(std::vector<Drive> drives);

    // The opening: an existing folder in `variable` becomes the current path
    // and the variable is rewritten to it, normalised, with a final "/"; a
    // folder that does not exist empties the variable. From an empty one the
    // walk starts at the first fixed drive (the last drive when none is fixed).
    void open(QString &variable);

    const std::vector<Drive> &drives() const { return m_drives; }
    const QString &currentPath() const { return m_path; }
    int currentDrive() const { return m_drive; }
    // The first row of the list: the current path without its final "/", a root as it is.
    QString currentRow() const;
    // The sub-folders of the current path in name order; none when it cannot be read.
    const QStringList &folders() const { return m_folders; }

    // A row of the list chosen: 0 is the current path (up one level), n the n-th folder.
    void choose(int row);
    void previousLevel() { choose(0); }
    void chooseDrive(int index);

private:
    void setPath(const QString &path);

    std::vector<Drive> m_drives;
    QString m_path;
    int m_drive = -1;
    QStringList m_folders;
};

} // namespace dvk
