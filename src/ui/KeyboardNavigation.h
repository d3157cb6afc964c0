#pragma once

#include <QObject>

class QApplication;
class QWidget;

namespace dvk {

// Lets the clerk move from control to control with Enter and the arrow keys
// as with Tab and Shift+Tab, in every window of the application. Which keys
// a control gives up depends on its kind:
//
//   entry (line edit)                    Enter, Down, Up
//   multi-line text                      none: Enter breaks the line
//   spin box, date edit, editable combo  Enter
//   list, table, tree, drop list         Enter, Right, Left
//   push or tool button                  Up, Down, Right, Left; Enter presses it
//   radio button                         Enter
//   check box                            Enter, Up, Down, Right, Left
//
// Enter, Down and Right move forwards, Up and Left backwards. A key the
// navigation acts on never reaches the window, so Enter in a dialog's last
// field moves to its first button without pressing the default one. An open
// drop-down or completer list keeps all its keys. A control whose property
// "dvkKeepsEnter" is true keeps Enter for itself (a list that chooses its row).
class KeyboardNavigation : public QObject {
    Q_OBJECT
public:
    enum class Action { None, Next, Previous, Press };

    static constexpr char keepsEnterProperty[] = "dvkKeepsEnter";

    // Filters the keys of the whole application while it lives.
    explicit KeyboardNavigation(QObject *parent = nullptr);
    ~KeyboardNavigation() override;

    // One per application, living as long as it.
    static KeyboardNavigation *install(QApplication &app);

    // What the key (without modifiers) does in this control.
    static Action actionFor(const QWidget *control, int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace dvk
