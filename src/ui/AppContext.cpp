/*
 * Keeps the workspace, the printer and the frame's tables for the whole run, and frees the table
 * files on request. releaseTables() closes the windows first and the frame's tables only if all of
 * them went; reopenFrameTables() opens the same list again. The workspace is held through a
 * QPointer, which turns null when the workspace is destroyed, so the methods that use it test it
 * first.
 */
#include "AppContext.h"

#include "ProcedureWindow.h"
#include "Session.h"
#include "TableOpening.h"
#include "WorkspaceStart.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>

namespace dvk {

AppContext::AppContext(ProgramState &state, PlacementStore &placements) : m_state(state), m_placements(placements) {}

AppContext::~AppContext() = default;

QPrinter &AppContext::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    return *m_printer;
}

QMdiSubWindow *AppContext::start(ProcedureWindow *window)
{
    // Without a workspace the window is deleted here, so the caller must not use it after a
    // nullptr.
    if (!m_workspace) {
        delete window;
        return nullptr;
    }
    return startInWorkspace(m_workspace, window, m_placements);
}

std::vector<ProcedureWindow *> AppContext::windows() const
{
    std::vector<ProcedureWindow *> out;
    if (!m_workspace)
        return out;
    for (QMdiSubWindow *sub : m_workspace->subWindowList(QMdiArea::CreationOrder))
        if (auto *w = qobject_cast<ProcedureWindow *>(sub->widget()))
            out.push_back(w);
    return out;
}

bool AppContext::closeAllWindows(const ProcedureWindow *except)
{
    if (!m_workspace)
        return true;
    bool allClosed = true;
    // A refusal does not stop the loop: the remaining windows are still asked.
    for (QMdiSubWindow *sub : m_workspace->subWindowList(QMdiArea::CreationOrder))
        if (sub->widget() != except && !sub->close())
            allClosed = false;
    // A closed window is deleted later; its tables close with its session then.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Counts again what is really left, since a window may still be there although its close() was
    // accepted.
    for (const ProcedureWindow *w : windows())
        if (w != except)
            return false;
    return allClosed;
}

void AppContext::setFrameSession(Session *session, std::vector<TableId> tables)
{
    // The session is not owned: it must outlive its use here or be replaced with nullptr.
    m_frameSession = session;
    m_frameTables = std::move(tables);
}

bool AppContext::releaseTables()
{
    if (!closeAllWindows())
        return false;
    closeFrameTables();
    return true;
}

void AppContext::closeFrameTables()
{
    if (m_frameSession)
        for (TableId id : m_frameTables)
            m_frameSession->table(id).close();
}

bool AppContext::reopenFrameTables()
{
    if (!m_frameSession)
        return true;
    return openTables(*m_frameSession, m_frameTables);
}

} // namespace dvk
