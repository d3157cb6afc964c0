#pragma once

class QWidget;

namespace dvk {

class ProcedureWindow;

// Starts a window beside `from` as the frame starts one from its menu: in
// the frame's workspace, with its placement remembered, closing with its
// "Cerrar". The window comes with a session of its own. Without a
// workspace (a window shown alone) it opens as a window of its own.
// Returns the window, or nullptr when it did not open (deleted then).
QWidget *startInWorkspace(QWidget *from, ProcedureWindow *window);

} // namespace dvk
