/*
 * Sends real key events to widgets while a KeyboardNavigation object is alive, then checks where
 * the focus went and what the control itself did with the key. The parameterised test builds a
 * fresh form for each case, focuses one control, presses one key and compares the result with the
 * case. The tests after it build small windows of their own for a button outside a dialog, a list
 * that keeps Enter, an open drop-down list and an MDI child. The navigation object is created
 * before the window, and the window must be active before focus is read, because
 * QApplication::focusWidget() only reports a widget of the active window.
 */
#include "KeyboardNavigation.h"

#include "ActiveWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace dvk;

namespace {

// A null widget becomes "(none)", so a lost focus shows up as a readable mismatch instead of a
// crash.
std::string nameOf(const QWidget *w) { return w ? w->objectName().toStdString() : "(none)"; }

// A form with one control of every kind, in tab order, ending in two buttons.
struct Form {
    // The controls are created without a parent; adding them to the dialog's layout makes them its
    // children, so they are destroyed with it. Creation order is also the tab order the cases rely
    // on: a control inserted between two others changes the expected neighbour of both.
    Form()
    {
        auto *layout = new QVBoxLayout(&dialog);
        auto add = [&](QWidget *w, const char *name) {
            w->setObjectName(QLatin1String(name));
            layout->addWidget(w);
        };
        name = new QLineEdit(QStringLiteral("abc"));
        add(name, "name");
        code = new QLineEdit(QStringLiteral("A01"));
        // A read-only line edit still takes the focus, so it stays a stop on the way: Return in
        // "name" is expected to land here.
        code->setReadOnly(true);
        add(code, "code");
        count = new QSpinBox;
        count->setValue(5);
        add(count, "count");
        kind = new QComboBox;
        kind->addItems({QStringLiteral("Autos"), QStringLiteral("Motos"), QStringLiteral("Otros")});
        add(kind, "kind");
        town = new QComboBox;
        town->setEditable(true);
        town->addItems({QStringLiteral("Paraná"), QStringLiteral("Diamante")});
        add(town, "town");
        exempt = new QCheckBox(QStringLiteral("Exento"));
        add(exempt, "exempt");
        cars = new QRadioButton(QStringLiteral("Autos"));
        add(cars, "cars");
        list = new QListWidget;
        list->addItems({QStringLiteral("uno"), QStringLiteral("dos"), QStringLiteral("tres")});
        // The middle of three rows leaves room both ways, so Up must give 0 and Down 2, while a
        // key that leaves the list must keep 1.
        list->setCurrentRow(1);
        add(list, "list");
        table = new QTableWidget(2, 2);
        // Starting in the first of two columns, Right could move inside the table; the case for it
        // expects column 0 and the focus on "notes".
        table->setCurrentCell(0, 0);
        add(table, "table");
        notes = new QPlainTextEdit;
        add(notes, "notes");
        last = new QLineEdit;
        add(last, "last");
        ok = new QPushButton(QStringLiteral("&Aceptar"));
        // QDialog presses its default button on an Enter that no control has consumed. That makes
        // this button the one to watch when Enter should only move the focus.
        ok->setDefault(true);
        add(ok, "ok");
        cancel = new QPushButton(QStringLiteral("Cancelar"));
        add(cancel, "cancel");
        // Slots run in the order they were connected, so the click is counted before accept()
        // closes the dialog.
        QObject::connect(ok, &QPushButton::clicked, [this] { ++okClicks; });
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    }
    // Looks a control up by the object name set in the constructor. The `from` of a case must be
    // one of those names, since the test uses the result directly.
    QWidget *byName(const char *n) { return dialog.findChild<QWidget *>(QLatin1String(n)); }

