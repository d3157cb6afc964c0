/*
 * Prepares a window and shows it in the MDI area found among the caller's parents, or on its own
 * when there is none, tying the window and its MDI frame together so that neither outlasts the
 * other.
 */
#include "WorkspaceStart.h"

#include "ProcedureWindow.h"
#include "WindowPlacement.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace dvk {

QWidget *startInWorkspace(QWidget *from, ProcedureWindow *window)
{
    if (!window->prepare()) {
        delete window;
        return nullptr;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The workspace that holds `from`.
    QMdiArea *workspace = nullptr;
    for (QWidget *w = from; w && !workspace; w = w->parentWidget())
        workspace = qobject_cast<QMdiArea *>(w);
    if (!workspace) {
        WindowPlacement::attach(window, window->procedure(), WindowPlacement::store(), window->resizable());
        window->show();
        return window;
    }
    QMdiSubWindow *sub = workspace->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setObjectName(window->procedure());
    if (!window->resizable())
        sub->setWindowFlags(sub->windowFlags() & ~Qt::WindowMaximizeButtonHint);
    // Queued, so the frame closes, and is deleted, only after the code that emitted the signal has
    // returned.
    QObject::connect(window, &ProcedureWindow::finished, sub, [sub] {
        QMetaObject::invokeMethod(sub, &QWidget::close, Qt::QueuedConnection);
    });
    // Covers a window that goes away by itself, which would otherwise leave an empty frame behind.
    QObject::connect(window, &QObject::destroyed, sub, [sub] { sub->close(); });
    // Adds the frame's own borders and title bar to the window's size.
    sub->resize(window->size().expandedTo(window->minimumSizeHint()) + (sub->size() - sub->contentsRect().size()));
    WindowPlacement::attach(sub, window->procedure(), WindowPlacement::store(), window->resizable());
    sub->show();
    window->setFocus();
    return window;
}

} // namespace dvk
