/*
 * Runs control() under a ProgressWindow; its outcome returns through a captured local, so run()
 * must outlast the work.
 */
#include "ControlRunner.h"

#include "Control.h"
#include "ProgressWindow.h"

namespace dvk {

OpenOutcome runControl(ProgramState &state, QWidget *parent)
{
    OpenOutcome outcome;
    ProgressWindow::run(parent, QStringLiteral("Processing Records"),
                        [&](Progress &progress) { outcome = control(state, &progress); });
    return outcome;
}

} // namespace dvk
