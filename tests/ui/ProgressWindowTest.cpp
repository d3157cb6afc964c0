/*
 * A long job runs on a worker thread behind a progress window, and these tests check that `run()`
 * tells completion, cancelling and failure apart. The job's lambda reports through `Progress` on
 * the worker, while a timer on the GUI thread looks at the window and acts on it. `run()` returns
 * only after the job has ended, so a watcher has to be started before it. Where the two sides must
 * wait for each other, they do so through atomics.
 */
#include "ProgressWindow.h"

#include "Progress.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

using namespace dvk;

namespace {

using Clock = std::chrono::steady_clock;

// Waits on the worker for a condition, giving up after a long while so that
// a broken window fails the test instead of hanging it.
bool waitFor(const std::function<bool()> &condition)
{
    // The steady clock is not moved by changes of the system time, so the limit is a true 30
    // seconds. The condition is tested before the clock, so one that already holds returns at
    // once.
    const auto giveUp = Clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (Clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// `run()` hands out no pointer to its window, so it is looked up among the top-level widgets. Call
// this on the GUI thread only. A hidden window counts as none, which lets the tests check after
// `run()` that nothing is left on screen.
ProgressWindow *shownProgressWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *p = qobject_cast<ProgressWindow *>(w); p && p->isVisible())
            return p;
    }
    return nullptr;
}

// Calls `step` on the GUI thread every few milliseconds with the visible
// progress window (or nullptr) until it answers true.
void watchWindow(std::function<bool(ProgressWindow *)> step)
{
    // The timer has no parent and outlives this function, deleting itself once `step` answers
    // true. `step` is copied, but what it captures by reference is not, so it must answer true
    // before the test's locals go out of scope.
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, step] {
        if (step(shownProgressWindow())) {
            poll->stop();
            // The timer is still emitting `timeout` at this point, so it must not be deleted
            // directly.
            poll->deleteLater();
        }
    });
    poll->start();
}

TEST(ProgressWindow, RunsTheJobOffTheGuiThreadToItsEnd)
{
    std::atomic<QThread *> jobThread{nullptr};
    std::int64_t steps = 0;
    bool everRefused = false;
    const bool completed = ProgressWindow::run(nullptr, QString(), [&](Progress &progress) {
        jobThread = QThread::currentThread();
        progress.setTotal(200000);
        for (std::int64_t i = 1; i <= 200000; ++i) {
            // Collects the refusals, so a single one among the 200000 calls is still seen at the
            // end. These plain variables are read only after `run()` has returned.
            everRefused |= !progress.advance(i);
            ++steps;
        }
    });
    EXPECT_TRUE(completed);
    EXPECT_NE(jobThread.load(), nullptr);
    EXPECT_NE(jobThread.load(), qApp->thread());
    EXPECT_EQ(steps, 200000);
    EXPECT_FALSE(everRefused);
    EXPECT_EQ(shownProgressWindow(), nullptr);
}

struct CancelCase {
    const char *name;
    std::function<void(ProgressWindow *)> cancel;
};

// Lets GoogleTest show the case's name instead of the raw bytes of the struct.
void PrintTo(const CancelCase &c, std::ostream *os) { *os << c.name; }

class ProgressWindowCancel : public ::testing::TestWithParam<CancelCase> {};

TEST_P(ProgressWindowCancel, StopsTheJobAndRunAnswersFalse)
{
    const CancelCase c = GetParam();
    // The two flags form a handshake: the worker sets `refused` when `advance()` first answers
    // false, and the GUI side sets `released` once it has looked at the window.
    std::atomic<bool> refused{false}, released{false};
    QString percentSeen, title;
    bool openAfterCancel = false;

    watchWindow([&](ProgressWindow *window) {
        if (!window)
            return false;
        auto *percent = window->findChild<QLabel *>(QStringLiteral("percent"));
        // An empty `percentSeen` marks the first phase, waiting for the label to reach 50. Filling
        // it before cancelling ensures that the cancel happens once; later ticks only wait for
        // `refused`.
        if (percentSeen.isEmpty()) {
            if (percent->text() != ProgressWindow::percentText(50))
                return false;
            percentSeen = percent->text();
            title = window->windowTitle();
            c.cancel(window);
            return false;
        }
        if (!refused)
            return false;
        // The job has seen the cancel but not ended yet: the window must wait for it.
        openAfterCancel = window->isVisible();
        released = true;
        return true;
    });

    const bool completed = ProgressWindow::run(nullptr, QString(), [&](Progress &progress) {
        progress.setTotal(1000);
        progress.advance(500);
        // Reporting the same 500 of 1000 keeps the label at 50% while the job polls for the
        // cancel.
        waitFor([&] { return !progress.advance(500); });
        refused = true;
        // Holds the job open after the refusal. Without this it could end before the next 5 ms
        // tick, and the window would be gone before anyone saw whether it had waited.
        waitFor([&] { return released.load(); });
    });

    EXPECT_FALSE(completed);
    EXPECT_TRUE(refused);
    EXPECT_EQ(percentSeen.toStdString(), "50% Completed");
    EXPECT_EQ(title.toStdString(), "Processing Records");
    EXPECT_TRUE(openAfterCancel);
    EXPECT_EQ(shownProgressWindow(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ProgressWindowCancel,
    ::testing::Values(CancelCase{"CancelButton",
                                 [](ProgressWindow *w) {
                                     auto *button = w->findChild<QPushButton *>(QStringLiteral("cancel"));
                                     EXPECT_EQ(button->text().toStdString(), "Cancel");
                                     button->click();
                                 }},
                      CancelCase{"Escape", [](ProgressWindow *w) { QTest::keyClick(w, Qt::Key_Escape); }},
                      CancelCase{"CloseBox", [](ProgressWindow *w) { w->close(); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ProgressWindow, WindowClosesWhenTheJobEndsOnItsOwn)
{
    std::atomic<bool> windowShown{false};
    watchWindow([&](ProgressWindow *window) {
        if (window)
            windowShown = true;
        return window != nullptr;
    });
    const bool completed = ProgressWindow::run(nullptr, QStringLiteral("Progreso..."), [&](Progress &progress) {
        progress.setTotal(10);
        std::int64_t done = 0;
        waitFor([&] {
            // The count runs 1 to 9, then 0, and never reaches the total of 10. Completion
            // therefore comes from the job returning, not from the numbers adding up.
            progress.advance(++done % 10);
            return windowShown.load();
        });
    });
    EXPECT_TRUE(windowShown);
    EXPECT_TRUE(completed);
    EXPECT_EQ(shownProgressWindow(), nullptr);
}

TEST(ProgressWindow, AFailureOfTheJobReachesTheCaller)
{
    // The exception is thrown on the worker but must surface from `run()` on the calling thread
    // with its type intact.
    EXPECT_THROW(ProgressWindow::run(nullptr, QString(),
                                     [](Progress &) { throw std::runtime_error("database is locked (5)"); }),
                 std::runtime_error);
}

} // namespace
