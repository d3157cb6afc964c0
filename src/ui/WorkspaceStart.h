#pragma once

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace dvk {

class PlacementStore;
class ProcedureWindow;

// Shows a window started with a session of its own in the frame's
// workspace: its placement remembered, closing with its "Cerrar", deleted
// when closed. Returns its sub-window, or nullptr when it did not open
// (prepare() refused it; it is deleted then).
QMdiSubWindow *startInWorkspace(QMdiArea *workspace, ProcedureWindow *window, PlacementStore &placements);

// The same, beside `from`: in the workspace that holds it, or as a window of
// its own when there is none. Returns the window, or nullptr.
QWidget *startBeside(QWidget *from, ProcedureWindow *window);

} // namespace dvk
