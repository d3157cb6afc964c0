#include "FrameRestoreHost.h"

#include "AppContext.h"
#include "ControlRunner.h"
#include "ProcedureWindow.h"
#include "TableOpening.h"

#include <QApplication>
#include <QMdiSubWindow>

namespace dvk {

QStringList FrameRestoreHost::closeOtherWindows(QWidget *except)
{
    for (ProcedureWindow *w : m_context.windows()) {
        if (w == except)
            continue;
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            sub->close();
        else
            w->close();
    }
    // A closed window is deleted later; its tables close with its session then.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList open;
    for (ProcedureWindow *w : m_context.windows())
        if (w != except)
            open.append(w->windowTitle());
    return open;
}

void FrameRestoreHost::closeFrameTables()
{
    m_context.closeFrameTables();
}

bool FrameRestoreHost::reopenFrameTables()
{
    // The restored settings may name another working year: control names the files again.
    if (!tellOpening(runControl(m_context.state(), nullptr)))
        return false;
    return m_context.reopenFrameTables();
}

} // namespace dvk
