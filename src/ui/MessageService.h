#pragma once

#include "MessageBoxRequest.h"
#include "OwnMessage.h"
#include "StandardMessage.h"

#include <functional>
#include <memory>

class QWidget;

namespace dvk {

class MessagePresenter;

// The one way a window shows a message. Every box is modal; called from a
// worker thread the box still opens on the GUI thread and the worker waits.
class MessageService {
public:
    enum class Answer { Ok, Yes, No, Cancel };

    MessageService();
    ~MessageService();
    MessageService(const MessageService &) = delete;
    MessageService &operator=(const MessageService &) = delete;

    // The system's own message; returns the 1-based number of the button
    // pressed. Escape answers only a box with a single button.
    int ask(const OwnMessage &m, QWidget *parent = nullptr);

    // A standard message of the catalogue. After OK of a fatal or program
    // message the fatal handler runs.
    Answer show(const StandardMessage &m, QWidget *parent = nullptr);

    // By default the process ends at once with status 0.
    void setFatalHandler(std::function<void()> handler);

    // Who puts the boxes on screen: the real message box unless a script has
    // taken over. nullptr stands for the real box, both ways; setPresenter
    // returns the presenter it replaces.
    MessagePresenter *setPresenter(MessagePresenter *presenter);
    MessagePresenter *presenter() const;

    static MessageBoxRequest request(const OwnMessage &m);
    static MessageBoxRequest request(const StandardMessage &m);
    // The 1-based button of an answer in a standard set; 0 when the set lacks it.
    static int buttonFor(ButtonSet set, Answer answer);
    static Answer answerFor(ButtonSet set, int button);

private:
    int present(const MessageBoxRequest &request, QWidget *parent);

    std::unique_ptr<MessagePresenter> m_realBox;
    MessagePresenter *m_presenter;
    std::function<void()> m_fatalHandler;
};

// The program's message service, shared by every window.
MessageService &messages();

} // namespace dvk
