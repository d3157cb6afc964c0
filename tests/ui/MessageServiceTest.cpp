/*
 * Tests messages in two ways: with real QMessageBox windows answered by clicks and keys, and with
 * scripted or recorded presenters that show what the service asks for. A call to ask() or show()
 * returns only once the box is answered, so the real-box tests first arm onMessageBox and then
 * make the call. The driver runs inside the box's event loop and stores what it sees in the test's
 * local variables, which are compared after the call. The remaining tests cover the standard
 * messages' levels, the end of the program after a fatal one, and a call from a worker thread.
 */
#include "KeyboardNavigation.h"
#include "MessagePresenter.h"
#include "MessageService.h"
#include "ScriptedMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace dvk;
using Answer = MessageService::Answer;

namespace {

std::string s(const QString &q) { return q.toStdString(); }

// Runs `drive` on the message box the code under test opens, inside that
// box's own event loop. A box the driver leaves open fails the test and is
// closed, so nothing hangs.
void onMessageBox(std::function<void(QMessageBox *)> drive)
{
    // The timer lives on the heap because this function returns before any box exists. The driver
    // is copied into the callback, but what it captured by reference is not, so the caller's
    // variables must live until the box has been answered.
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, drive] {
        // The cast gives null for any other modal widget, and the timer then simply tries again.
        // QPointer turns null if the box is destroyed while the driver or a wait is running.
        QPointer<QMessageBox> box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // The waits below process events, so a timer still running would fire again and drive the
        // same box twice.
        poll->stop();
        poll->deleteLater();
        // Access keys with Alt reach only the active window, as for the clerk.
        if (!QTest::qWaitForWindowActive(box))
            ADD_FAILURE() << "the message box never became the active window";
        drive(box);
        // Access keys press their button the animated way, a moment later.
        (void)QTest::qWaitFor([&] { return !box || !box->isVisible(); });
        // Closing a forgotten box here lets the blocked call return, so the test ends with a
        // failure instead of waiting forever.
        if (box && box->isVisible()) {
            ADD_FAILURE() << "the message box was left open";
            box->done(0);
        }
    });
    poll->start();
}

// The buttons as the clerk sees them, left to right.
QList<QAbstractButton *> buttonsLeftToRight(QMessageBox *box)
{
    QList<QAbstractButton *> buttons = box->buttons();
    // Buttons may sit in nested widgets, so their own x would be relative to different parents;
    // mapTo gives positions in the box that can be compared.
    std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton *a, QAbstractButton *b) {
        return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
    });
    return buttons;
}

QWidget *keyTarget(QMessageBox *box)
{
    // QTest sends a key to exactly the widget it is given. When no child has the focus, the box
    // itself takes the key.
    return box->focusWidget() ? box->focusWidget() : box;
}

// The message boxes the clerk meets, with the keyboard helpers every window has.
class RealBox : public ::testing::Test {
protected:
    // Present so that keys pressed in a box pass through the same navigation as in the other
    // windows.
    KeyboardNavigation navigation;
    MessageService service;
};

// `buttons` holds the labels separated by "|", with "&" before the access key. `click` is one
// whole label including its "&", and `expected` is that button's position counted from 1.
struct ClickCase {
    const char *buttons;
    const char *click;
    int expected;
};

void PrintTo(const ClickCase &c, std::ostream *os) { *os << c.buttons << " pressing " << c.click; }

class RealBoxClick : public RealBox, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(RealBoxClick, ButtonsShowInTheOrderGivenAndNumberFromOne)
{
    const ClickCase c = GetParam();
    QStringList shown;
    QString text, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    onMessageBox([&](QMessageBox *box) {
        text = box->text();
        caption = box->windowTitle();
        icon = box->icon();
        for (QAbstractButton *b : buttonsLeftToRight(box)) {
            shown << b->text();
            // Clicking hides the box, but its event loop cannot return before this driver does, so
            // the remaining labels can still be read. With "&Continua" clicked first, "&Corrige"
            // is still recorded.
            if (b->text() == QLatin1String(c.click))
                b->click();
        }
    });
    // The "|" in the text stands for a line break, as the comparison below shows, whereas in the
    // button string it separates labels.
    const int answer = service.ask({QStringLiteral("El dominio no tiene un formato válido.|¿Continúa?"),
                                    QStringLiteral("Posible ERROR"), MessageIcon::Exclamation,
                                    QLatin1String(c.buttons), 1});
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(shown, QString::fromLatin1(c.buttons).split(QLatin1Char('|')));
    EXPECT_EQ(s(text), "El dominio no tiene un formato válido.\n¿Continúa?");
    EXPECT_EQ(s(caption), "Posible ERROR");
    EXPECT_EQ(icon, QMessageBox::Warning);
}

