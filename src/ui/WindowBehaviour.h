#pragma once

class QApplication;

namespace dvk {

// Gives every window of the application, now and later, the focus
// highlight, the keyboard navigation and the guide on F1. Call once,
// before the first window opens.
void installWindowBehaviour(QApplication &app);

} // namespace dvk
