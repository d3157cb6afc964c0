/*
 * Runs a form over one record, from the request that opens it to the response it leaves in the
 * session. prepare() opens the table and either carries out a delete on the spot or readies the
 * buffer, copies it to m_opened and shows it. Entries write into that buffer as they are left;
 * saveNow() flushes what is still waiting, runs the checks and hands over to store(). mayClose()
 * compares entries and buffer with m_opened to decide whether to ask. The buffer belongs to the
 * session, and a failed store can change it under the form.
 */
#include "FormWindow.h"

#include "Journal.h"
#include "MessageService.h"
#include "StoredTextCheck.h"
#include "TableOpening.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace dvk {

FormWindow::FormWindow(std::shared_ptr<Session> session, const QString &procedure, TableId table, QWidget *parent)
    : ProcedureWindow(std::move(session), procedure, parent), m_tableId(table), m_fields(new FormFields(this))
{
}

void FormWindow::createButtons()
{
    if (m_save)
        return;
    m_save = new QPushButton(QStringLiteral("Grabar"), this);
    m_save->setObjectName(QStringLiteral("Grabar"));
    m_cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancel->setObjectName(QStringLiteral("Cancelar"));
    // Enter moves through the fields; a button acts only when it has the focus.
    m_save->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &FormWindow::save);
    connect(m_cancel, &QPushButton::clicked, this, &FormWindow::cancel);
}

QLayout *FormWindow::buttonRow()
{
    createButtons();
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_save);
    row->addWidget(m_cancel);
    return row;
}

FieldEdit *FormWindow::bindField(const QString &fieldName, FieldFormat format)
{
    const TableDef &def = tableDef(m_tableId);
    const int index = def.fieldIndex(fieldName);
    // The name must be a field of the form's table, as the index found here addresses the
    // definition now and the buffer in both callbacks later.
    Q_ASSERT(index >= 0);
    auto *edit = new FieldEdit(format, def.fields[size_t(index)].type, this);
    edit->setObjectName(fieldName);
    edit->installEventFilter(this);
    m_fields->bind(
        edit, [this, index] { return std::optional<FieldValue>(table().buffer().value(index)); },
        [this, index](const FieldValue &value) {
            try {
                table().buffer().setValue(index, value);
            } catch (const FieldError &e) {
                const FieldDef &field = tableDef(m_tableId).fields[size_t(index)];
                // A Decimal's limit is told as digits before the decimals: a field of size 10
                // reports 8.
                if (field.type == FieldType::Decimal)
                    return QStringLiteral("El importe admite hasta %1 cifras antes de los decimales.").arg(field.size - 2);
                return QString::fromUtf8(e.what());
            }
            return QString();
        });
    // This list, not FormFields, ties an entry to its field: the change test, the text check and
    // Ctrl+H all go by it.
    m_recordFields.push_back({edit, index});
    return edit;
}

// Stays out of m_recordFields, so its value neither counts as a change when closing nor can be
// restored with Ctrl+H.
FieldEdit *FormWindow::workingField(FieldFormat format, FieldType type)
{
    auto *edit = new FieldEdit(format, type, this);
    m_fields->bind(edit);
    return edit;
}

FieldEdit *FormWindow::field(const QString &fieldName) const
{
    const int index = tableDef(m_tableId).fieldIndex(fieldName);
    for (const RecordField &f : m_recordFields)
        if (f.fieldIndex == index && index >= 0)
            return f.edit;
    return nullptr;
}

int FormWindow::fieldIndexOf(const QWidget *edit) const
{
    for (const RecordField &f : m_recordFields)
        if (f.edit == edit)
            return f.fieldIndex;
    return -1;
}

void FormWindow::onEnter(QWidget *widget, std::function<void()> reaction)
{
    m_fields->onEnter(widget, std::move(reaction));
}

QToolButton *FormWindow::lookupButton(std::function<bool()> pick)
{
    auto *button = new QToolButton(this);
    button->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    button->setFocusPolicy(Qt::StrongFocus);
    connect(button, &QToolButton::clicked, this, [button, pick = std::move(pick)] {
        if (!pick())
            return;
        // The focus chain is a ring that also passes hidden and disabled widgets and ones that
        // take no Tab, so each is tested; coming back to the button ends the walk without moving
        // the focus.
        for (QWidget *next = button->nextInFocusChain(); next && next != button; next = next->nextInFocusChain())
            if (next->window() == button->window() && (next->focusPolicy() & Qt::TabFocus) && next->isEnabled()
                && next->isVisible()) {
                next->setFocus(Qt::TabFocusReason);
                return;
            }
    });
    return button;
}

