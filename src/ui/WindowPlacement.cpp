/*
 * Restores a window's position, size and state from a store and saves them back on close, keyed by
 * procedure name. attach() creates the helper as a child of the window and restores at once; from
 * then on an event filter calls save() at each close event. A restored rectangle is corrected in
 * one of two ways: a sub-window is fitted into its workspace, another window is checked against
 * the screens. The maximized or minimized state is applied last.
 */
#include "WindowPlacement.h"

#include "PlacementStore.h"

#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

namespace dvk {
namespace {

// The area the window must stay on: its frame's workspace, or the screens.
QRect visibleArea(const QWidget *window)
{
    if (const auto *sub = qobject_cast<const QMdiSubWindow *>(window))
        if (const QMdiArea *area = sub->mdiArea())
            return area->viewport()->rect();
    // This is the rectangle around all screens. With screens of different sizes it can include
    // points that are on none, which is why onSomeScreen() tests them one by one.
    QRect all;
    for (const QScreen *screen : QGuiApplication::screens())
        all = all.united(screen->availableGeometry());
    return all;
}

// Tests only the top 40 pixels. A window 600 high is cut to its first 40 rows, so at y = -50 on a
// screen starting at 0 it fails although its lower part shows. One 30 high is tested whole.
bool onSomeScreen(const QRect &rect)
{
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(rect.adjusted(0, 0, 0, -qMax(0, rect.height() - 40))))
            return true;   // its title bar can be reached
    return false;
}

} // namespace

WindowPlacement::WindowPlacement(QWidget *window, const QString &procedure, PlacementStore &store, bool resizable)
    : QObject(window), m_window(window), m_procedure(procedure), m_store(store), m_resizable(resizable)
{
    window->installEventFilter(this);
}

PlacementStore &WindowPlacement::store()
{
    // Created on the first call, so the current folder at that moment fixes the path for the rest
    // of the run.
    static PlacementStore placements(QDir::current().filePath(settingsFileName));
    return placements;
}

WindowPlacement *WindowPlacement::attach(QWidget *window, const QString &procedure, PlacementStore &store, bool resizable)
{
    auto *placement = new WindowPlacement(window, procedure, store, resizable);
    placement->restore();
    return placement;
}

void WindowPlacement::restore()
{
    const std::optional<Placement> p = m_store.read(m_procedure);
    if (!p || !m_window)
        return;
    QRect rect = m_window->geometry();
    // A saved 300x200 with a minimum of 400x150 becomes 400x200. A window of fixed size keeps its
    // own size.
    if (p->size && m_resizable)
        rect.setSize(p->size->expandedTo(m_window->minimumSize()));
    if (p->position)
        rect.moveTopLeft(*p->position);
    // A sub-window is kept wholly inside its workspace below; a window of its own needs its title bar on a screen.
    if (!qobject_cast<QMdiSubWindow *>(m_window.data()) && !onSomeScreen(rect)) {
        const QRect area = visibleArea(m_window);
        rect.moveTopLeft(area.topLeft());
        if (rect.width() > area.width() || rect.height() > area.height())
            rect.setSize(rect.size().boundedTo(area.size()));
    }
    // Set before the state below, so that this is the geometry a maximized window goes back to.
    m_window->setGeometry(rect);
    keepInWorkspace(m_window);
    // A window of a fixed size was never maximized but by Qt's doing.
    if (p->maximized && m_resizable)
        m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
    else if (p->minimized)
        m_window->setWindowState(m_window->windowState() | Qt::WindowMinimized);
}

void WindowPlacement::keepInWorkspace(QWidget *window)
{
    auto *sub = qobject_cast<QMdiSubWindow *>(window);
    if (!sub || !sub->mdiArea() || sub->isMaximized() || sub->isMinimized())
        return;
    const QRect area = visibleArea(sub);
    if (area.isEmpty())
        return;
    QRect rect = sub->geometry();
    // The minimums come last and win over the area: in an area of 800x600, a 1000x700 window with
    // a minimum width of 900 becomes 900x600.
    rect.setSize(rect.size().boundedTo(area.size()).expandedTo(sub->minimumSizeHint()).expandedTo(sub->minimumSize()));
    // Right and bottom go before left and top, so a window too large keeps its top left corner in
    // view. With x from 0 to 799, one 900 wide at 50 moves to -100, then to 0.
    if (rect.right() > area.right())
        rect.moveRight(area.right());
    if (rect.bottom() > area.bottom())
        rect.moveBottom(area.bottom());
    if (rect.left() < area.left())
        rect.moveLeft(area.left());
    if (rect.top() < area.top())
        rect.moveTop(area.top());
    if (rect != sub->geometry())
        sub->setGeometry(rect);
}

void WindowPlacement::save()
{
    if (!m_window)
        return;
    Placement p;
    p.maximized = m_window->isMaximized();
    p.minimized = m_window->isMinimized();
    // The geometry of a maximized or minimized window is not its normal one, so position and size
    // stay unset.
    if (!p.maximized && !p.minimized) {
        p.position = m_window->geometry().topLeft();
        if (m_resizable)
            p.size = m_window->geometry().size();
    }
    m_store.write(m_procedure, p);
}

// The filter sees the close before the window does, while geometry and state are still as the user
// left them, and passes the event on.
bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    // A close the window refuses (a save question answered Cancel) is saved
    // again by the close that follows.
    if (watched == m_window && event->type() == QEvent::Close)
        save();
    return QObject::eventFilter(watched, event);
}

} // namespace dvk
