/*
 * Lays out the receipt form and carries events between its controls and the ReceiptRules object,
 * which decides what they mean. Arrivals of the focus go through react() to enter(), departures
 * through the leave callbacks to leave(), and the rules answer through the ReceiptWindow
 * overrides: questions, pickers, focus and redisplay. Bound entries edit the receipt buffer, while
 * names, markers and category texts are copied by hand in redisplay(). A save runs
 * checkBeforeSave() and then write(). build() fills one map from ReceiptField to control, on which
 * buddies, tab order, F3 and focus requests depend.
 */
#include "Sellados_ABM.h"

#include "Cuit_Ver.h"
#include "MessageService.h"
#include "Rubros_Ver.h"
#include "TableOpening.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace dvk {

// The session pointer is copied to the base, not moved, because the rules' initializer
// dereferences it afterwards. m_rules is declared before m_controls and the label pointers, so the
// ReceiptRules constructor may keep the window reference but must not call it: those members do
// not exist yet.
Sellados_ABM::Sellados_ABM(std::shared_ptr<Session> session, Competence competence, QWidget *parent)
    : FormWindow(session, procedureOf(competence, QStringLiteral("Sellados"), QStringLiteral("_ABM")),
                 receiptsOf(competence), parent),
      m_competence(competence), m_rules(*session, competence, *this)
{
    setWindowTitle(QStringLiteral("Actualizando...Sellados"));
    // The copy the rules take just before the store is the one Ctrl+H uses.
    setHistoryTakenOnPress(false);
    build();
}

Sellados_ABM::~Sellados_ABM() = default;

// Makes the control for a field and registers it in m_controls. A field for which recordField() is
// empty gets a working entry with no buffer behind it and no leave reaction; build() adds one for
// the two names.
FieldEdit *Sellados_ABM::entry(ReceiptField field, FieldFormat format)
{
    const QString recordField = ReceiptRules::recordField(field);
    FieldEdit *edit = recordField.isEmpty() ? workingField(format) : bindField(recordField, format);
    m_controls[field] = edit;
    onEnter(edit, [this, field] { react(field); });
    if (!recordField.isEmpty())
        onLeave(edit, [this, field] { return m_rules.leave(field); });
    return edit;
}

QToolButton *Sellados_ABM::lookupButton(ReceiptField field)
{
    // The call is qualified because this class's lookupButton(ReceiptField) hides the base method
    // of the same name, which takes a callback.
    QToolButton *button = FormWindow::lookupButton([this, field] {
        const bool chosen = m_rules.lookupPressed(field);
        redisplay();
        return chosen;
    });
    button->setToolTip(QStringLiteral("Buscar (F3)"));
    m_controls[field] = button;
    onEnter(button, [this, field] { react(field); });
    return button;
}

void Sellados_ABM::react(ReceiptField field)
{
    // enter() must come first, because it can set the marks that the checks below read.
    m_rules.enter(field);
    // Leaving a field the rules marked as changed repeats its reaction.
    if (auto *edit = qobject_cast<FieldEdit *>(control(field)); edit && m_rules.isMarkedChanged(field))
        edit->setChanged(true);
    // A CUIT can be marked while the focus arrives in some other field, so both entries are
    // checked at each arrival. Without the changed flag, leaving the CUIT unedited would not
    // repeat the name lookup.
    for (ReceiptField cuit : {ReceiptField::Cuit1, ReceiptField::Cuit2})
        if (m_rules.isMarkedChanged(cuit))
            if (auto *edit = qobject_cast<FieldEdit *>(control(cuit)))
                edit->setChanged(true);
}

