#include "FrameRestoreHost.h"

#include "AppContext.h"
#include "ControlRunner.h"
#include "ProcedureWindow.h"
#include "TableOpening.h"

namespace dvk {

QStringList FrameRestoreHost::closeOtherWindows(QWidget *except)
{
    m_context.closeAllWindows(qobject_cast<ProcedureWindow *>(except));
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
