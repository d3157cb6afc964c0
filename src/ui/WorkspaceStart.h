#pragma once

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace dvk {

class PlacementStore;
class ProcedureWindow;

// Shows a window started with a session of its own in the frame's
// workspace: its placement remembered, closing with its "Cerrar" or Esc,
// deleted when closed. A window that cannot be resized keeps its size, also
// over a maximized one. When it closes, the window of the workspace that
// opened it is the current one again; without one (started from the frame,
// or its opener closed) no window is, and the frame holds the focus.
// Returns its sub-window, or nullptr when it did not open (prepare()
// refused it; it is deleted then).
QMdiSubWindow *startInWorkspace(QMdiArea *workspace, ProcedureWindow *window, PlacementStore &placements,
                                QMdiSubWindow *opener = nullptr);

// Lays the workspace's windows over each other, each a title bar lower and
// to the right, keeping their sizes (Qt's own cascade shrinks them, and the
// shrunk size would be remembered); each stays wholly in view.
void cascadeInWorkspace(QMdiArea *workspace);

// The same, beside `from`: in the workspace that holds it, or as a window of
// its own when there is none. Returns the window, or nullptr.
QWidget *startBeside(QWidget *from, ProcedureWindow *window);

} // namespace dvk
