#include "ProgramIdentity.h"

#include <QApplication>

// Resources of a static library are brought in by hand, from the global namespace.
static void initAppResources() { Q_INIT_RESOURCE(app); }

namespace dvk::programIdentity {

QIcon icon()
{
    initAppResources();
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/dorvika/icon/%1.png").arg(size), QSize(size, size));
    return icon;
}

void apply(QApplication &app)
{
    app.setApplicationName(applicationName);
    app.setDesktopFileName(desktopFileName);
    app.setWindowIcon(icon());
}

} // namespace dvk::programIdentity