    QDialog dialog;
    QLineEdit *name, *code, *last;
    QSpinBox *count;
    QComboBox *kind, *town;
    QCheckBox *exempt;
    QRadioButton *cars;
    QListWidget *list;
    QTableWidget *table;
    QPlainTextEdit *notes;
    QPushButton *ok, *cancel;
    int okClicks = 0;
};

struct NavCase {
    const char *from;
    int key;
    const char *to;   // nullptr: the window has closed
    // The default does nothing, so the test can call it for each case without asking whether one
    // was given.
    std::function<void(Form &)> check = [](Form &) {};
};

// GoogleTest finds this by argument type and uses it to describe a failing case. The key is in
// hexadecimal, as Qt's key values are usually written: Key_Return prints as 1000004.
void PrintTo(const NavCase &c, std::ostream *os) { *os << c.from << " key " << std::hex << c.key; }

class KeyboardNavigationForm : public ::testing::TestWithParam<NavCase> {
protected:
    KeyboardNavigation navigation;
};

TEST_P(KeyboardNavigationForm, KeyMovesOrKeepsItsMeaning)
{
    const NavCase c = GetParam();
    Form form;
    ASSERT_TRUE(showActive(form.dialog));
    QWidget *from = form.byName(c.from);
    from->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), from);

    // Qt::Key_Enter is the key on the numeric keypad, and a real press of it carries
    // KeypadModifier; Qt::Key_Return is the main one and carries none.
    QTest::keyClick(from, Qt::Key(c.key), c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);

    if (c.to) {
        EXPECT_EQ(nameOf(QApplication::focusWidget()), c.to);
    }
    c.check(form);
    // One click is expected only when the key was Return or Enter and the focus was already on
    // "ok". From "last", Return moves the focus to "ok" but must leave the count at 0.
    const bool pressesOk = from == form.ok && (c.key == Qt::Key_Return || c.key == Qt::Key_Enter);
    EXPECT_EQ(form.okClicks, pressesOk ? 1 : 0) << "the default button is pressed only from itself";
    // A dialog that has not been closed reports Rejected, its initial result, so cases that only
    // move the focus compare equal here.
    EXPECT_EQ(form.dialog.result(), pressesOk ? QDialog::Accepted : QDialog::Rejected);
}

// Keys a control needs stay with it: Left in "name" takes the cursor from 3, the end of "abc", to
// 2, and Up in "count" takes 5 to 6. Combo boxes keep Down but give up Left and Right; the list
// keeps Up and Down. Where an arrow is free, Right and Down go forward, Left and Up back. Return
// moves on in these cases except in "notes", where it adds a line, and on "ok", which it presses.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardNavigationForm,
    ::testing::Values(
        NavCase{"name", Qt::Key_Return, "code"},
        NavCase{"name", Qt::Key_Enter, "code"},
        NavCase{"name", Qt::Key_Down, "code"},
        NavCase{"code", Qt::Key_Up, "name"},
        NavCase{"name", Qt::Key_Left, "name", [](Form &f) { EXPECT_EQ(f.name->cursorPosition(), 2); }},
        NavCase{"count", Qt::Key_Return, "kind"},
        NavCase{"count", Qt::Key_Up, "count", [](Form &f) { EXPECT_EQ(f.count->value(), 6); }},
        NavCase{"kind", Qt::Key_Return, "town"},
        NavCase{"kind", Qt::Key_Right, "town"},
        NavCase{"kind", Qt::Key_Left, "count"},
        NavCase{"kind", Qt::Key_Down, "kind", [](Form &f) { EXPECT_EQ(f.kind->currentIndex(), 1); }},
        NavCase{"town", Qt::Key_Return, "exempt"},
        NavCase{"exempt", Qt::Key_Return, "cars", [](Form &f) { EXPECT_FALSE(f.exempt->isChecked()); }},
        NavCase{"exempt", Qt::Key_Up, "town"},
        NavCase{"exempt", Qt::Key_Left, "town"},
        NavCase{"exempt", Qt::Key_Down, "cars"},
        NavCase{"exempt", Qt::Key_Right, "cars"},
        NavCase{"cars", Qt::Key_Return, "list"},
        NavCase{"list", Qt::Key_Down, "list", [](Form &f) { EXPECT_EQ(f.list->currentRow(), 2); }},
        NavCase{"list", Qt::Key_Up, "list", [](Form &f) { EXPECT_EQ(f.list->currentRow(), 0); }},
        NavCase{"list", Qt::Key_Right, "table", [](Form &f) { EXPECT_EQ(f.list->currentRow(), 1); }},
        NavCase{"list", Qt::Key_Left, "cars"},
        NavCase{"list", Qt::Key_Return, "table"},
        NavCase{"table", Qt::Key_Right, "notes", [](Form &f) { EXPECT_EQ(f.table->currentColumn(), 0); }},
        NavCase{"table", Qt::Key_Return, "notes"},
        NavCase{"table", Qt::Key_Left, "list"},
        NavCase{"notes", Qt::Key_Return, "notes", [](Form &f) { EXPECT_EQ(f.notes->toPlainText(), QStringLiteral("\n")); }},
        // Enter in the last entry reaches the first button without pressing it.
        NavCase{"last", Qt::Key_Return, "ok"},
        NavCase{"ok", Qt::Key_Return, nullptr},
        NavCase{"ok", Qt::Key_Right, "cancel"},
        NavCase{"ok", Qt::Key_Down, "cancel"},
        NavCase{"cancel", Qt::Key_Up, "ok"},
        NavCase{"cancel", Qt::Key_Left, "ok"}),
    [](const auto &info) {
        // Test names must be unique within the suite, so a pair of control and key may appear only
        // once. A key not tested for here is named "Right", so a new kind of key needs its own
        // branch.
        const char *key = info.param.key == Qt::Key_Return ? "Enter"
                        : info.param.key == Qt::Key_Enter  ? "KeypadEnter"
                        : info.param.key == Qt::Key_Up     ? "Up"
                        : info.param.key == Qt::Key_Down   ? "Down"
                        : info.param.key == Qt::Key_Left   ? "Left"
                                                           : "Right";
        return std::string(info.param.from) + "_" + key;
    });