// Rows are numbered by a running counter that the last widget of each row advances with row++.
// Prompts are in column 0, entries in column 1, and the expiry marker and procedure name span
// columns 2 to 4. Buddies, tab order and event filters come last, because control() finds nothing
// until entry() or lookupButton() has made the widget.
void Sellados_ABM::build()
{
    using F = FieldFormat;
    using R = ReceiptField;
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(16, 6, 8, 6);
    grid->setHorizontalSpacing(8);
    int row = 0;
    // Each entry is the buddy of its prompt, which names it in a refusal.
    std::map<ReceiptField, QLabel *> prompts;
    auto prompt = [&](const QString &text, int r, int column = 0) {
        auto *label = new QLabel(text, this);
        grid->addWidget(label, r, column);
        return label;
    };
    auto sized = [](FieldEdit *edit, int chars) {
        edit->fitWidth(chars);
        return edit;
    };
    auto red = [](QLabel *label, bool italic = false, bool bold = false) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        label->setPalette(p);
        QFont f = label->font();
        f.setItalic(italic);
        f.setBold(bold);
        label->setFont(f);
        return label;
    };

    prompts[R::OrderNumber] = prompt(QStringLiteral("Nro. Orden"), row);
    grid->addWidget(sized(entry(R::OrderNumber, F::integer(13)), 13), row++, 1);
    prompts[R::CollectionDate] = prompt(QStringLiteral("Fecha de Cobro:"), row);
    grid->addWidget(sized(entry(R::CollectionDate, F::date()), 10), row++, 1);
    prompts[R::ActDate] = prompt(QStringLiteral("Fecha del Acto:"), row);
    // The row is not advanced here: the expiry marker shares it and advances it instead.
    grid->addWidget(sized(entry(R::ActDate, F::date()), 10), row, 1);
    m_expiry = red(new QLabel(this), true);
    grid->addWidget(m_expiry, row++, 2, 1, 3);

    QToolButton *categoryLookup = lookupButton(R::CategoryLookup);
    prompts[R::CategoryId] = prompt(QStringLiteral("Id Rubro:"), row);
    auto *categoryRow = new QHBoxLayout;
    categoryRow->addWidget(sized(entry(R::CategoryId, F::integer(6)), 6));
    categoryRow->addWidget(categoryLookup);
    categoryRow->addStretch();
    grid->addLayout(categoryRow, row, 1);
    m_tramite = new QLabel(this);
    // Room for about 40 average characters is reserved, so the columns do not shift when the
    // category goes from blank to a name of ordinary length.
    m_tramite->setMinimumWidth(m_tramite->fontMetrics().averageCharWidth() * 40);
    grid->addWidget(m_tramite, row++, 2, 1, 3);
    prompt(QString::fromUtf8("Mínimo:"), row);
    m_categoryMinimum = new QLabel(this);
    grid->addWidget(m_categoryMinimum, row++, 1);

    // The wording of this prompt is the only difference between the car and motorcycle layouts.
    prompts[R::Plate] = prompt(m_competence == Competence::Motorcycles ? QStringLiteral("Dominio MOTO:") : QStringLiteral("Dominio:"), row);
    grid->addWidget(sized(entry(R::Plate, F::capitals(8)), 8), row++, 1);
    prompts[R::Base] = prompt(QStringLiteral("Base Imponible:"), row);
    grid->addWidget(sized(entry(R::Base, F::amount(17, true, false)), 17), row++, 1);
    prompts[R::Rate] = prompt(QStringLiteral("Alicuota:"), row);
    grid->addWidget(sized(entry(R::Rate, F::number(6)), 6), row++, 1);
    // This prompt is built by hand because column 0 also has to hold the red minimum marker beside
    // it.
    auto *stampPrompt = new QHBoxLayout;
    prompts[R::StampTax] = new QLabel(QStringLiteral("Sellado:"), this);
    stampPrompt->addWidget(prompts[R::StampTax]);
    m_minimum = red(new QLabel(this));
    stampPrompt->addWidget(m_minimum);
    stampPrompt->addStretch();
    grid->addLayout(stampPrompt, row, 0);
    grid->addWidget(sized(entry(R::StampTax, F::amount(14)), 14), row++, 1);
    prompts[R::Fine] = prompt(QStringLiteral("Multa:"), row);
    grid->addWidget(sized(entry(R::Fine, F::amount(14)), 14), row++, 1);
    prompts[R::Interest] = prompt(QStringLiteral("Intereses:"), row);
    grid->addWidget(sized(entry(R::Interest, F::amount(14)), 14), row++, 1);
    prompts[R::StampTaxWithSurcharges] = prompt(QStringLiteral("Sellado + Recar:"), row);
    grid->addWidget(sized(entry(R::StampTaxWithSurcharges, F::amount(14)), 14), row++, 1);
    prompts[R::Copies] = prompt(QStringLiteral("Copias c/u $:"), row);
    auto *copiesRow = new QHBoxLayout;
    m_copyPrice = new QLabel(this);
    m_copyPrice->setMinimumWidth(m_copyPrice->fontMetrics().averageCharWidth() * 10);
    m_copyPrice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    copiesRow->addWidget(m_copyPrice);
    copiesRow->addWidget(sized(entry(R::Copies, F::integer(3, false, true)), 3));
    copiesRow->addStretch();
    grid->addLayout(copiesRow, row++, 1);
    prompts[R::CopiesFee] = prompt(QStringLiteral("Reposic. Copias:"), row);
    grid->addWidget(sized(entry(R::CopiesFee, F::amount(10)), 10), row++, 1);
    prompts[R::Total] = prompt(QStringLiteral("TOTAL:"), row);
    grid->addWidget(sized(entry(R::Total, F::amount(14)), 14), row++, 1);

    QToolButton *cuit1Lookup = lookupButton(R::Cuit1Lookup);
    prompts[R::Cuit1] = prompt(QStringLiteral("Cuit 1:"), row);
    // The text comes from the category record's CUIT_1 in redisplay(), so the caption beside the
    // entry changes with the category.
    m_party1 = red(new QLabel(this));
    auto *cuit1Row = new QHBoxLayout;
    cuit1Row->addWidget(m_party1);
    cuit1Row->addWidget(sized(entry(R::Cuit1, F::cuit()), 16));
    cuit1Row->addWidget(cuit1Lookup);
    cuit1Row->addStretch();
    grid->addLayout(cuit1Row, row++, 1, 1, 4);

    QToolButton *cuit2Lookup = lookupButton(R::Cuit2Lookup);
    prompts[R::Cuit2] = prompt(QStringLiteral("Cuit 2:"), row);
    m_party2 = new QLabel(this);
    QFont boldItalic = m_party2->font();
    boldItalic.setBold(true);
    boldItalic.setItalic(true);
    m_party2->setFont(boldItalic);
    auto *cuit2Row = new QHBoxLayout;
    cuit2Row->addWidget(m_party2);
    cuit2Row->addWidget(sized(entry(R::Cuit2, F::cuit()), 16));
    cuit2Row->addWidget(cuit2Lookup);
    cuit2Row->addStretch();
    grid->addLayout(cuit2Row, row++, 1, 1, 4);

    auto *names = new QGroupBox(QStringLiteral("Dato No Obligatorio "), this);
    auto *namesGrid = new QGridLayout(names);
    namesGrid->setContentsMargins(16, 6, 8, 6);
    m_name1 = sized(entry(R::Name1, F::text(100)), 50);
    m_name2 = sized(entry(R::Name2, F::text(100)), 50);
    prompts[R::Name1] = new QLabel(QStringLiteral("Nombre:"), names);
    namesGrid->addWidget(prompts[R::Name1], 0, 0);
    namesGrid->addWidget(m_name1, 0, 1);
    prompts[R::Name2] = new QLabel(QStringLiteral("Nombre:"), names);
    namesGrid->addWidget(prompts[R::Name2], 1, 0);
    namesGrid->addWidget(m_name2, 1, 1);
    // The names are not fields of the receipt record, so leaving them hands the text to the rules'
    // working values. Returning true means a name never holds the focus back.
    onLeave(m_name1, [this] { m_rules.setName(1, m_name1->text()); return true; });
    onLeave(m_name2, [this] { m_rules.setName(2, m_name2->text()); return true; });
    grid->addWidget(names, row++, 0, 1, 5);

    prompts[R::Condition] = prompt(QString::fromUtf8("En condición de:"), row);
    grid->addWidget(sized(entry(R::Condition, F::text(20)), 20), row++, 1);
    grid->setColumnStretch(4, 1);
    layout->addLayout(grid);

    layout->addLayout(buttonRow());

    for (const auto &[field, label] : prompts)
        label->setBuddy(control(field));

    // The tab order is the order of the form, the lookup buttons before their fields.
    QWidget *previous = nullptr;
    // Each setTabOrder() call places one widget after another, so the pairs must be linked in
    // sequence: first to second, then second to third. A field in receiptTabOrder without a
    // control would leave previous null and break the chain at that point.
    for (ReceiptField f : receiptTabOrder) {
        QWidget *w = control(f);
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
    // After the loop previous is the last field of the form, from which the chain goes on to the
    // two buttons.
    setTabOrder(previous, saveButton());
    setTabOrder(saveButton(), cancelButton());
    // These are the three entries with a lookup button; the filter lets eventFilter() take F3
    // before the entry sees it.
    for (ReceiptField f : {R::CategoryId, R::Cuit1, R::Cuit2})
        control(f)->installEventFilter(this);
}

