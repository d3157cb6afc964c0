#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <thread>

namespace dvk {

// The start-up check of every journal of the working folder: on a thread and
// connections of its own, never holding the clerk up; a break found is told
// through the message service once the frame's event loop runs.
class JournalWatch : public QObject {
    Q_OBJECT
public:
    explicit JournalWatch(QObject *parent = nullptr);
    ~JournalWatch() override;   // stops a walk still going and waits for it

    void start(const QString &workingFolder, const QString &ownerKey);

signals:
    // Empty when every chain held.
    void checked(const QString &problems);

private:
    std::atomic<bool> m_stop = false;
    std::thread m_worker;
};

} // namespace dvk
