/*
 * Moves the focus with Enter and the arrow keys as Tab would, by watching key presses for the
 * whole application. eventFilter() accepts a plain key on the focused control, actionFor() looks
 * up in takenOver() whether that kind of control gives the key up, and TabOrder makes the step. A
 * key not taken over reaches the control as usual.
 */
#include "KeyboardNavigation.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolButton>

namespace dvk {

namespace {

enum Keys : unsigned { Enter = 1, Up = 2, Down = 4, Left = 8, Right = 16, Arrows = Up | Down | Left | Right };

// Answers which keys the control gives up for moving; the rest keep their usual work. An editable
// combo box gives up Enter alone, since Left and Right move its caret.
unsigned takenOver(const QWidget *w)
{
    if (qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w))
        return 0;
    if (qobject_cast<const QLineEdit *>(w))
        return Enter | Down | Up;
    if (auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->isEditable() ? Enter : Enter | Right | Left;
    if (qobject_cast<const QAbstractSpinBox *>(w))
        return Enter;
    if (qobject_cast<const QAbstractItemView *>(w))
        return Enter | Right | Left;
    if (qobject_cast<const QCheckBox *>(w))
        return Enter | Arrows;
    if (qobject_cast<const QRadioButton *>(w))
        return Enter;
    if (qobject_cast<const QPushButton *>(w) || qobject_cast<const QToolButton *>(w))
        return Arrows;
    return 0;
}

bool isButton(const QWidget *w)
{
    return qobject_cast<const QPushButton *>(w) || qobject_cast<const QToolButton *>(w);
}

// Tab's own move, called on the parent: the control's override would keep
// Tab for itself (a table moves between its cells).
struct TabOrder : QWidget {
    static bool step(QWidget *from, bool forwards)
    {
        QWidget *w = from->parentWidget() ? from->parentWidget() : from;
        // Naming the protected member through TabOrder is what allows the call on any QWidget; it
        // stays virtual, so the parent's own override applies.
        return (w->*(&TabOrder::focusNextPrevChild))(forwards);
    }
};

} // namespace

KeyboardNavigation::KeyboardNavigation(QObject *parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

KeyboardNavigation::~KeyboardNavigation()
{
    // As a child of the application this is destroyed when qApp is already null.
    if (qApp)
        qApp->removeEventFilter(this);
}

KeyboardNavigation *KeyboardNavigation::install(QApplication &app)
{
    if (auto *existing = app.findChild<KeyboardNavigation *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new KeyboardNavigation(&app);
}

KeyboardNavigation::Action KeyboardNavigation::actionFor(const QWidget *control, int key)
{
    unsigned k = 0;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (control->property(keepsEnterProperty).toBool())
            return Action::None;
        // A button keeps Enter and is pressed by it, in any window.
        if (isButton(control))
            return Action::Press;
        // A list that chooses or opens its row with Enter keeps it.
        if (control->property("dvkKeepsEnter").toBool())
            return Action::None;
        k = Enter;
        break;
    case Qt::Key_Up: k = Up; break;
    case Qt::Key_Down: k = Down; break;
    case Qt::Key_Left: k = Left; break;
    case Qt::Key_Right: k = Right; break;
    default: return Action::None;
    }
    // In a line edit Up gives Previous and Down gives Next, while Left is not in its mask and goes
    // on moving the caret.
    if (!(takenOver(control) & k))
        return Action::None;
    return (k & (Up | Left)) ? Action::Previous : Action::Next;
}

bool KeyboardNavigation::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *control = static_cast<QWidget *>(watched);
    // Only the control holding its window's focus; the same key passed on
    // to its parents is theirs. An open popup keeps every key.
    if (control->window()->focusWidget() != control || QApplication::activePopupWidget())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // The keypad's Enter carries KeypadModifier and still counts; with Shift, Ctrl or Alt the key
    // is left alone.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;

    switch (actionFor(control, key->key())) {
    case Action::None:
        return false;
    case Action::Press:
        // Press is answered only for push and tool buttons, so the cast holds; click() does
        // nothing on a disabled one.
        static_cast<QAbstractButton *>(control)->click();
        return true;
    case Action::Next:
        TabOrder::step(control, true);
        return true;
    case Action::Previous:
        TabOrder::step(control, false);
        return true;
    }
    return false;
}

} // namespace dvk
