#include "ProgressWindow.h"

#include "Progress.h"

#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <exception>

namespace dvk {

// Shared by the worker, which writes, and the window, which reads at its own pace.
class ProgressWindow::Tracker : public Progress {
public:
    void setTotal(std::int64_t total) override { m_total.store(total, std::memory_order_relaxed); }
    bool advance(std::int64_t done) override
    {
        m_done.store(done, std::memory_order_relaxed);
        return !m_cancelled.load(std::memory_order_relaxed);
    }
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    int percent() const
    {
        const std::int64_t total = m_total.load(std::memory_order_relaxed);
        const std::int64_t done = m_done.load(std::memory_order_relaxed);
        return total > 0 ? int(std::clamp<std::int64_t>(done * 100 / total, 0, 100)) : 0;
    }

private:
    std::atomic<std::int64_t> m_total{0};
    std::atomic<std::int64_t> m_done{0};
    std::atomic<bool> m_cancelled{false};
};

QString ProgressWindow::percentText(int percent)
{
    return QStringLiteral("%1% Completed").arg(percent);
}

ProgressWindow::ProgressWindow(QWidget *parent, const Options &options, Tracker &tracker)
    : QDialog(parent)
    , m_tracker(tracker)
    , m_whileRunning(options.whileRunning)
    , m_bar(new QProgressBar(this))
    , m_percent(new QLabel(this))
    , m_cancel(new QPushButton(options.cancelCaption, this))
{
    setWindowTitle(options.title);
    setModal(true);
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(260);
    m_percent->setObjectName(QStringLiteral("percent"));
    m_percent->setAlignment(Qt::AlignCenter);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    if (options.messageLine)
        layout->addWidget(new QLabel(this));
    layout->addWidget(m_percent);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_cancel, &QPushButton::clicked, this, &ProgressWindow::cancel);
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &ProgressWindow::refresh);
    timer->start(refreshMs);
    showPercent();
}

void ProgressWindow::refresh()
{
    if (m_whileRunning)
        m_whileRunning();
    showPercent();
}

void ProgressWindow::showPercent()
{
    const int percent = m_tracker.percent();
    if (percent == m_shown)
        return;
    m_shown = percent;
    m_bar->setValue(percent);
    m_percent->setText(percentText(percent));
}

void ProgressWindow::cancel()
{
    // The window stays until the job has stopped: nothing may run under it.
    m_tracker.cancel();
    m_cancel->setEnabled(false);
}

void ProgressWindow::reject()
{
    cancel();
}

bool ProgressWindow::run(QWidget *parent, const QString &title, Job job)
{
    Options options;
    if (!title.isEmpty())
        options.title = title;
    return run(parent, options, std::move(job));
}

bool ProgressWindow::run(QWidget *parent, const Options &options, Job job)
{
    Tracker tracker;
    ProgressWindow window(parent, options, tracker);
    std::exception_ptr failure;
    QThread *worker = QThread::create([&] {
        try {
            job(tracker);
        } catch (...) {
            failure = std::current_exception();
        }
    });

    bool finished = false;
    QEventLoop waiting;
    connect(worker, &QThread::finished, &window, [&] {
        finished = true;
        waiting.quit();
        if (window.isVisible())
            window.accept();
    });
    QTimer::singleShot(showDelayMs, &waiting, &QEventLoop::quit);
    worker->start();

    // Until the window shows, keys and clicks wait for the work to end, so
    // that nothing reaches the window that started it.
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished)
        window.exec();

    worker->wait();
    delete worker;
    if (failure)
        std::rethrow_exception(failure);
    return !tracker.cancelled();
}

} // namespace dvk
