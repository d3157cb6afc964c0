#pragma once

#include "FieldEdit.h"

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace dvk {

// The entries of one form and what happens as the focus moves through them,
// whether they edit a record or program-wide values. Entering or leaving a
// control queues its reaction until the focus change is over; leaving an
// entry writes its value where it belongs and shows it in its display form.
// A refused value is told where the clerk looks and the focus goes back to
// its entry, and nothing after it happens.
class FormFields : public QObject {
    Q_OBJECT
public:
    // The value where it belongs; nullopt shows the entry blank.
    using Read = std::function<std::optional<FieldValue>()>;
    // Takes a typed value; returns why it was refused, empty when taken.
    using Write = std::function<QString(const FieldValue &)>;
    enum class When { Changed, Always };

    explicit FormFields(QObject *parent = nullptr);

    // Without read and write the entry holds a working value of the form.
    void bind(FieldEdit *edit, Read read = {}, Write write = {});
    void onEnter(QWidget *widget, std::function<void()> reaction);
    // Runs after the entry's value was taken; `Changed` only when the clerk
    // changed it. The reaction returns false to stop: it has put the focus where it belongs.
    void onLeave(FieldEdit *edit, std::function<bool()> reaction, When when = When::Changed);

    bool isBound(const QWidget *widget) const;
    std::vector<FieldEdit *> edits() const;

    // Shows every entry that reads a value.
    void display();
    // Writes one entry; false, with the reason shown and the focus back, when refused.
    bool commit(FieldEdit *edit);
    bool commitAll();
    // The focused entry, changed and not left yet, reacts as if the clerk had tabbed out.
    void leaveFocused();
    // Runs the reactions waiting for the event loop, now.
    void runPending();
    // While an action of the form runs, leaving an entry (for its progress window) does nothing.
    void setPaused(bool paused) { m_paused = paused; }

    void refuse(FieldEdit *edit, const QString &why);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Binding {
        QPointer<FieldEdit> edit;
        Read read;
        Write write;
    };
    struct Leave {
        QPointer<FieldEdit> edit;
        std::function<bool()> reaction;
        When when;
    };
    struct Pending {
        enum class Kind { Enter, Leave } kind;
        QPointer<QWidget> widget;
    };
    const Binding *bindingOf(const QWidget *widget) const;
    void queue(Pending::Kind kind, QWidget *widget);
    bool leave(FieldEdit *edit);

    std::vector<Binding> m_bindings;
    std::vector<std::pair<QPointer<QWidget>, std::function<void()>>> m_enter;
    std::vector<Leave> m_leave;
    std::deque<Pending> m_pending;
    bool m_processing = false;
    bool m_paused = false;
    QPointer<FieldEdit> m_refused;   // the focus is on its way back to it
};

} // namespace dvk
