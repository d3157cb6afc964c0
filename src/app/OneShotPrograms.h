#pragma once

#include <QDir>

namespace dvk {

// Runs the installation's one-shot update programs, "actualiz2.exe" and then
// "serie_b.exe", each only when present in folder: the program is started in
// that folder, waited for without a time limit and then deleted, so it runs
// once. Its outcome is not examined; a file that cannot be executed is
// deleted without running, and a failed deletion is ignored.
void runOneShotPrograms(const QDir &folder);

} // namespace dvk
