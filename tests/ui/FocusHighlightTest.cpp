/*
 * Checks the highlight that follows the keyboard focus: yellow colour, bold weight, a frame around
 * the control and a marker to its left, depending on the kind of control. The tests move the focus
 * and the FocusHighlight reacts by itself; they then ask it which control is highlighted and where
 * its drawings are. Look snapshots taken while a control is unlit are compared with later ones, to
 * prove that everything was put back. A parameterized fixture runs one shared test over a table of
 * control kinds.
 */
#include "FocusFrame.h"
#include "FocusHighlight.h"

#include "ActiveWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace dvk;

namespace {

const QColor kYellow(255, 255, 0);

// What a control looked like before it was ever highlighted.
struct Look {
    // The two attributes tell whether the palette and the font were set on the widget itself.
    // Without them, a highlight that put back a fixed copy of inherited colours would look equal
    // here, yet the control would stop following its parent.
    explicit Look(const QWidget *w)
        : palette(w->palette())
        , font(w->font())
        , ownPalette(w->testAttribute(Qt::WA_SetPalette))
        , ownFont(w->testAttribute(Qt::WA_SetFont))
        , autoFill(w->autoFillBackground())
    {
    }
    bool operator==(const Look &o) const
    {
        return palette == o.palette && font == o.font && ownPalette == o.ownPalette && ownFont == o.ownFont
            && autoFill == o.autoFill;
    }
    QPalette palette;
    QFont font;
    bool ownPalette, ownFont, autoFill;
};

// Both signs are required, so this is true only for the full highlight. A highlighted button
// changes its Button colour and keeps its weight, and does not count as lit.
bool isLit(const QWidget *w)
{
    return w->palette().color(QPalette::Base) == kYellow && w->font().weight() == QFont::Bold;
}

// Frames that exist but are hidden are left out, so the count is what a user would see.
int framesIn(const QWidget *window)
{
    int visible = 0;
    for (FocusFrame *f : window->findChildren<FocusFrame *>())
        visible += f->isVisible();
    return visible;
}

// Nothing drawn is left behind: one frame and one marker, around the
// highlighted control, or none at all.
void expectDrawingsOnlyAround(const FocusHighlight &highlight, const QWidget *window)
{
    // Drawings taken away go at the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // May be null, or a control other than the one last focused by the test, because Qt can pass
    // the focus on when a control is hidden or deleted.
    const QWidget *lit = highlight.highlighted(window);
    const int expected = lit ? 1 : 0;
    EXPECT_EQ(framesIn(window), expected);
    // Every label in the window is taken for a marker, so the window passed in must have no labels
    // of its own.
    EXPECT_EQ(window->findChildren<QLabel *>().size(), expected);
    if (lit) {
        ASSERT_NE(highlight.frameFor(lit), nullptr);
        EXPECT_EQ(highlight.frameFor(lit)->geometry(), lit->geometry().adjusted(-2, -2, 2, 2));
    }
}

// Sends the key to whatever has the focus and lets Qt's tab order pick the next control. Some
// widget must have the focus when this is called.
void tab()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
}

class FocusHighlightTest : public ::testing::Test {
protected:
    // Built before the test body creates its windows and destroyed after they are gone, so it also
    // has to cope with windows closing under it.
    FocusHighlight highlight;
};

