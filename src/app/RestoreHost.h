#pragma once

#include <QStringList>
#include <cstdlib>

class QWidget;

namespace dvk {

class WorkingFolderLock;

// What a restore needs from the running program around it: every other
// window closed, the frame's own tables let go and taken up again, and the
// working folder to itself.
class RestoreHost {
public:
    virtual ~RestoreHost() = default;
    // Asks every window but `except` to close; the titles of those that stayed open.
    virtual QStringList closeOtherWindows(QWidget *except) = 0;
    virtual void closeFrameTables() = 0;
    // Runs control again on the restored settings and reopens the frame's tables; false when the program must end.
    virtual bool reopenFrameTables() = 0;
    virtual WorkingFolderLock &folderLock() = 0;
    // Ends the program without opening a table again: the next start settles what the restore left.
    virtual void endProgram() { std::exit(0); }
};

} // namespace dvk
