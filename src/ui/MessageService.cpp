/*
 * Turns the program's own and catalogue messages into a MessageBoxRequest, has a presenter show it
 * on the GUI thread, and maps the button pressed back to the caller's answer. Both ask and show
 * build the request on the calling thread and then cross over through onGuiThread. The presenter
 * can be swapped while the built-in box stays owned by the service, and messages() hands out one
 * shared instance.
 */
#include "MessageService.h"

#include "MessageBoxPresenter.h"
#include "MessageCatalog.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cstdlib>

namespace dvk {

namespace {

MessageIcon iconOf(MessageLevel level)
{
    return level == MessageLevel::Question ? MessageIcon::Question : MessageIcon::Exclamation;
}

// Boxes belong to the GUI thread; a worker waits there for the answer.
template <typename Fn>
auto onGuiThread(Fn fn) -> decltype(fn())
{
    QCoreApplication *app = QCoreApplication::instance();
    // Run in place when already on the GUI thread: a blocking queued call to one's own thread
    // would deadlock. Without an application object there is no thread to hand the call to.
    if (!app || QThread::currentThread() == app->thread())
        return fn();
    decltype(fn()) result{};
    QMetaObject::invokeMethod(app, [&] { result = fn(); }, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace

MessageService::MessageService()
    : m_realBox(std::make_unique<MessageBoxPresenter>())
    , m_presenter(m_realBox.get())
{
}

MessageService::~MessageService() = default;

MessageBoxRequest MessageService::request(const OwnMessage &m)
{
    MessageBoxRequest r;
    r.caption = m.caption;
    r.text = QString(m.text).replace(QLatin1Char('|'), QLatin1Char('\n'));
    r.icon = m.icon;
    if (!m.buttons.isEmpty())
        r.buttons = m.buttons.split(QLatin1Char('|'));
    // Button numbers are 1-based, so with two buttons a default of 0 becomes 1 and a default of 5
    // becomes 2.
    r.defaultButton = std::clamp(m.defaultButton, 1, r.buttonCount());
    return r;
}

MessageBoxRequest MessageService::request(const StandardMessage &m)
{
    const FormattedMessage f = MessageCatalog::format(m);
    MessageBoxRequest r;
    r.standardId = static_cast<int>(m.id);
    r.caption = f.caption;
    r.text = f.text;
    r.icon = iconOf(f.level);
    r.standardButtons = f.buttons;
    r.defaultButton = f.defaultButton;
    return r;
}

int MessageService::buttonFor(ButtonSet set, Answer answer)
{
    switch (set) {
    case ButtonSet::Ok:
        return answer == Answer::Ok ? 1 : 0;
    case ButtonSet::YesNo:
        return answer == Answer::Yes ? 1 : answer == Answer::No ? 2 : 0;
    case ButtonSet::YesNoCancel:
        return answer == Answer::Yes ? 1 : answer == Answer::No ? 2 : answer == Answer::Cancel ? 3 : 0;
    }
    return 0;
}

MessageService::Answer MessageService::answerFor(ButtonSet set, int button)
{
    // The set has to be known because button 1 means Ok in one set and Yes in the others. A number
    // past 2 is Cancel only where the set has a Cancel, otherwise No.
    if (set == ButtonSet::Ok)
        return Answer::Ok;
    if (button == 1)
        return Answer::Yes;
    if (button == 2)
        return Answer::No;
    return set == ButtonSet::YesNoCancel ? Answer::Cancel : Answer::No;
}

int MessageService::ask(const OwnMessage &m, QWidget *parent)
{
    const MessageBoxRequest r = request(m);
    // Capturing by reference holds because onGuiThread returns only after the box has been
    // answered.
    return onGuiThread([&] { return present(r, parent); });
}

MessageService::Answer MessageService::show(const StandardMessage &m, QWidget *parent)
{
    const MessageBoxRequest r = request(m);
    const bool endsProgram = MessageCatalog::format(m).endsProgram;
    return onGuiThread([&] {
        const Answer answer = answerFor(r.standardButtons, present(r, parent));
        // Still on the GUI thread here, so a waiting worker gets its answer only once the handler
        // has returned.
        if (endsProgram) {
            if (m_fatalHandler)
                m_fatalHandler();
            else
                std::exit(0);
        }
        return answer;
    });
}

void MessageService::setFatalHandler(std::function<void()> handler)
{
    m_fatalHandler = std::move(handler);
}

MessagePresenter *MessageService::setPresenter(MessagePresenter *presenter)
{
    // The result can be passed back to setPresenter to restore the earlier state. A presenter set
    // here is not owned and must outlive its use.
    MessagePresenter *previous = m_presenter == m_realBox.get() ? nullptr : m_presenter;
    m_presenter = presenter ? presenter : m_realBox.get();
    return previous;
}

MessagePresenter *MessageService::presenter() const
{
    return m_presenter == m_realBox.get() ? nullptr : m_presenter;
}

int MessageService::present(const MessageBoxRequest &request, QWidget *parent)
{
    const int button = m_presenter->present(request, parent);
    return std::clamp(button, 1, request.buttonCount());
}

MessageService &messages()
{
    static MessageService service;
    return service;
}

} // namespace dvk