TEST_F(FocusHighlightTest, TabbingLightsEachEntryInTurnAndPutsThePreviousBackExactly)
{
    QWidget window;
    // The window's own colours and font reach its entries by inheritance.
    QPalette grey = window.palette();
    grey.setColor(QPalette::Base, QColor(240, 240, 240));
    window.setPalette(grey);
    QFont large = window.font();
    large.setPointSize(13);
    window.setFont(large);
    auto *form = new QFormLayout(&window);
    auto *name = new QLineEdit;
    auto *code = new QLineEdit;        // read-only, with colours and a font of its own
    code->setReadOnly(true);
    QPalette own = code->palette();
    own.setColor(QPalette::Base, QColor(200, 230, 255));
    code->setPalette(own);
    QFont italic = code->font();
    italic.setItalic(true);
    code->setFont(italic);
    auto *total = new QLineEdit;
    auto *save = new QPushButton(QStringLiteral("Grabar"));
    form->addRow(QStringLiteral("Nombre"), name);
    form->addRow(QStringLiteral("Código"), code);
    form->addRow(QStringLiteral("Total"), total);
    form->addRow(save);
    // Taken after addRow has given the entries their parent, so the inherited grey and 13 points
    // are part of the snapshot, and before any of them has the focus.
    const Look nameBefore(name), codeBefore(code), totalBefore(total), saveBefore(save);
    ASSERT_TRUE(showActive(window));

    name->setFocus();
    EXPECT_TRUE(isLit(name));
    tab();
    EXPECT_TRUE(isLit(code)) << "a read-only entry is highlighted like an editable one";
    EXPECT_TRUE(Look(name) == nameBefore);
    tab();
    EXPECT_TRUE(isLit(total));
    EXPECT_TRUE(Look(code) == codeBefore);
    tab();
    EXPECT_EQ(QApplication::focusWidget(), save);
    EXPECT_TRUE(Look(total) == totalBefore);
    // A button turns yellow inside its frame, in the weight it had.
    EXPECT_EQ(highlight.highlighted(&window), save);
    EXPECT_EQ(save->palette().color(QPalette::Button), kYellow);
    EXPECT_EQ(save->font(), saveBefore.font);
    EXPECT_EQ(framesIn(&window), 1);
    // No entry has the focus after this, so the button's highlight must go without another control
    // taking it over.
    window.setFocus();
    EXPECT_TRUE(Look(save) == saveBefore);

    // Put back as inherited, not frozen: the window's changes still reach it.
    QPalette green = window.palette();
    green.setColor(QPalette::Base, Qt::green);
    window.setPalette(green);
    QFont larger = window.font();
    larger.setPointSize(15);
    window.setFont(larger);
    // The entry never had colours or a font of its own, so it follows the window to green and 15
    // points. The read-only one below keeps its own base colour through the same change.
    EXPECT_EQ(name->palette().color(QPalette::Base), QColor(Qt::green));
    EXPECT_EQ(name->font().pointSize(), 15);
    EXPECT_EQ(code->palette().color(QPalette::Base), QColor(200, 230, 255));
}

TEST_F(FocusHighlightTest, FrameIsTwoLargerBehindTheControlAndTheMarkerEightToItsLeft)
{
    QWidget window;
    window.resize(300, 120);
    auto *name = new QLineEdit(&window);
    name->setGeometry(60, 20, 150, 24);
    auto *other = new QLineEdit(&window);
    other->setGeometry(60, 70, 150, 24);
    ASSERT_TRUE(showActive(window));
    // A bare spot below both entries, which end at y 43 and y 93. It gives the colour that the
    // pixels must return to once the frame is erased.
    const QColor background = window.grab().toImage().pixelColor(10, 110);

    name->setFocus();
    QWidget *frame = highlight.frameFor(name);
    QWidget *marker = highlight.markerFor(name);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(marker, nullptr);
    // Two pixels on each side of the entry at 60, 20, sized 150 by 24: 60 - 2 = 58, 20 - 2 = 18,
    // 150 + 4 = 154 and 24 + 4 = 28.
    EXPECT_EQ(frame->geometry(), QRect(58, 18, 154, 28));
    // Qt paints sibling widgets in the order of the parent's child list, so an earlier index means
    // further back.
    EXPECT_LT(window.children().indexOf(frame), window.children().indexOf(name)) << "the frame lies behind the control";
    EXPECT_EQ(marker->pos(), QPoint(52, 20));
    EXPECT_TRUE(marker->isVisible());
    EXPECT_EQ(qobject_cast<QLabel *>(marker)->text(), QStringLiteral(u"\u00BB"));
    EXPECT_EQ(marker->palette().color(QPalette::WindowText), QColor(128, 128, 128));

    const QImage lit = window.grab().toImage();
    // Column 58 is the frame's first and 59 its second; the entry itself starts at 60. Row 32 is
    // halfway down the frame, 18 + 14, clear of its corners.
    EXPECT_EQ(lit.pixelColor(58, 32), QColor(Qt::black)) << "outline";
    EXPECT_EQ(lit.pixelColor(59, 32), kYellow) << "fill";

    other->setFocus();
    const QImage after = window.grab().toImage();
    EXPECT_EQ(after.pixelColor(58, 32), background) << "the old frame is erased";
    EXPECT_EQ(after.pixelColor(59, 32), background);
}

