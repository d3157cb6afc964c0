/*
 * Takes the place of the message service's presenter and answers each message from a queue of
 * expected entries, in order. A message is recorded first, then compared with the front entry, and
 * its answer is turned into a 1-based button number. Failures are collected and also passed to the
 * reporter, if there is one. The destructor reports what is left and puts the previous presenter
 * back, so nested scripts must end in reverse order.
 */
#include "ScriptedAnswers.h"

namespace dvk {

namespace {

QString describe(const MessageBoxRequest &r)
{
    QString who = r.standardId ? QStringLiteral("standard message %1 ").arg(r.standardId) : QString();
    return who + QStringLiteral("\"%1\": \"%2\"").arg(r.caption, r.text);
}

QString describe(int standardId, const QString &caption)
{
    return standardId ? QStringLiteral("standard message %1").arg(standardId)
                      : QStringLiteral("\"%1\"").arg(caption);
}

} // namespace

ScriptedAnswers::ScriptedAnswers(FailureReporter report, MessageService &service)
    : m_service(service)
    , m_previous(service.setPresenter(this))
    , m_report(std::move(report))
{
}

ScriptedAnswers::~ScriptedAnswers()
{
    // The reporter can be called from here, so whatever it captures must outlive this object, and
    // it must not throw out of a destructor.
    for (const Expected &e : m_expected)
        fail(QStringLiteral("expected message never shown: %1").arg(describe(e.standardId, e.caption)));
    m_service.setPresenter(m_previous);
}

ScriptedAnswers &ScriptedAnswers::expect(const QString &caption, int button)
{
    m_expected.push_back({0, caption, button, {}, {}});
    return *this;
}

ScriptedAnswers &ScriptedAnswers::expect(const QString &caption, const QString &buttonCaption)
{
    m_expected.push_back({0, caption, 0, buttonCaption, {}});
    return *this;
}

ScriptedAnswers &ScriptedAnswers::expect(StdMsg id, MessageService::Answer answer)
{
    m_expected.push_back({static_cast<int>(id), {}, 0, {}, answer});
    return *this;
}

int ScriptedAnswers::present(const MessageBoxRequest &request, QWidget *)
{
    m_shown << request;
    if (m_expected.empty()) {
        fail(QStringLiteral("unexpected message %1").arg(describe(request)));
        return request.defaultButton;
    }
    // A copy, because pop_front() destroys the entry while its answer is still needed.
    const Expected e = m_expected.front();
    // An entry for a caption matches only messages with id 0, so a standard message with the same
    // caption does not use it up.
    const bool matches = e.standardId ? request.standardId == e.standardId
                                      : request.standardId == 0 && request.caption == e.caption;
    if (!matches) {
        // The entry stays in the queue, so a later message can still match it.
        fail(QStringLiteral("unexpected message %1 while waiting for %2")
                 .arg(describe(request), describe(e.standardId, e.caption)));
        return request.defaultButton;
    }
    m_expected.pop_front();

    int button = e.button;
    if (e.standardId)
        button = MessageService::buttonFor(request.standardButtons, e.answer);
    else if (!e.buttonCaption.isNull())
        button = int(request.buttons.indexOf(e.buttonCaption)) + 1;
    if (button < 1 || button > request.buttonCount()) {
        fail(QStringLiteral("the scripted answer is not a button of %1").arg(describe(request)));
        return request.defaultButton;
    }
    return button;
}

void ScriptedAnswers::fail(const QString &failure)
{
    m_failures << failure;
    if (m_report)
        m_report(failure);
}

} // namespace dvk
