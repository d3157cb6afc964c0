#include "Dorvika_Ver.h"

#include "Cambio_anio.h"
#include "ControlRunner.h"
#include "CuitCheck.h"
#include "MessageService.h"
#include "SettingsRecord.h"
#include "TableOpening.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dvk {
namespace {

constexpr double lowestYear = 2000;

} // namespace

Dorvika_Ver::Dorvika_Ver(std::shared_ptr<Session> session, Competence competence, QWidget *parent)
    : FormWindow(std::move(session), procedureOf(competence, QStringLiteral("Dorvika"), QStringLiteral("_Ver")),
                 TableId::Dorvika, parent),
      m_competence(competence)
{
    setWindowTitle(QStringLiteral("Actualizando..."));

    // The two records' forms are alike: the heading tells which competence this one is.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 8, 0, 0);
    // The form keeps the size its controls need, also inside the frame's workspace.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    QLabel *heading = banner(competence == Competence::Motorcycles ? QStringLiteral("MOTOS") : QStringLiteral("AUTOS"));
    heading->setObjectName(QStringLiteral("competence"));
    outer->addWidget(heading);
    // One grid for every prompt, so that the entries line up also inside the
    // copies box, which is drawn behind its two rows.
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    grid->setContentsMargins(16, 4, 16, 12);
    // Room between prompt and entry for the focus marker.
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(8);
    auto *copies = new QGroupBox(QString::fromUtf8("Reposición de Copias"), this);
    copies->setFocusPolicy(Qt::NoFocus);

    enum Column { BoxLeft, Prompt, Entry, BoxRight };
    grid->setColumnMinimumWidth(BoxLeft, 4);
    grid->setColumnMinimumWidth(BoxRight, 4);
    grid->setColumnStretch(BoxRight, 1);

    std::vector<QWidget *> tabOrder;
    const auto add = [&](int row, const QString &prompt, const QString &field, FieldFormat format, const QString &widest) {
        auto *label = new QLabel(prompt, this);
        FieldEdit *edit = bindField(field, format);
        edit->fitWidthTo(widest);
        label->setBuddy(edit);
        grid->addWidget(label, row, Prompt);
        grid->addWidget(edit, row, Entry, Qt::AlignLeft);
        tabOrder.push_back(edit);
        return edit;
    };
    add(0, QString::fromUtf8("Código:"), field::settings::CODIGO, FieldFormat::zeroPadded(5), QStringLiteral("00000"));
    add(1, QStringLiteral("Registro:"), field::settings::REGISTRO, FieldFormat::text(60),
        QStringLiteral("REGISTRO SECCIONAL DEL AUTOMOTOR ").repeated(2).left(60));
    add(2, QStringLiteral("CUIT:"), field::settings::CUIT, FieldFormat::digits(11), QStringLiteral("00000000000"));
    grid->addWidget(copies, 3, BoxLeft, 4, 4);
    grid->setRowMinimumHeight(3, copies->fontMetrics().height());
    add(4, QStringLiteral("Valor Fijo:"), field::settings::VALORFOJA, FieldFormat::amount(10, true, false),
        QStringLiteral("-99,999.99"));
    add(5, QString::fromUtf8("Código Rubro:"), field::settings::ID_RUBRO_COPIAS, FieldFormat::integer(6, false, true),
        QStringLiteral("999999"));
    grid->setRowMinimumHeight(6, 6);

    // The year in large type on a row of its own: the prompt is too wide for the prompt column.
    auto *yearPrompt = new QLabel(QString::fromUtf8("Año de Trabajo:"), this);
    QFont big = yearPrompt->font();
    big.setPointSize(20);
    m_year = bindField(field::settings::ANO, FieldFormat::integer(4));
    m_year->setFont(big);
    m_year->fitWidthTo(QStringLiteral("0000"));
    big.setBold(true);
    yearPrompt->setFont(big);
    yearPrompt->setBuddy(m_year);
    auto *yearRow = new QHBoxLayout;
    yearRow->setContentsMargins(0, 6, 0, 6);
    yearRow->setSpacing(14);
    yearRow->addWidget(yearPrompt);
    yearRow->addWidget(m_year);
    yearRow->addStretch();
    grid->addLayout(yearRow, 7, Prompt, 1, 3);
    tabOrder.push_back(m_year);

    add(8, QStringLiteral("Regimen:"), field::settings::REGIMEN, FieldFormat::integer(4, false, true), QStringLiteral("9999"));

    QLayout *buttons = buttonRow();
    buttons->setContentsMargins(0, 8, 0, 0);
    grid->addLayout(buttons, 9, BoxLeft, 1, 4);
    tabOrder.push_back(saveButton());
    tabOrder.push_back(cancelButton());
    for (size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    // The year is checked before the history is taken: a refused year leaves the history as it was.
    setHistoryTakenOnPress(false);
    onEnter(m_year, [this] {
        if (!m_warningDue)
            return;
        m_warningDue = false;
        warnAboutYearChange();
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && now != m_year && isAncestorOf(now))
            m_yearHeldWhileAway = false;
    });
    // The frame sizes its window from ours before it is shown.
    adjustSize();
}