void FormWindow::onLeave(FieldEdit *field, std::function<bool()> reaction)
{
    m_fields->onLeave(field, std::move(reaction));
}

void FormWindow::display()
{
    m_fields->display();
}

bool FormWindow::begin(Request request)
{
    if (request == Request::Insert)
        table().clearBuffer();
    return true;
}

QWidget *FormWindow::firstField() const
{
    for (FieldEdit *edit : m_fields->edits())
        if (edit->isEnabled())
            return edit;
    return nullptr;
}

// What the form writes is journaled under its title: the number reserved
// on opening, the delete, the save and the number given back on closing.
bool FormWindow::prepare()
{
    const JournalScope journalAs(windowTitle());
    if (!openTables(session(), {m_tableId}))
        return false;
    m_request = session().takeRequest();
    if (m_request == Request::None)
        m_request = Request::Insert;
    // Set before the form can be shown, so that leaving without a store reads as cancelled;
    // mayClose() relies on it to tell the two apart.
    session().setResponse(Response::Cancelled);
    // deleteRecord() returns false even on success: a delete shows no form, and the response alone
    // tells how it went.
    if (m_request == Request::Delete)
        return deleteRecord();
    if (!begin(m_request))
        return false;
    // Copied after begin(), so values it filled in, such as a reserved number, do not count as the
    // clerk's changes.
    m_opened = table().buffer();
    display();
    return true;
}

bool FormWindow::deleteRecord()
{
    if (messages().show(StandardMessage{StdMsg::ConfirmDelete, table().fileName(), {}, {}, {}}) != MessageService::Answer::Yes)
        return false;
    while (true) {
        const Result r = table().remove();
        if (r.isDone()) {
            session().setResponse(Response::Completed);
            return false;
        }
        messages().show(r.error());
        if (messages().show(StandardMessage{StdMsg::DeleteRetry, table().fileName(), {}, {}, {}}) != MessageService::Answer::Yes)
            return false;
    }
}

void FormWindow::showEvent(QShowEvent *event)
{
    ProcedureWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (QWidget *first = firstField())
            focusWhenShown(first);
    }
}

bool FormWindow::commitEdit(FieldEdit *field)
{
    return m_fields->commit(field);
}

bool FormWindow::commitEdits()
{
    return m_fields->commitAll();
}

void FormWindow::runPendingReactions()
{
    m_fields->runPending();
}

bool FormWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_H && key->modifiers() == Qt::ControlModifier) {
            if (auto *edit = qobject_cast<FieldEdit *>(watched); edit && m_fields->isBound(edit)) {
                restoreFromHistory(edit);
                return true;
            }
        }
    }
    return ProcedureWindow::eventFilter(watched, event);
}

void FormWindow::restoreFromHistory(FieldEdit *edit)
{
    const int index = fieldIndexOf(edit);
    if (index < 0)
        return;
    const std::optional<Record> &history = session().fieldHistory(m_tableId);
    if (history)
        edit->setValue(history->value(index));
    else
        edit->setValue(Record(tableDef(m_tableId)).value(index));
    // Counts the restored value as the clerk's change, so the When::Changed reactions run when the
    // entry is left.
    edit->setChanged(true);
}

void FormWindow::takeHistory()
{
    session().fieldHistory(m_tableId) = table().buffer();
}

// Two comparisons are needed. With 5 on opening and 7 typed but not left, the buffer still holds 5
// and only the entry shows the change; a field changed by a reaction without having an entry shows
// only in the buffer. Text that gives no value counts as changed.
bool FormWindow::changedSinceOpening()
{
    // What the clerk has typed counts even if the field was not left yet.
    for (const RecordField &f : m_recordFields) {
        if (!f.edit)
            continue;
        const std::optional<FieldValue> v = f.edit->value();
        if (!v || !m_opened || !(*v == m_opened->value(f.fieldIndex)))
            return true;
    }
    return m_opened && !table().buffer().sameValues(*m_opened);
}

void FormWindow::save()
{
    switch (saveNow()) {
    case SaveOutcome::Stored: finish(Response::Completed); break;
    case SaveOutcome::Viewed: finish(Response::Cancelled); break;
    case SaveOutcome::Stopped: break;
    }
}