// Test names may hold only letters, digits and underscores, so the leading "&" is skipped:
// "&Corrige" becomes "Corrige". The clicked labels must therefore differ from case to case.
INSTANTIATE_TEST_SUITE_P(Buttons, RealBoxClick,
                         ::testing::Values(ClickCase{"&Continua|&Corrige", "&Corrige", 2},
                                           ClickCase{"&Continua|&Corrige", "&Continua", 1},
                                           ClickCase{"&Uno|&Dos|&Tres", "&Tres", 3}),
                         [](const auto &info) { return std::string(info.param.click + 1); });

// Marks a step that closes the window instead of sending a key; Qt's key values are not negative,
// so it cannot be mistaken for one.
constexpr int kCloseBox = -1;

struct Key {
    int key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct KeyCase {
    const char *name;
    const char *buttons;
    int defaultButton;
    std::vector<Key> keys;   // every key but the last must leave the box open
    int expected;
};

void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.name; }

class RealBoxKeys : public RealBox, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(RealBoxKeys, KeysAnswerAsTheClerkExpects)
{
    const KeyCase c = GetParam();
    onMessageBox([&](QMessageBox *box) {
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            // Checked before each key but the first. A box that closes too early is reported with
            // the index of the next key, instead of passing because its answer happened to match.
            if (i > 0 && !box->isVisible()) {
                ADD_FAILURE() << "the box closed before key " << i;
                return;
            }
            // close() takes the path of the window's own close button, which must do nothing when
            // two buttons leave the answer open.
            if (c.keys[i].key == kCloseBox)
                box->close();
            else
                QTest::keyClick(keyTarget(box), Qt::Key(c.keys[i].key), c.keys[i].modifiers);
        }
    });
    const int answer = service.ask({QStringLiteral("La fecha del acto es posterior a la de cobro."),
                                    QStringLiteral("Posible ERROR"), MessageIcon::Information,
                                    QLatin1String(c.buttons), c.defaultButton});
    EXPECT_EQ(answer, c.expected);
}

// Cases that expect a key to be ignored follow it with one that answers: Escape on "&Si|&No" must
// leave the box open, and N then gives 2. In "Co&ntinua|&Corrige" the first label begins with C
// but its access key is N, so Alt+C must give 2. An empty button string shows the standard Ok box,
// which answers 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, RealBoxKeys,
    ::testing::Values(KeyCase{"EnterPressesTheSecondWhenDefault", "&Acepta|&Corrige", 2, {{Qt::Key_Return}}, 2},
                      KeyCase{"EnterPressesTheFirstWhenDefault", "&Acepta|&Corrige", 1, {{Qt::Key_Return}}, 1},
                      KeyCase{"KeypadEnter", "&Acepta|&Corrige", 2, {{Qt::Key_Enter, Qt::KeypadModifier}}, 2},
                      KeyCase{"AccessKeyLetter", "&Acepta|&Corrige", 1, {{Qt::Key_C}}, 2},
                      KeyCase{"AccessKeyWithAlt", "&Acepta|&Corrige", 1, {{Qt::Key_C, Qt::AltModifier}}, 2},
                      KeyCase{"AccessKeyInsideTheWord", "Co&ntinua|&Corrige", 2, {{Qt::Key_N, Qt::AltModifier}}, 1},
                      KeyCase{"AccessKeyBesideOneInsideAWord", "Co&ntinua|&Corrige", 1, {{Qt::Key_C, Qt::AltModifier}}, 2},
                      KeyCase{"ArrowMovesThenEnterPresses", "&Acepta|&Corrige", 1, {{Qt::Key_Right}, {Qt::Key_Return}}, 2},
                      KeyCase{"EscapeAnswersASingleButton", "&Acepta", 1, {{Qt::Key_Escape}}, 1},
                      KeyCase{"EscapeAnswersTheStandardOk", "", 1, {{Qt::Key_Escape}}, 1},
                      KeyCase{"EscapeDoesNothingWithTwoButtons", "&Si|&No", 1, {{Qt::Key_Escape}, {Qt::Key_N}}, 2},
                      KeyCase{"CloseBoxDoesNothingWithTwoButtons", "&Si|&No", 2, {{kCloseBox}, {Qt::Key_Return}}, 2}),
    [](const auto &info) { return std::string(info.param.name); });

