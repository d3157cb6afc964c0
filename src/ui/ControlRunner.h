#pragma once

#include "Table.h"

class QWidget;

namespace dvk {

class ProgramState;

// `control` with its small progress window, off the GUI thread.
OpenOutcome runControl(ProgramState &state, QWidget *parent);

} // namespace dvk