// The order matters: reactions may still change the buffer, so they run before the entries are
// committed and the checks read it. A view goes through the form's own checks too but returns
// before anything is stored.
FormWindow::SaveOutcome FormWindow::saveNow()
{
    // The reaction of the field just left runs before the save, as if the
    // clerk had tabbed out of it.
    m_fields->leaveFocused();
    runPendingReactions();
    if (!commitEdits())
        return SaveOutcome::Stopped;
    // Taken this early, the copy is kept even when checkBeforeSave() stops the save.
    if (m_historyOnPress)
        takeHistory();
    if (!checkBeforeSave())
        return SaveOutcome::Stopped;
    if (m_request == Request::View)
        return SaveOutcome::Viewed;
    if (!storedTextsOk())
        return SaveOutcome::Stopped;
    // Copied before store(), because a ChangedByOther failure refills the buffer and Ctrl+H can
    // then still bring back the clerk's values.
    if (!m_historyOnPress)
        takeHistory();
    return store() ? SaveOutcome::Stored : SaveOutcome::Stopped;
}

bool FormWindow::storedTextsOk()
{
    // A text can reach the record untyped (copied by a reaction, or stored so
    // before): it is held to what a typed one is.
    const TableDef &def = tableDef(m_tableId);
    for (const RecordField &f : m_recordFields) {
        if (!f.edit || def.fields[size_t(f.fieldIndex)].type != FieldType::Text)
            continue;
        const FieldValue value = table().buffer().value(f.fieldIndex);
        if (const auto *text = std::get_if<QString>(&value))
            if (const QString why = storedText::refusal(*text); !why.isEmpty()) {
                m_fields->refuse(f.edit, why);
                return false;
            }
    }
    return true;
}

// Delete was dealt with in prepare() and a view returns before the store, so whatever is not an
// insert is a change to an existing record.
Result FormWindow::write()
{
    return m_request == Request::Insert ? table().add() : table().put();
}

bool FormWindow::store()
{
    const JournalScope journalAs(windowTitle());
    while (true) {
        const Result r = write();
        if (r.isDone())
            return true;
        const StdMsg id = r.error().id;
        messages().show(r.error());
        if (id == StdMsg::ChangedByOther) {
            // The other station's values are in the buffer now: show them.
            display();
            // The new values become the baseline: closing now without further typing asks nothing.
            m_opened = table().buffer();
            return false;
        }
        if (id == StdMsg::DuplicateKey || id == StdMsg::AddError || id == StdMsg::AccessDenied)
            return false;
        switch (messages().show(StandardMessage{StdMsg::UpdateRetry, table().fileName(), {}, {}, {}})) {
        case MessageService::Answer::Yes: continue;
        case MessageService::Answer::No:
            // Set before close(), so that decideClose() lets the window go without asking to save
            // again.
            m_abandoned = true;
            // Asked while closing, the closing itself goes on.
            if (!m_closing)
                close();
            return false;
        default:
            if (QWidget *first = firstField())
                first->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
}

// The journal scope covers both a save made from the closing question and whatever abandoned()
// writes, which runs when the form closes with a response other than Completed.
bool FormWindow::mayClose()
{
    const JournalScope journalAs(windowTitle());
    const bool closes = decideClose();
    if (closes && session().response() != Response::Completed)
        abandoned();
    return closes;
}

// Answering Yes runs the whole save inside the closing. If the store fails there and the clerk
// declines to retry, store() sets m_abandoned but, seeing m_closing, does not call close() again;
// Stopped then returns true and the window closes. Any other stop, such as a refused entry,
// returns false and keeps the form open.
bool FormWindow::decideClose()
{
    if (m_abandoned || m_request == Request::View || !changedSinceOpening())
        return true;
    switch (messages().show(StandardMessage{StdMsg::SaveChanges, table().fileName(), {}, {}, {}})) {
    case MessageService::Answer::Yes: {
        m_closing = true;
        const SaveOutcome saved = saveNow();
        m_closing = false;
        switch (saved) {
        case SaveOutcome::Stored: session().setResponse(Response::Completed); return true;
        case SaveOutcome::Viewed: return true;
        case SaveOutcome::Stopped: return m_abandoned;
        }
        return false;
    }
    case MessageService::Answer::No: return true;
    default:
        if (QWidget *first = firstField())
            first->setFocus(Qt::OtherFocusReason);
        return false;
    }
}

void FormWindow::cancel()
{
    close();
}

} // namespace dvk
