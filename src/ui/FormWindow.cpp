#include "FormWindow.h"

#include "MessageService.h"
#include "RefusalNote.h"
#include "TableOpening.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

namespace dvk {

FormWindow::FormWindow(std::shared_ptr<Session> session, const QString &procedure, TableId table, QWidget *parent)
    : ProcedureWindow(std::move(session), procedure, parent), m_tableId(table)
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
    Q_ASSERT(index >= 0);
    auto *edit = new FieldEdit(format, def.fields[size_t(index)].type, this);
    edit->setObjectName(fieldName);
    edit->installEventFilter(this);
    m_bindings.push_back({edit, index});
    return edit;
}

FieldEdit *FormWindow::workingField(FieldFormat format, FieldType type)
{
    auto *edit = new FieldEdit(format, type, this);
    edit->installEventFilter(this);
    m_bindings.push_back({edit, -1});
    return edit;
}

FieldEdit *FormWindow::field(const QString &fieldName) const
{
    const TableDef &def = tableDef(m_tableId);
    const int index = def.fieldIndex(fieldName);
    for (const Binding &b : m_bindings)
        if (b.fieldIndex == index && index >= 0)
            return b.edit;
    return nullptr;
}

void FormWindow::onEnter(QWidget *widget, std::function<void()> reaction)
{
    widget->installEventFilter(this);
    m_enter.emplace_back(widget, std::move(reaction));
}

void FormWindow::onLeave(FieldEdit *field, std::function<bool()> reaction)
{
    m_leave.emplace_back(field, std::move(reaction));
}

const FormWindow::Binding *FormWindow::bindingOf(const QWidget *widget) const
{
    for (const Binding &b : m_bindings)
        if (b.edit == widget)
            return &b;
    return nullptr;
}

void FormWindow::display()
{
    const Record &rec = table().buffer();
    for (const Binding &b : m_bindings)
        if (b.edit && b.fieldIndex >= 0)
            b.edit->setValue(rec.value(b.fieldIndex));
}

bool FormWindow::begin(Request request)
{
    if (request == Request::Insert)
        table().clearBuffer();
    return true;
}

QWidget *FormWindow::firstField() const
{
    for (const Binding &b : m_bindings)
        if (b.edit && b.edit->isEnabled())
            return b.edit;
    return nullptr;
}

bool FormWindow::prepare()
{
    if (!openTables(session(), {m_tableId}))
        return false;
    m_request = session().takeRequest();
    if (m_request == Request::None)
        m_request = Request::Insert;
    session().setResponse(Response::Cancelled);
    if (m_request == Request::Delete)
        return deleteRecord();
    if (!begin(m_request))
        return false;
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
            QTimer::singleShot(0, first, [first] { first->setFocus(Qt::OtherFocusReason); });
    }
}

void FormWindow::refuse(FieldEdit *field, const QString &why)
{
    QApplication::beep();
    RefusalNote::show(field, why);
    // Back to the field once the focus change that left it is over. The clerk
    // never left it: its arrival reaction would show the record's value over
    // what was typed.
    if (!field->hasFocus())
        m_refused = field;
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
}

bool FormWindow::commitEdit(FieldEdit *field)
{
    const Binding *b = bindingOf(field);
    if (!b)
        return true;
    const FieldFormat::Reading reading = field->reading();
    const std::optional<FieldValue> &value = reading.value;
    if (!value) {
        refuse(field, reading.refusal);
        return false;
    }
    if (b->fieldIndex < 0)
        return true;
    try {
        table().buffer().setValue(b->fieldIndex, *value);
    } catch (const FieldError &e) {
        const FieldDef &def = tableDef(m_tableId).fields[size_t(b->fieldIndex)];
        refuse(field, def.type == FieldType::Decimal
                          ? QStringLiteral("El importe admite hasta %1 cifras antes de los decimales.").arg(def.size - 2)
                          : QString::fromUtf8(e.what()));
        return false;
    }
    // Shown again in its display form once it has been left: 1.5 becomes 1.50.
    if (!field->hasFocus())
        field->setValue(table().buffer().value(b->fieldIndex));
    return true;
}

bool FormWindow::commitEdits()
{
    for (const Binding &b : m_bindings)
        if (b.edit && !commitEdit(b.edit))
            return false;
    return true;
}

void FormWindow::queue(Pending::Kind kind, QWidget *widget)
{
    m_pending.push_back({kind, widget});
    QTimer::singleShot(0, this, &FormWindow::runPendingReactions);
}