struct KindCase {
    const char *name;
    // Returns a new widget without a parent; the test's layout hands it to the window, which then
    // deletes it.
    std::function<QWidget *()> make;
    FocusHighlight::Kind kind;
    // The widget whose colours and font are inspected: the control itself unless a case names a
    // part of it, as the editable combo does with its line edit.
    std::function<QWidget *(QWidget *)> painted = [](QWidget *w) { return w; };
};

// GoogleTest finds this through the namespace of KindCase and prints the case's name in a failure
// instead of its raw bytes.
void PrintTo(const KindCase &c, std::ostream *os) { *os << c.name; }

class FocusHighlightKind : public FocusHighlightTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(FocusHighlightKind, EachKindGetsItsHighlight)
{
    const KindCase c = GetParam();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit;
    QWidget *control = c.make();
    layout->addWidget(before);
    layout->addWidget(control);
    ASSERT_TRUE(showActive(window));
    before->setFocus();
    QWidget *painted = c.painted(control);
    // Taken while the other entry has the focus, so this is the unlit look even if showing the
    // window had focused the control first.
    const Look look(painted);

    control->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), control);

    switch (c.kind) {
    case FocusHighlight::Kind::Full:
        EXPECT_TRUE(isLit(painted));
        EXPECT_EQ(highlight.highlighted(&window), control);
        EXPECT_NE(highlight.frameFor(control), nullptr);
        break;
    case FocusHighlight::Kind::Button:
        EXPECT_EQ(painted->palette().color(QPalette::Button), kYellow);
        EXPECT_EQ(painted->font(), look.font) << "the weight stays";
        EXPECT_EQ(highlight.highlighted(&window), control);
        EXPECT_NE(highlight.frameFor(control), nullptr);
        break;
    case FocusHighlight::Kind::FrameOnly:
        EXPECT_TRUE(Look(painted) == look) << "colour and weight stay";
        EXPECT_EQ(highlight.highlighted(&window), control);
        EXPECT_NE(highlight.frameFor(control), nullptr);
        break;
    case FocusHighlight::Kind::Untouched:
        // An untouched control still receives the focus. The highlight must then leave the window
        // altogether, including the frame that was around the previous entry.
        EXPECT_TRUE(Look(painted) == look);
        EXPECT_EQ(highlight.highlighted(&window), nullptr);
        EXPECT_EQ(framesIn(&window), 0);
        break;
    }
    before->setFocus();
    EXPECT_TRUE(Look(painted) == look);
}

// Only the editable form has a line edit; for the other, lineEdit() is null, so the case that
// inspects the entry part has to pass true.
QWidget *comboWith(bool editable)
{
    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("Autos"), QStringLiteral("Motos")});
    combo->setEditable(editable);
    return combo;
}

using K = FocusHighlight::Kind;

