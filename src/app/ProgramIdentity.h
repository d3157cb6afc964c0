#pragma once

#include <QIcon>
#include <QString>

class QApplication;

namespace dvk {

// What the desktop knows the program by: the menu entry it was started from,
// the name that groups its windows in the task bar, and its icon.
namespace programIdentity {

inline const QString applicationName = QStringLiteral("DorvikaSellado");
inline const QString desktopFileName = QStringLiteral("dorvika-sellado");

// The emblem at every size it is drawn at.
QIcon icon();

// Names the application after its desktop entry and gives every window,
// the frame, its windows and its message boxes alike, the program's icon.
void apply(QApplication &app);

} // namespace programIdentity
} // namespace dvk