// Answers null for a field that has no control, so callers have to test the result before using
// it.
QWidget *Sellados_ABM::control(ReceiptField field) const
{
    const auto it = m_controls.find(field);
    return it == m_controls.end() ? nullptr : it->second;
}

QWidget *Sellados_ABM::firstField() const
{
    return control(ReceiptField::OrderNumber);
}

bool Sellados_ABM::begin(Request request)
{
    if (!openTables(session(), ReceiptRules::tablesNeeded(m_competence)))
        return false;
    // Each pass tries the whole open again. When the order number cannot be reserved, Yes repeats
    // the loop and No returns false without a second message, since the question has already told
    // the clerk. Any other error is shown once and ends the attempt.
    while (true) {
        const Result opened = m_rules.open(request);
        if (opened.isDone())
            break;
        if (opened.error().id == StdMsg::AutoNumberFailed
            && messages().show(opened.error(), this) == MessageService::Answer::Yes)
            continue;
        if (opened.error().id != StdMsg::AutoNumberFailed)
            messages().show(opened.error(), this);
        return false;
    }
    redisplay();
    return true;
}

bool Sellados_ABM::checkBeforeSave()
{
    // Saving can begin while a name is still being edited, before its leave reaction has run, so
    // both texts are handed over here. This also has to precede redisplay(), which overwrites the
    // entries with the rules' copies.
    m_rules.setName(1, m_name1->text());
    m_rules.setName(2, m_name2->text());
    const ReceiptRules::SaveOutcome outcome = m_rules.checkForStore();
    redisplay();
    // Only Stopped holds the save back; Ready and Viewed both count as passed.
    return outcome.kind != ReceiptRules::SaveOutcome::Kind::Stopped;
}

