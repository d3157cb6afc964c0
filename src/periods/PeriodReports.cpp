/*
 * Starts the two period reports, and the dialog that leads to the deposits listing. Each report
 * takes its parameters from the session's program state, so a caller must store the period or the
 * dates there first.
 */
#include "PeriodReports.h"

#include "DepositsListing.h"
#include "ReportRun.h"
#include "Session.h"
#include "SettlementForm.h"

namespace dvk {

QWidget *Periodo_imp_uno(QWidget *from, std::shared_ptr<Session> session, QPrinter &printer)
{
    const ProgramState &s = session->state();
    // The content is built before the session pointer is moved into runReport.
    auto content = std::make_unique<SettlementForm>(s.anioExp(), s.periodo(), s.workingFolder());
    return runReport(from, std::move(session), std::move(content), printer);
}

QWidget *DetalleDepositos_Imp(QWidget *from, std::shared_ptr<Session> session, QPrinter &printer)
{
    const ProgramState &s = session->state();
    auto content = std::make_unique<DepositsListing>(s.fechaDesde(), s.fechaHasta(), Date::today());
    return runReport(from, std::move(session), std::move(content), printer);
}

Periodos_elige::Periodos_elige(std::shared_ptr<Session> session, QPrinter &printer, QWidget *parent)
    : ReportRangeDialog(std::move(session),
                        {QStringLiteral("Periodos_elige"), QStringLiteral("DEPOSITOS REALIZADOS"), {},
                         [&printer](ReportRangeDialog &dialog) {
                             // The printer is captured by reference and must outlive the dialog.
                             DetalleDepositos_Imp(&dialog, dialog.sharedSession(), printer);
                         }},
                        parent)
{
}

} // namespace dvk
