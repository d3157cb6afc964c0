/*
 * Lets the clerk set a date range, and a competence when the definition has captions for it, then
 * hands control to the definition's start callback. The fields are bound to the shared program
 * state, so the range is checked there and not read back from the widgets.
 */
#include "ReportRangeDialog.h"

#include "MessageService.h"
#include "ProgramState.h"

namespace dvk {

const QString ReportRangeDialog::dateOrderMessage = QStringLiteral("La fecha hasta no puede ser menor que desde ");

// The base class is initialised before m_definition, so definition.procedure is read before the
// move empties it.
ReportRangeDialog::ReportRangeDialog(std::shared_ptr<Session> session, Definition definition, QWidget *parent)
    : ValueForm(std::move(session), definition.procedure, QStringLiteral("Reporte"), parent),
      m_definition(std::move(definition))
{
}

bool ReportRangeDialog::begin()
{
    // An empty first caption alone decides: the competence in the state is left as it was, and
    // build() adds no radios.
    if (!m_definition.competence.first.isEmpty())
        state().setCompetencia(Competence::Cars);
    return true;
}

void ReportRangeDialog::build()
{
    heading(m_definition.heading);
    beginGroup(QString());
    m_from = dateEntry(QStringLiteral("Fecha Desde:"), &ProgramState::fechaDesde, &ProgramState::setFechaDesde);
    m_to = dateEntry(QStringLiteral("Fecha Hasta:"), &ProgramState::fechaHasta, &ProgramState::setFechaHasta);
    if (!m_definition.competence.first.isEmpty()) {
        using Choice = std::optional<Competence>;
        // carsButton() and motorcyclesButton() take entries 0 and 1 of this result, so cars must
        // stay first.
        m_competence = radioGroup<Choice, Choice>(
            QStringLiteral("Competencia"),
            {{m_definition.competence.first, Competence::Cars}, {m_definition.competence.second, Competence::Motorcycles}},
            &ProgramState::competencia, &ProgramState::setCompetencia);
    }
    moreFields();
    m_list = actionButton(QStringLiteral("Listado"), QStyle::SP_FileDialogDetailedView, [this] { list(); });
    closeButton();
}

void ReportRangeDialog::list()
{
    // Only an earlier end is refused: 10 March to 9 March stops here, while the same day twice
    // passes as a one-day range.
    if (state().fechaHasta() < state().fechaDesde()) {
        messages().ask(OwnMessage{dateOrderMessage, QStringLiteral("Posible ERROR"), OwnMessage::Icon::Information,
                                  QStringLiteral("&Acepta"), 1},
                       this);
        display();
        m_from->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_definition.start(*this);
    display();
}

} // namespace dvk