Result Sellados_ABM::write()
{
    // The form's store shows a failure and offers the retry.
    return m_rules.store();
}

// Lets the rules free the order number an insert reserved. A failure is only shown: nothing is
// returned that could keep the form open.
void Sellados_ABM::abandoned()
{
    const Result r = m_rules.cancel();
    if (r.isFailed())
        messages().show(r.error(), this);
}

bool Sellados_ABM::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F3) {
        const std::pair<ReceiptField, ReceiptField> lookups[] = {{ReceiptField::CategoryId, ReceiptField::CategoryLookup},
                                                                  {ReceiptField::Cuit1, ReceiptField::Cuit1Lookup},
                                                                  {ReceiptField::Cuit2, ReceiptField::Cuit2Lookup}};
        for (const auto &[field, button] : lookups)
            if (watched == control(field)) {
                // The category list starts at the id in the receipt buffer, so pending reactions
                // and the typed text have to be dealt with before the lookup. If commitEdit()
                // refuses the text, no picker opens. The cast holds because these three controls
                // were made by entry(), which stores a FieldEdit.
                runPendingReactions();
                if (commitEdit(static_cast<FieldEdit *>(control(field)))) {
                    m_rules.lookupPressed(button);
                    redisplay();
                }
                // F3 is consumed even when the commit was refused, so the entry does not handle
                // the same key again.
                return true;
            }
    }
    return FormWindow::eventFilter(watched, event);
}

int Sellados_ABM::ask(const OwnMessage &message)
{
    return messages().ask(message, this);
}

bool Sellados_ABM::pickCategory()
{
    // The request is set on the shared session before the list is constructed, so the list finds
    // Select there. The choice itself comes back in the categories buffer; only the yes or no is
    // returned.
    session().setRequest(Request::Select);
    return ProcedureWindow::runModal(new Rubros_Ver(sharedSession(), m_competence), this,
                                     control(ReceiptField::CategoryLookup)) == Response::Completed;
}

std::optional<QString> Sellados_ABM::pickCuit(int party)
{
    session().setRequest(Request::Select);
    if (ProcedureWindow::runModal(new Cuit_Ver(sharedSession(), party), this,
                                  control(party == 1 ? ReceiptField::Cuit1Lookup : ReceiptField::Cuit2Lookup))
        != Response::Completed)
        return std::nullopt;
    // The hand-back value is read only after Completed. Reading it after a plain close could pick
    // up a CUIT left from an earlier choice.
    return session().state().cuitHandBack(party);
}

// Only moves the focus: enter() is reached through the arrival callback registered with the
// control. A field without a control is ignored.
void Sellados_ABM::focusField(ReceiptField field)
{
    if (QWidget *w = control(field))
        w->setFocus(Qt::OtherFocusReason);
}

// display() comes from the base form; what follows is not part of the receipt buffer and has to be
// copied from the rules. The name entries are overwritten too, so typed text must have reached
// setName() beforehand or it is lost.
void Sellados_ABM::redisplay()
{
    display();
    const Record &category = m_rules.category();
    m_tramite->setText(category.text(field::category::TRAMITE));
    m_categoryMinimum->setText(category.decimal(field::category::MINIMO).toDisplayText({true, true}));
    m_party1->setText(category.text(field::category::CUIT_1));
    m_party2->setText(category.text(field::category::CUIT_2));
    m_copyPrice->setText(m_rules.copyPrice().toDisplayText({true, false}));
    m_expiry->setText(m_rules.expiryMarker());
    m_minimum->setText(m_rules.minimumMarker());
    m_name1->setText(m_rules.name(1));
    m_name2->setText(m_rules.name(2));
    m_name1->setEnabled(m_rules.nameEnabled(1));
    m_name2->setEnabled(m_rules.nameEnabled(2));
}

} // namespace dvk
