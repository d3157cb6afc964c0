#pragma once

#include "BackupRun.h"

#include <functional>

class QWidget;

namespace dvk {

class ProgramState;

// What the backup windows and the close of the program share: the
// installation as a backup names it, the progress window with "Cancelar"
// around the work, and the clerk told how a backup ended.
namespace backupProgress {

BackupSource sourceOf(const ProgramState &state);

// Runs the work off the GUI thread with a progress window whose cancel button reads "Cancelar".
StepOutcome run(QWidget *parent, const QString &title, const std::function<StepOutcome(Progress *)> &work);

// Success with the archive's place, files and receipts; a cancel; or what failed.
void tell(const BackupResult &result, const QString &caption, QWidget *parent);

// At a close after the data changed: an archive into Respaldos/, a failure shown.
void dailyAtClose(const ProgramState &state);

} // namespace backupProgress
} // namespace dvk