// Describes one standard message: the buttons and icon its box must show, one way to answer it,
// and the Answer that must come back.
struct StandardCase {
    StdMsg id;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon;
    int key;                                  // pressed in the box, or 0 to click `click`
    QMessageBox::StandardButton click;
    Answer expected;
};

void PrintTo(const StandardCase &c, std::ostream *os)
{
    *os << "message " << static_cast<int>(c.id) << (c.key ? " by key" : " by click");
}

class RealStandardBox : public RealBox, public ::testing::WithParamInterface<StandardCase> {};

TEST_P(RealStandardBox, ShowsTheStandardSetAndAnswersByIt)
{
    const StandardCase c = GetParam();
    QMessageBox::StandardButtons shown;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    onMessageBox([&](QMessageBox *box) {
        // The flags are joined into one set, so the comparison covers which buttons are there and
        // not their order.
        for (QAbstractButton *b : box->buttons())
            shown |= box->standardButton(b);
        icon = box->icon();
        // A non-zero key takes precedence over `click`. If the wanted button is missing nothing is
        // clicked, and onMessageBox reports the box as left open.
        if (c.key)
            QTest::keyClick(keyTarget(box), Qt::Key(c.key));
        else if (QAbstractButton *b = box->button(c.click))
            b->click();
    });
    const Answer answer = service.show(StandardMessage{c.id, QStringLiteral("AUTOS/SELLADOS/REC2026.DVK"), {}, {}, {}});
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(shown, c.buttons);
    EXPECT_EQ(icon, c.icon);
}

const auto kYesNoCancel = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
const auto kYesNo = QMessageBox::Yes | QMessageBox::No;

// The cases with Return also show which button is the default: Cancel for SaveChanges, Yes for
// ConfirmDelete and Ok for DuplicateKey. The cases with key 0 click a button to reach the other
// answers.
INSTANTIATE_TEST_SUITE_P(
    Standard, RealStandardBox,
    ::testing::Values(
        // "Guardar Registro": Enter must not save by surprise.
        StandardCase{StdMsg::SaveChanges, kYesNoCancel, QMessageBox::Question, Qt::Key_Return, {}, Answer::Cancel},
        StandardCase{StdMsg::SaveChanges, kYesNoCancel, QMessageBox::Question, 0, QMessageBox::Yes, Answer::Yes},
        StandardCase{StdMsg::SaveChanges, kYesNoCancel, QMessageBox::Question, 0, QMessageBox::No, Answer::No},
        StandardCase{StdMsg::ConfirmDelete, kYesNo, QMessageBox::Question, Qt::Key_Return, {}, Answer::Yes},
        StandardCase{StdMsg::ConfirmDelete, kYesNo, QMessageBox::Question, 0, QMessageBox::No, Answer::No},
        StandardCase{StdMsg::DuplicateKey, QMessageBox::Ok, QMessageBox::Warning, Qt::Key_Return, {}, Answer::Ok}),
    [](const auto &info) {
        // The same message appears in several cases, so the case index is added to keep the names
        // unique.
        return "Id" + std::to_string(static_cast<int>(info.param.id)) + "_" + std::to_string(info.index);
    });

// What a standard message must ask of the presenter. `defaultButton` counts from 1 within the set,
// so 3 in YesNoCancel is Cancel; `fatalCalls` is how often the fatal handler must run.
struct LevelCase {
    StdMsg id;
    MessageIcon icon;
    ButtonSet buttons;
    int defaultButton;
    Answer answer;
    int fatalCalls;
};

void PrintTo(const LevelCase &c, std::ostream *os) { *os << "message " << static_cast<int>(c.id); }

class StandardPresentation : public ::testing::TestWithParam<LevelCase> {};

