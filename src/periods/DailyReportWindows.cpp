/*
 * Builds the daily totals and daily detail reports for the dates held in the session's state, and
 * the dialogs that start them. A dialog's callback reads the competence when it runs and calls its
 * report function, which passes the dates to a new report object and gives that, with the session,
 * to runReport. The printer travels by reference all the way, so it must outlive the dialog.
 */
#include "DailyReportWindows.h"

#include "DailyReports.h"
#include "ReportRangeDialog.h"
#include "ReportRun.h"
#include "Session.h"

namespace dvk {

QWidget *dailyTotals(QWidget *from, std::shared_ptr<Session> session, Competence competence, QPrinter &printer)
{
    // `s` points into the session, so the dates are read before `session` is moved into runReport;
    // don't use `s` after that.
    const ProgramState &s = session->state();
    auto content = std::make_unique<DailyTotalsReport>(competence, s.fechaDesde(), s.fechaHasta(), Date::today());
    return runReport(from, std::move(session), std::move(content), printer);
}

QWidget *dailyDetail(QWidget *from, std::shared_ptr<Session> session, Competence competence, QPrinter &printer)
{
    const ProgramState &s = session->state();
    auto content = std::make_unique<DailyDetailReport>(competence, s.fechaDesde(), s.fechaHasta(), Date::today());
    return runReport(from, std::move(session), std::move(content), printer);
}

namespace {

using Report = QWidget *(*)(QWidget *, std::shared_ptr<Session>, Competence, QPrinter &);

ReportRangeDialog *dialog(std::shared_ptr<Session> session, QPrinter &printer, const QString &procedure,
                          const QString &heading, std::pair<QString, QString> radios, Report report)
{
    return new ReportRangeDialog(std::move(session),
                                 {procedure, heading, std::move(radios), [&printer, report](ReportRangeDialog &d) {
                                      // Read at the moment of the run, not when the dialog is
                                      // made; a state with no competence yet gives the car report.
                                      const Competence c = d.session().state().competencia().value_or(Competence::Cars);
                                      report(&d, d.sharedSession(), c, printer);
                                  }});
}

} // namespace

ReportRangeDialog *TotalesDiarios_Elige(std::shared_ptr<Session> session, QPrinter &printer)
{
    return dialog(std::move(session), printer, QStringLiteral("TotalesDiarios_Elige"), QStringLiteral("TOTALES DIARIOS"),
                  {QStringLiteral("Autos"), QStringLiteral(" Motos")}, &dailyTotals);
}

ReportRangeDialog *DetalleDiario_elige(std::shared_ptr<Session> session, QPrinter &printer)
{
    return dialog(std::move(session), printer, QStringLiteral("DetalleDiario_elige"), QStringLiteral("DETALLE DIARIO"),
                  {QStringLiteral(" Autos"), QStringLiteral(" Motos")}, &dailyDetail);
}

} // namespace dvk