// A QPushButton answers Return by itself only when it is a default or auto-default button, and
// outside a QDialog it is neither unless told so. The click therefore has to come from the
// navigation. The line edit gives the focus somewhere to go if Return were taken as a move
// instead.
TEST(KeyboardNavigation, EnterPressesAFocusedButtonOutsideADialogToo)
{
    KeyboardNavigation navigation;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLineEdit);
    auto *close = new QPushButton(QStringLiteral("Cerrar"));
    layout->addWidget(close);
    int clicks = 0;
    QObject::connect(close, &QPushButton::clicked, [&] { ++clicks; });
    ASSERT_TRUE(showActive(window));
    close->setFocus();

    QTest::keyClick(close, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
}

TEST(KeyboardNavigation, AControlThatKeepsEnterGetsIt)
{
    KeyboardNavigation navigation;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *list = new QListWidget;
    list->addItems({QStringLiteral("uno"), QStringLiteral("dos")});
    list->setCurrentRow(0);
    // The property is set on the one widget that wants Enter for itself. The list then emits
    // activated() and keeps the focus, although a line edit follows it.
    list->setProperty(KeyboardNavigation::keepsEnterProperty, true);
    layout->addWidget(list);
    layout->addWidget(new QLineEdit);
    int activations = 0;
    QObject::connect(list, &QListWidget::activated, [&] { ++activations; });
    ASSERT_TRUE(showActive(window));
    list->setFocus();

    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(QApplication::focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Right);
    EXPECT_NE(QApplication::focusWidget(), list) << "only Enter is kept";
}

TEST(KeyboardNavigation, AnOpenDropDownListKeepsItsKeys)
{
    KeyboardNavigation navigation;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *kind = new QComboBox;
    kind->addItems({QStringLiteral("Autos"), QStringLiteral("Motos")});
    auto *next = new QLineEdit;
    layout->addWidget(kind);
    layout->addWidget(next);
    ASSERT_TRUE(showActive(window));
    kind->setFocus();
    kind->showPopup();
    QWidget *popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);

    // The keys go to the popup's own view, which has the keyboard while the list is open. Down
    // takes row 0 to row 1, and Return chooses it and closes the popup.
    QTest::keyClick(kind->view(), Qt::Key_Down);
    QTest::keyClick(kind->view(), Qt::Key_Return);

    EXPECT_EQ(kind->currentIndex(), 1) << "Down and Enter choose in the list";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), kind) << "choosing is not leaving";
}

TEST(KeyboardNavigation, MovesStayInsideTheMdiChild)
{
    KeyboardNavigation navigation;
    QMainWindow frame;
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    // This entry lies in the same main window but outside the MDI area, so a move that ignored the
    // child's border would have a place to land.
    auto *outside = new QLineEdit;
    auto *workspace = new QMdiArea;
    layout->addWidget(outside);
    layout->addWidget(workspace);
    frame.setCentralWidget(central);
    auto *child = new QWidget;
    auto *childLayout = new QVBoxLayout(child);
    auto *first = new QLineEdit;
    auto *second = new QLineEdit;
    childLayout->addWidget(first);
    childLayout->addWidget(second);
    workspace->addSubWindow(child)->show();
    frame.resize(500, 400);
    ASSERT_TRUE(showActive(frame));
    second->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), second);

    // With just two entries in the child, both moves must wrap: forward from the last to the
    // first, then back from the first to the last.
    QTest::keyClick(second, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), second);
}

} // namespace
