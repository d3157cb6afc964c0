#include "WorkspaceStart.h"

#include "ProcedureWindow.h"
#include "WindowPlacement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>

namespace dvk {
namespace {

// Qt makes another window of the workspace the current one while a window
// closes, the one activated before it: often a list, whose highlighted row
// the clerk's next Enter would open. The window that opened the closing one
// takes its place, or none does.
void returnFocusOnClose(QMdiArea *workspace, QMdiSubWindow *sub, QMdiSubWindow *opener)
{
    QObject::connect(workspace, &QMdiArea::subWindowActivated, sub,
                     [workspace, sub, opener = QPointer<QMdiSubWindow>(opener)](QMdiSubWindow *activated) {
        // Closing: its window has closed, its frame not yet.
        const bool closing = sub->isVisible() && sub->widget() && sub->widget()->isHidden();
        if (!closing || activated == sub || (activated && activated == opener))
            return;
        if (opener && opener->isVisible() && !(opener->widget() && opener->widget()->isHidden())) {
            workspace->setActiveSubWindow(opener);
            return;
        }
        workspace->setActiveSubWindow(nullptr);
        workspace->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace

QMdiSubWindow *startInWorkspace(QMdiArea *workspace, ProcedureWindow *window, PlacementStore &placements,
                                QMdiSubWindow *opener)
{
    if (!window->prepare()) {
        delete window;
        return nullptr;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto *sub = new QMdiSubWindow;
    sub->setWidget(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Qt maximizes the window it activates when another one is maximized,
    // and restores that one; a small dialog keeps its own size and the
    // windows behind it stay maximized. Told before the workspace's own
    // handling of the activation, which decides it.
    QObject::connect(sub, &QMdiSubWindow::aboutToActivate, workspace, [workspace, resizable = window->resizable()] {
        workspace->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, !resizable);
    });
    workspace->addSubWindow(sub);
    sub->setObjectName(window->procedure());
    // A window with an icon of its own shows it on its frame in the workspace.
    if (window->testAttribute(Qt::WA_SetWindowIcon))
        sub->setWindowIcon(window->windowIcon());
    if (!window->resizable()) {
        sub->setWindowFlags(sub->windowFlags() & ~Qt::WindowMaximizeButtonHint);
        window->adjustSize();
    }
    // A window that closes itself (Cerrar) takes its frame with it.
    QObject::connect(window, &ProcedureWindow::finished, sub, [sub] {
        QMetaObject::invokeMethod(sub, &QWidget::close, Qt::QueuedConnection);
    });
    QObject::connect(window, &QObject::destroyed, sub, [sub] { sub->close(); });
    // A narrow window still shows its whole title.
    window->setMinimumWidth(std::max(window->minimumWidth(), ProcedureWindow::titleWidth(sub, window->windowTitle())));
    sub->resize(window->size().expandedTo(window->minimumSizeHint()).expandedTo(window->minimumSize())
                + (sub->size() - sub->contentsRect().size()));
    WindowPlacement::attach(sub, window->procedure(), placements, window->resizable());
    returnFocusOnClose(workspace, sub, opener);
    sub->show();
    // Where the workspace placed it, its title, heading and buttons are in view.
    WindowPlacement::keepInWorkspace(sub);
    window->setFocus();
    return sub;
}

void cascadeInWorkspace(QMdiArea *workspace)
{
    const QList<QMdiSubWindow *> windows = workspace->subWindowList(QMdiArea::StackingOrder);
    const QRect area = workspace->viewport()->rect();
    QPoint at = area.topLeft();
    for (QMdiSubWindow *sub : windows) {
        if (sub->isMaximized() || sub->isMinimized())
            sub->showNormal();
        // Each a title bar lower and to the right, back to the corner when the next would not fit.
        const int step = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
        if (at.x() + sub->width() > area.right() || at.y() + sub->height() > area.bottom())
            at = area.topLeft();
        sub->move(at);
        WindowPlacement::keepInWorkspace(sub);
        sub->raise();
        at += QPoint(step, step);
    }
    if (QMdiSubWindow *active = workspace->activeSubWindow())
        active->raise();
}

QWidget *startBeside(QWidget *from, ProcedureWindow *window)
{
    QMdiArea *workspace = nullptr;
    QMdiSubWindow *opener = nullptr;
    for (QWidget *w = from; w && !workspace; w = w->parentWidget()) {
        workspace = qobject_cast<QMdiArea *>(w);
        if (!opener)
            opener = qobject_cast<QMdiSubWindow *>(w);
    }
    if (workspace)
        return startInWorkspace(workspace, window, WindowPlacement::store(), opener) ? window : nullptr;
    if (!window->prepare()) {
        delete window;
        return nullptr;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    WindowPlacement::attach(window, window->procedure(), WindowPlacement::store(), window->resizable());
    window->show();
    return window;
}

} // namespace dvk
