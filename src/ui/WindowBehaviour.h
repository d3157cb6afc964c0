#pragma once

class QApplication;

namespace dvk {

// Gives every window of the application, now and later, the focus
// highlight and the keyboard navigation. Call once, before the first window opens.
void installWindowBehaviour(QApplication &app);

} // namespace dvk
