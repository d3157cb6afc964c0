#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace dvk {

class Progress;

// The window that shows long work going on: a thermometer, "N% Completed"
// and a cancel button. The work runs on a thread of its own, so the window
// stays responsive; it appears only when the work lasts more than a moment.
class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    using Job = std::function<void(Progress &)>;

    struct Options {
        QString title = QStringLiteral("Processing Records");
        QString cancelCaption = QStringLiteral("Cancel");
        bool messageLine = false;   // an empty line of text above the percentage
        // Called on the caller's thread at the window's pace while the job runs,
        // before the window shows too: to show what the job has made so far.
        std::function<void()> whileRunning = {};
    };

    // Runs the job on a worker thread and waits for it, the window modal
    // meanwhile. The job's Progress::advance answers false once the clerk has
    // cancelled (button, Escape or close box). Returns true when the job ran
    // to its end without a cancel. An exception thrown by the job is thrown
    // again here, on the caller's thread.
    static bool run(QWidget *parent, const QString &title, Job job);
    static bool run(QWidget *parent, const Options &options, Job job);

    static constexpr int showDelayMs = 300;     // a job shorter than this shows no window
    static constexpr int refreshMs = 100;       // the thermometer follows at this pace, not per record

    static QString percentText(int percent);    // "42% Completed"

protected:
    void reject() override;

private:
    class Tracker;
    ProgressWindow(QWidget *parent, const Options &options, Tracker &tracker);
    void refresh();
    void showPercent();
    void cancel();

    Tracker &m_tracker;
    std::function<void()> m_whileRunning;
    QProgressBar *m_bar;
    QLabel *m_percent;
    QPushButton *m_cancel;
    int m_shown = -1;
};

} // namespace dvk
