/*
 * Carries values between entry fields and the data behind them through read and write functions,
 * and runs reactions when a field is entered or left. The event filter only queues these;
 * runPending takes them from the event loop in order, once the focus change is over. Leaving
 * commits the value first and then runs the leave reactions, and a refusal there brings the focus
 * back and drops what was still queued. display and commitAll work on the bound fields directly,
 * without reactions.
 */
#include "FormFields.h"

#include "RefusalNote.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTimer>

namespace dvk {

FormFields::FormFields(QObject *parent) : QObject(parent) {}

void FormFields::bind(FieldEdit *edit, Read read, Write write)
{
    // Installing the same filter twice does not double it, so an edit may also be given to
    // onEnter.
    edit->installEventFilter(this);
    m_bindings.push_back({edit, std::move(read), std::move(write)});
}

void FormFields::onEnter(QWidget *widget, std::function<void()> reaction)
{
    widget->installEventFilter(this);
    m_enter.emplace_back(widget, std::move(reaction));
}

// Takes effect only for an edit that is also bound, since leaves are queued for bound edits alone.
void FormFields::onLeave(FieldEdit *edit, std::function<bool()> reaction, When when)
{
    m_leave.push_back({edit, std::move(reaction), when});
}

const FormFields::Binding *FormFields::bindingOf(const QWidget *widget) const
{
    for (const Binding &b : m_bindings)
        if (b.edit == widget)
            return &b;
    return nullptr;
}

bool FormFields::isBound(const QWidget *widget) const
{
    return bindingOf(widget) != nullptr;
}

std::vector<FieldEdit *> FormFields::edits() const
{
    std::vector<FieldEdit *> out;
    for (const Binding &b : m_bindings)
        if (b.edit)
            out.push_back(b.edit);
    return out;
}

void FormFields::display()
{
    for (const Binding &b : m_bindings) {
        if (!b.edit || !b.read)
            continue;
        if (const std::optional<FieldValue> v = b.read())
            b.edit->setValue(*v);
        else
            b.edit->clear();
    }
}

void FormFields::refuse(FieldEdit *edit, const QString &why)
{
    QApplication::beep();
    // Named, so that the note says which field even where several look alike.
    const QString prompt = edit->prompt();
    RefusalNote::show(edit, prompt.isEmpty() ? why : QStringLiteral("%1: %2").arg(prompt, why));
    // Back to the entry once the focus change that left it is over. The clerk
    // never left it: its arrival reaction would show the stored value over
    // what was typed.
    if (!edit->hasFocus())
        m_refused = edit;
    QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
}

bool FormFields::commit(FieldEdit *edit)
{
    const Binding *b = bindingOf(edit);
    if (!b)
        return true;
    const FieldFormat::Reading reading = edit->reading();
    const std::optional<FieldValue> &value = reading.value;
    if (!value) {
        refuse(edit, reading.refusal);
        return false;
    }
    if (!b->write)
        return true;
    // The writer answers with the reason for refusing, empty when it accepted.
    if (const QString why = b->write(*value); !why.isEmpty()) {
        refuse(edit, why);
        return false;
    }
    // Shown again in its display form once it has been left: 1.5 becomes 1.50.
    if (!edit->hasFocus() && b->read) {
        if (const std::optional<FieldValue> shown = b->read())
            edit->setValue(*shown);
        else
            edit->clear();
    }
    return true;
}

// Stops at the first refusal, with the fields before it already written.
bool FormFields::commitAll()
{
    for (FieldEdit *edit : edits())
        if (!commit(edit))
            return false;
    return true;
}

void FormFields::leaveFocused()
{
    if (auto *focused = qobject_cast<FieldEdit *>(QApplication::focusWidget());
        focused && bindingOf(focused) && focused->isChanged())
        queue(Pending::Kind::Leave, focused);
}

void FormFields::queue(Pending::Kind kind, QWidget *widget)
{
    m_pending.push_back({kind, widget});
    QTimer::singleShot(0, this, &FormFields::runPending);
}

bool FormFields::leave(FieldEdit *edit)
{
    if (!commit(edit))
        return false;
    const bool changed = edit->isChanged();
    // Cleared before the reactions, so one that marks the edit again is kept; a refused commit
    // never gets here and leaves the mark for the next try.
    edit->setChanged(false);
    bool goOn = true;
    // Each matching reaction runs even after one has said no.
    for (const Leave &l : m_leave)
        if (l.edit == edit && (changed || l.when == When::Always) && !l.reaction())
            goOn = false;
    return goOn;
}

void FormFields::runPending()
{
    // A reaction that runs its own event loop, as a dialog does, can bring a timer back here; the
    // outer loop takes up whatever was queued.
    if (m_processing)
        return;
    m_processing = true;
    while (!m_pending.empty()) {
        const Pending p = m_pending.front();
        m_pending.pop_front();
        if (!p.widget)
            continue;
        if (p.kind == Pending::Kind::Enter) {
            for (auto &[widget, reaction] : m_enter)
                if (widget == p.widget)
                    reaction();
            continue;
        }
        auto *edit = qobject_cast<FieldEdit *>(p.widget.data());
        if (edit && !leave(edit)) {
            // Going from a price to a date queues price left, date entered; if the price refuses,
            // the date's reaction must not run.
            m_pending.clear();   // the focus is where the refusal or the reaction put it
            break;
        }
    }
    m_processing = false;
}

bool FormFields::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    if (event->type() == QEvent::FocusIn) {
        if (widget == m_refused) {
            m_refused = nullptr;
            return false;
        }
        for (auto &[w, reaction] : m_enter)
            if (w == widget) {
                // One entry is enough, as runPending runs every reaction of the widget: with two,
                // queuing both would run four.
                queue(Pending::Kind::Enter, widget);
                break;
            }
    } else if (event->type() == QEvent::FocusOut && !m_paused && bindingOf(widget)) {
        // Leaving for another window or a menu is not leaving the entry.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            queue(Pending::Kind::Leave, widget);
    }
    return false;
}

} // namespace dvk