TEST_P(StandardPresentation, LevelGivesIconButtonsAndWhatFollows)
{
    const LevelCase c = GetParam();
    MessageService service;
    ScriptedMessages script(service);
    script.expect(c.id, c.answer);
    int fatalCalls = 0;
    // Stays -1 unless the handler runs. The handler stores how many messages had been shown by
    // then, so 1 proves the message came before the end of the program.
    qsizetype shownAtFatal = -1;
    service.setFatalHandler([&] {
        ++fatalCalls;
        shownAtFatal = script.shown().size();
    });

    EXPECT_EQ(service.show(StandardMessage{c.id, QStringLiteral("General/Rubros.DVK"), {}, {}, {}}), c.answer);

    // An ASSERT, because first() below must not be called on an empty list.
    ASSERT_EQ(script.shown().size(), 1);
    const MessageBoxRequest &r = script.shown().first();
    EXPECT_EQ(r.standardId, static_cast<int>(c.id));
    EXPECT_EQ(r.icon, c.icon);
    EXPECT_EQ(r.standardButtons, c.buttons);
    // A standard message names its buttons through the ButtonSet, so the list of custom labels has
    // to stay empty.
    EXPECT_TRUE(r.buttons.isEmpty());
    EXPECT_EQ(r.defaultButton, c.defaultButton);
    EXPECT_EQ(fatalCalls, c.fatalCalls);
    if (c.fatalCalls) {
        EXPECT_TRUE(r.text.endsWith(QStringLiteral("  Press OK to end this application"))) << s(r.text);
        EXPECT_EQ(shownAtFatal, 1) << "the program ends only after the clerk has read the message";
    }
}

// DuplicateKey, CreateError and TableNotOpen share icon, button and default; they differ in
// whether the fatal handler runs. For SaveChanges the scripted No is not the default Cancel, so
// the test shows that the presenter's answer is what comes back.
INSTANTIATE_TEST_SUITE_P(
    Levels, StandardPresentation,
    ::testing::Values(LevelCase{StdMsg::SaveChanges, MessageIcon::Question, ButtonSet::YesNoCancel, 3, Answer::No, 0},
                      LevelCase{StdMsg::ConfirmDelete, MessageIcon::Question, ButtonSet::YesNo, 1, Answer::Yes, 0},
                      LevelCase{StdMsg::DuplicateKey, MessageIcon::Exclamation, ButtonSet::Ok, 1, Answer::Ok, 0},
                      LevelCase{StdMsg::CreateError, MessageIcon::Exclamation, ButtonSet::Ok, 1, Answer::Ok, 1},
                      LevelCase{StdMsg::TableNotOpen, MessageIcon::Exclamation, ButtonSet::Ok, 1, Answer::Ok, 1}),
    [](const auto &info) { return "Id" + std::to_string(static_cast<int>(info.param.id)); });

TEST(MessageServiceDeathTest, FatalMessageEndsTheProgramAtOnceWithStatusZero)
{
    // The "threadsafe" style starts the test program anew for the child process instead of only
    // forking, which matters because Qt may already have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No fatal handler is set here, so the service's own way of ending the program is what runs.
    // If show() returned, _Exit(3) would end the child with a status other than the expected 0.
    EXPECT_EXIT(
        {
            MessageService service;
            ScriptedAnswers script({}, service);
            script.expect(StdMsg::OpenError, Answer::Ok);
            service.show(StandardMessage{StdMsg::OpenError, QStringLiteral("General/DORVIKA.TPS"), {}, {}, {}});
            std::_Exit(3);   // reached only when the program went on
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(MessageService, MessageFromAWorkerThreadOpensOnTheGuiThread)
{
    // Takes the place of a real box: it notes the thread it is called on and answers 2, which
    // differs from the default button 1 in the request.
    struct Recorder : MessagePresenter {
        QThread *thread = nullptr;
        int present(const MessageBoxRequest &, QWidget *) override
        {
            thread = QThread::currentThread();
            return 2;
        }
    } recorder;
    MessageService service;
    service.setPresenter(&recorder);

    int answer = 0;
    // The worker writes `answer` and the test reads it only after wait() has returned, so the two
    // threads never touch it at the same time.
    QThread *worker = QThread::create([&] {
        answer = service.ask({QStringLiteral("¿Sigue?"), QStringLiteral("VERIFIQUE"), MessageIcon::Question,
                              QStringLiteral("&Si|&No"), 1});
    });
    // The GUI thread must keep processing events while the worker waits for its answer. Calling
    // wait() straight away would block both threads, each waiting for the other.
    QEventLoop loop;
    // Connected before the start, so that even a worker that ends at once still stops the loop.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // finished() is emitted shortly before the thread has really ended, and a QThread must not be
    // deleted while it is still running.
    worker->wait();
    delete worker;

    EXPECT_EQ(recorder.thread, qApp->thread());
    EXPECT_EQ(answer, 2);
}

} // namespace
