#include "WorkspaceStart.h"

#include "ProcedureWindow.h"
#include "WindowPlacement.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace dvk {

QMdiSubWindow *startInWorkspace(QMdiArea *workspace, ProcedureWindow *window, PlacementStore &placements)
{
    if (!window->prepare()) {
        delete window;
        return nullptr;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = workspace->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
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
    sub->resize(window->size().expandedTo(window->minimumSizeHint()) + (sub->size() - sub->contentsRect().size()));
    WindowPlacement::attach(sub, window->procedure(), placements, window->resizable());
    sub->show();
    // The workspace cascades new windows; one that would hang below it moves up, its buttons in view.
    const QRect area = workspace->viewport()->rect();
    QRect placed = sub->geometry();
    if (placed.bottom() > area.bottom() && !sub->isMaximized()) {
        placed.moveTop(std::max(area.top(), area.bottom() - placed.height()));
        if (placed.bottom() > area.bottom() && window->resizable())
            placed.setBottom(area.bottom());
        sub->setGeometry(placed);
    }
    window->setFocus();
    return sub;
}

QWidget *startBeside(QWidget *from, ProcedureWindow *window)
{
    QMdiArea *workspace = nullptr;
    for (QWidget *w = from; w && !workspace; w = w->parentWidget())
        workspace = qobject_cast<QMdiArea *>(w);
    if (workspace)
        return startInWorkspace(workspace, window, WindowPlacement::store()) ? window : nullptr;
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