// The editable combo appears twice: once looking at its entry part, which is fully lit, and once
// at the combo itself, which keeps its colours. The last argument turns each name into part of the
// test's name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FocusHighlightKind,
    ::testing::Values(
        KindCase{"ReadOnlyEntry", [] { auto *e = new QLineEdit; e->setReadOnly(true); return e; }, K::Full},
        KindCase{"MultiLineText", [] { return new QPlainTextEdit; }, K::Full},
        KindCase{"SpinBox", [] { return new QSpinBox; }, K::Full},
        KindCase{"DateEdit", [] { return new QDateEdit; }, K::Full},
        KindCase{"CheckBox", [] { return new QCheckBox(QStringLiteral("Exento")); }, K::Full},
        KindCase{"RadioButton", [] { return new QRadioButton(QStringLiteral("Autos")); }, K::Full},
        // Only the entry part of a combo turns yellow.
        KindCase{"ComboEntryPart", [] { return comboWith(true); }, K::Full,
                 [](QWidget *w) -> QWidget * { return static_cast<QComboBox *>(w)->lineEdit(); }},
        KindCase{"ComboItself", [] { return comboWith(true); }, K::FrameOnly},
        KindCase{"DropList", [] { return comboWith(false); }, K::FrameOnly},
        KindCase{"ListBox", [] { return new QListWidget; }, K::FrameOnly},
        KindCase{"Table", [] { return new QTableWidget(2, 2); }, K::FrameOnly},
        // A page to read, as the guide's viewer shows: bold on yellow would hide its own bold words.
        KindCase{"TextToRead", [] { return new QTextBrowser; }, K::FrameOnly},
        KindCase{"Button", [] { return new QPushButton(QStringLiteral("Grabar")); }, K::Button},
        KindCase{"LookupButton", [] { return new QToolButton; }, K::Button},
        KindCase{"Label", [] { auto *l = new QLabel(QStringLiteral("Dominio")); l->setFocusPolicy(Qt::StrongFocus); return l; }, K::Untouched}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FocusHighlightTest, FrameFollowsTheControlAndGoesWithItWhenHiddenOrDeleted)
{
    QWidget window;
    window.resize(300, 200);
    auto *first = new QLineEdit(&window);
    first->setGeometry(40, 10, 100, 24);
    auto *second = new QLineEdit(&window);
    second->setGeometry(40, 50, 100, 24);
    auto *third = new QLineEdit(&window);
    third->setGeometry(40, 90, 100, 24);
    const Look firstBefore(first);
    ASSERT_TRUE(showActive(window));

    first->setFocus();
    first->setGeometry(60, 130, 120, 30);
    // No event loop turn is given in between: the drawings move along with the control. 60 - 2 =
    // 58 and 130 - 2 = 128 for the frame, 60 - 8 = 52 for the marker.
    EXPECT_EQ(highlight.frameFor(first)->geometry(), QRect(58, 128, 124, 34));
    EXPECT_EQ(highlight.markerFor(first)->pos(), QPoint(52, 130));

    first->hide();
    EXPECT_TRUE(Look(first) == firstBefore);
    EXPECT_EQ(highlight.frameFor(first), nullptr);
    EXPECT_NE(highlight.highlighted(&window), first);
    {
        SCOPED_TRACE("after hiding the lit control");
        expectDrawingsOnlyAround(highlight, &window);
    }

    second->setFocus();
    ASSERT_TRUE(isLit(second));
    // Only the address is kept, to be compared after the delete; the object behind it is not
    // touched again.
    const void *gone = second;
    delete second;
    EXPECT_NE(static_cast<const void *>(highlight.highlighted(&window)), gone);
    {
        SCOPED_TRACE("after deleting the lit control");
        expectDrawingsOnlyAround(highlight, &window);
    }
    third->setFocus();
    EXPECT_TRUE(isLit(third));
    EXPECT_EQ(highlight.highlighted(&window), third);
}

TEST_F(FocusHighlightTest, EachWindowKeepsItsOwnHighlight)
{
    QWidget list, form;
    auto *locator = new QLineEdit(&list);
    auto *name = new QLineEdit(&form);
    ASSERT_TRUE(showActive(list));
    locator->setFocus();
    ASSERT_TRUE(isLit(locator));

    // Activating the form takes the keyboard away from the list, yet its highlight must stay. This
    // is why highlighted() is asked per window.
    ASSERT_TRUE(showActive(form));
    name->setFocus();
    EXPECT_TRUE(isLit(name));
    EXPECT_TRUE(isLit(locator)) << "the list still shows where its focus is";
    EXPECT_EQ(highlight.highlighted(&list), locator);
    EXPECT_EQ(highlight.highlighted(&form), name);
}

// Does without the fixture, whose highlight would already exist. Here it must start after the
// entry has the focus and end while the window is still open, which the inner block arranges.
TEST(FocusHighlightLifetime, LightsTheFocusedControlAtOnceAndPutsItBackWhenItEnds)
{
    QWidget window;
    auto *name = new QLineEdit(&window);
    const Look before(name);
    ASSERT_TRUE(showActive(window));
    name->setFocus();
    {
        FocusHighlight highlight;
        EXPECT_TRUE(isLit(name));
    }
    EXPECT_TRUE(Look(name) == before);
    EXPECT_EQ(framesIn(&window), 0);
}

} // namespace
