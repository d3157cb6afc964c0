#pragma once

#include "Tables.h"

#include <QMdiArea>
#include <QPointer>
#include <memory>
#include <vector>

class QMdiSubWindow;
class QPrinter;

namespace dvk {

class PlacementStore;
class ProcedureWindow;
class ProgramState;
class Session;

// What the program holds for every window for its whole run, handed to each
// window factory: the program state, the window placements, the printer the
// clerk chose, and the workspace's windows. A restore closes every window
// and the frame's own tables through it, and opens those again after.
class AppContext {
public:
    AppContext(ProgramState &state, PlacementStore &placements);
    ~AppContext();
    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;

    ProgramState &state() const { return m_state; }
    PlacementStore &placements() const { return m_placements; }
    // Made when first asked for and kept: the reports print where the clerk last chose.
    QPrinter &printer();

    // The workspace the frame shows its windows in.
    void setWorkspace(QMdiArea *workspace) { m_workspace = workspace; }
    QMdiArea *workspace() const { return m_workspace; }
    // Shows a window in the workspace (see startInWorkspace); nullptr when it did not open.
    QMdiSubWindow *start(ProcedureWindow *window);
    // The windows open in the workspace, oldest first.
    std::vector<ProcedureWindow *> windows() const;
    // Asks every window but `except` to close, as its close box does; false when one
    // stayed open (a save question answered "Cancelar"). Those that closed stay closed.
    bool closeAllWindows(const ProcedureWindow *except = nullptr);

    // The session the frame itself keeps tables open on, and which.
    void setFrameSession(Session *session, std::vector<TableId> tables);
    // Every window closed and the frame's own tables closed: no table file is
    // held by this program. False, with everything the clerk kept open, when a window stayed.
    bool releaseTables();
    // Only the frame's own tables closed, for a window that closed the others itself.
    void closeFrameTables();
    // Opens the frame's own tables again; false when one does not open.
    bool reopenFrameTables();

private:
    ProgramState &m_state;
    PlacementStore &m_placements;
    std::unique_ptr<QPrinter> m_printer;
    QPointer<QMdiArea> m_workspace;
    Session *m_frameSession = nullptr;
    std::vector<TableId> m_frameTables;
};

} // namespace dvk