void FormWindow::runPendingReactions()
{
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
        if (!edit)
            continue;
        if (!commitEdit(edit)) {
            m_pending.clear();   // the field keeps the focus: nothing after it happens
            break;
        }
        if (!edit->isChanged())
            continue;
        edit->setChanged(false);
        bool stopped = false;
        for (auto &[field, reaction] : m_leave)
            if (field == edit && !reaction())
                stopped = true;
        if (stopped) {
            m_pending.clear();
            break;
        }
    }
    m_processing = false;
}

bool FormWindow::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget && event->type() == QEvent::FocusIn) {
        if (widget == m_refused) {
            m_refused = nullptr;
            return ProcedureWindow::eventFilter(watched, event);
        }
        for (auto &[w, reaction] : m_enter)
            if (w == widget) {
                queue(Pending::Kind::Enter, widget);
                break;
            }
    } else if (widget && event->type() == QEvent::FocusOut) {
        if (bindingOf(widget) && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason
            && static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason)
            queue(Pending::Kind::Leave, widget);
    } else if (widget && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_H && key->modifiers() == Qt::ControlModifier) {
            if (auto *edit = qobject_cast<FieldEdit *>(widget)) {
                restoreFromHistory(edit);
                return true;
            }
        }
    }
    return ProcedureWindow::eventFilter(watched, event);
}

void FormWindow::restoreFromHistory(FieldEdit *edit)
{
    const Binding *b = bindingOf(edit);
    if (!b || b->fieldIndex < 0)
        return;
    const std::optional<Record> &history = session().fieldHistory(m_tableId);
    if (history)
        edit->setValue(history->value(b->fieldIndex));
    else
        edit->setValue(Record(tableDef(m_tableId)).value(b->fieldIndex));
    edit->setChanged(true);
}

void FormWindow::takeHistory()
{
    session().fieldHistory(m_tableId) = table().buffer();
}

bool FormWindow::changedSinceOpening()
{
    // What the clerk has typed counts even if the field was not left yet.
    for (const Binding &b : m_bindings) {
        if (!b.edit || b.fieldIndex < 0)
            continue;
        const std::optional<FieldValue> v = b.edit->value();
        if (!v || !m_opened || !(*v == m_opened->value(b.fieldIndex)))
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

FormWindow::SaveOutcome FormWindow::saveNow()
{
    // The reaction of the field just left runs before the save, as if the
    // clerk had tabbed out of it.
    if (auto *focused = qobject_cast<FieldEdit *>(QApplication::focusWidget());
        focused && bindingOf(focused) && focused->isChanged())
        queue(Pending::Kind::Leave, focused);
    runPendingReactions();
    if (!commitEdits())
        return SaveOutcome::Stopped;
    if (m_historyOnPress)
        takeHistory();
    if (!checkBeforeSave())
        return SaveOutcome::Stopped;
    if (m_request == Request::View)
        return SaveOutcome::Viewed;
    if (!m_historyOnPress)
        takeHistory();
    return store() ? SaveOutcome::Stored : SaveOutcome::Stopped;
}

bool FormWindow::store()
{
    while (true) {
        const Result r = m_request == Request::Insert ? table().add() : table().put();
        if (r.isDone())
            return true;
        const StdMsg id = r.error().id;
        messages().show(r.error());
        if (id == StdMsg::ChangedByOther) {
            // The other station's values are in the buffer now: show them.
            display();
            m_opened = table().buffer();
            return false;
        }
        if (id == StdMsg::DuplicateKey || id == StdMsg::AddError || id == StdMsg::AccessDenied)
            return false;
        switch (messages().show(StandardMessage{StdMsg::UpdateRetry, table().fileName(), {}, {}, {}})) {
        case MessageService::Answer::Yes: continue;
        case MessageService::Answer::No: m_abandoned = true; close(); return false;
        default:
            if (QWidget *first = firstField())
                first->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
}

bool FormWindow::mayClose()
{
    const bool closes = decideClose();
    if (closes && session().response() != Response::Completed)
        abandoned();
    return closes;
}

bool FormWindow::decideClose()
{
    if (m_abandoned || m_request == Request::View || !changedSinceOpening())
        return true;
    switch (messages().show(StandardMessage{StdMsg::SaveChanges, table().fileName(), {}, {}, {}})) {
    case MessageService::Answer::Yes:
        switch (saveNow()) {
        case SaveOutcome::Stored: session().setResponse(Response::Completed); return true;
        case SaveOutcome::Viewed: return true;
        case SaveOutcome::Stopped: return false;
        }
        return false;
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
