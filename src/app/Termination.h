#pragma once

class QMainWindow;

namespace dvk {

// SIGTERM (what the desktop sends at logout or shutdown), SIGINT and the end
// of the desktop session close the frame as "Salir" does, with nobody at the
// desk to answer: every open form is cancelled (its reserved number given
// back), placements are written and the tables closed by the usual ending.
void endLikeSalirOnTermination(QMainWindow &frame);

} // namespace dvk
