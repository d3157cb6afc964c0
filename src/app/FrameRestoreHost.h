#pragma once

#include "RestoreHost.h"

namespace dvk {

class AppContext;

// The running program as a restore sees it: the workspace's windows and the
// frame's own tables through the application context, and the lock every
// running copy holds on the working folder.
class FrameRestoreHost : public RestoreHost {
public:
    FrameRestoreHost(AppContext &context, WorkingFolderLock &lock) : m_context(context), m_lock(lock) {}

    QStringList closeOtherWindows(QWidget *except) override;
    void closeFrameTables() override;
    bool reopenFrameTables() override;
    WorkingFolderLock &folderLock() override { return m_lock; }

private:
    AppContext &m_context;
    WorkingFolderLock &m_lock;
};

} // namespace dvk
