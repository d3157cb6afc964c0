#pragma once

#include "MessagePresenter.h"
#include "MessageService.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

namespace dvk {

// Answers every message box from a script while it lives, so that a test
// never waits on a modal box. Each message must match the next expected
// entry; one that does not is reported as a failure and answered with its
// default button, so the code under test goes on. Expected entries never
// shown are reported when the script ends.
class ScriptedAnswers : public MessagePresenter {
public:
    using FailureReporter = std::function<void(const QString &failure)>;

    explicit ScriptedAnswers(FailureReporter report = {}, MessageService &service = messages());
    ~ScriptedAnswers() override;
    ScriptedAnswers(const ScriptedAnswers &) = delete;
    ScriptedAnswers &operator=(const ScriptedAnswers &) = delete;

    // One of the system's own messages, known by its caption, answered with
    // the 1-based button or with the button of that caption ("&Corrige").
    ScriptedAnswers &expect(const QString &caption, int button);
    ScriptedAnswers &expect(const QString &caption, const QString &buttonCaption);
    // A standard message, known by its id.
    ScriptedAnswers &expect(StdMsg id, MessageService::Answer answer);

    // Every message shown so far, expected or not, in order.
    const QList<MessageBoxRequest> &shown() const { return m_shown; }
    const QStringList &failures() const { return m_failures; }
    int pending() const { return int(m_expected.size()); }

    int present(const MessageBoxRequest &request, QWidget *parent) override;

private:
    struct Expected {
        int standardId = 0;
        QString caption;
        int button = 0;
        QString buttonCaption;
        MessageService::Answer answer = MessageService::Answer::Ok;
    };
    void fail(const QString &failure);

    MessageService &m_service;
    MessagePresenter *m_previous;
    FailureReporter m_report;
    std::deque<Expected> m_expected;
    QList<MessageBoxRequest> m_shown;
    QStringList m_failures;
};

} // namespace dvk
