/*
 * Passes the application object to the static install() of three classes in turn, keeping no state
 * itself.
 */
#include "WindowBehaviour.h"

#include "FocusHighlight.h"
#include "HelpViewer.h"
#include "KeyboardNavigation.h"

#include <QApplication>

namespace dvk {

void installWindowBehaviour(QApplication &app)
{
    FocusHighlight::install(app);
    KeyboardNavigation::install(app);
    HelpViewer::install(app);
}

} // namespace dvk