bool Dorvika_Ver::prepare()
{
    // From the menu no request comes; whatever comes, the form only changes its record.
    const Request request = session().takeRequest();
    session().setRequest(request == Request::View ? request : Request::Change);
    if (!openTables(session(), {TableId::Dorvika}))
        return false;
    readOwnRecord();
    return FormWindow::prepare();
}

void Dorvika_Ver::readOwnRecord()
{
    // Without its record the form opens empty; saving then fails.
    const Result read = readSettingsRecord(table(), m_competence);
    if (read.isFailed())
        messages().show(read.error(), this);
}

bool Dorvika_Ver::checkBeforeSave()
{
    // The registry's CUIT heads every agency file: checked as every other CUIT.
    if (!cuitCheckDigitOk(table().buffer().text(field::settings::CUIT))) {
        messages().ask(wrongCuitMessage(), this);
        field(field::settings::CUIT)->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (table().buffer().real(field::settings::ANO) >= lowestYear)
        return true;
    messages().ask(OwnMessage{QString::fromUtf8("El AÑO ingresado no puede ser menor de 2000"),
                              QStringLiteral("Posible ERROR"), OwnMessage::Icon::Information,
                              QStringLiteral("&Corregir")},
                   this);
    display();
    m_year->setFocus(Qt::OtherFocusReason);
    return false;
}

bool Dorvika_Ver::store()
{
    // A record that was never read cannot be changed, and no retry can help.
    if (table().buffer().rowId() == 0) {
        const Result r = table().put();
        if (r.isFailed())
            messages().show(r.error(), this);
        return false;
    }
    if (!FormWindow::store())
        return false;
    rerunControl();   // the form closes now
    return true;
}

bool Dorvika_Ver::mayClose()
{
    if (!FormWindow::mayClose())
        return false;
    rerunControl();
    return true;
}

bool Dorvika_Ver::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_year && event->type() == QEvent::FocusIn) {
        if (!m_yearHeldWhileAway && !m_puttingFocusBack)
            m_warningDue = true;
        m_yearHeldWhileAway = false;
    } else if (watched == m_year && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        QWidget *now = QApplication::focusWidget();
        m_yearHeldWhileAway = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || !now
                              || !isAncestorOf(now);
    }
    return FormWindow::eventFilter(watched, event);
}

void Dorvika_Ver::warnAboutYearChange()
{
    ProcedureWindow::runModal(new Cambio_anio(sharedSession()), this);
    if (!m_year->hasFocus()) {
        m_puttingFocusBack = true;
        m_year->setFocus(Qt::OtherFocusReason);
        m_puttingFocusBack = false;
    }
}

void Dorvika_Ver::rerunControl()
{
    if (m_controlRun)
        return;
    m_controlRun = true;
    // The year may have changed: windows opened from now on take the new
    // names. It runs as the form closes, before the frame takes the window
    // away, so that the frame shows what control left and the form is not
    // deleted under the progress window's event loop.
    const OpenOutcome outcome = runControl(session().state(), isWindow() ? nullptr : window());
    for (const StandardMessage &m : outcome.messages)
        messages().show(m);
    if (outcome.fatal)
        messages().show(*outcome.fatal);
}

} // namespace dvk
