/*
 * Describes the maintenance list of the periods as data for ListWindow: one tab on the year and
 * week key, five columns, and the form that edits a row. The class adds no behaviour of its own;
 * the constructor only passes the definition on.
 */
#include "Periodos_VerAMB.h"

#include "Periodos_abm.h"

namespace dvk {

ListDefinition Periodos_VerAMB::definition()
{
    ListDefinition d;
    d.procedure = QStringLiteral("Periodos_VerAMB");
    d.title = QStringLiteral("Tabla de Períodos a depositar");
    d.table = TableId::Periodos;
    // The tab also names ANIO as its entry field, with the same format as the year column below.
    d.tabs = {{QStringLiteral("Períodos"), QStringLiteral("x_Anio_Semana"), QStringLiteral("Año:"),
               field::period::ANIO, FieldFormat::integer(5, false, true)}};
    const FieldFormat date = FieldFormat::date();
    d.columns = {
        ListColumn::field(QStringLiteral("Semana"), field::period::SEMANA, FieldFormat::integer(3), Qt::AlignHCenter, 36),
        ListColumn::field(QStringLiteral("Año"), field::period::ANIO, FieldFormat::integer(5, false, true), Qt::AlignHCenter, 36),
        ListColumn::field(QStringLiteral("Fecha Desde"), field::period::FECHADESDE, date, Qt::AlignHCenter, 56),
        ListColumn::field(QStringLiteral("Fecha Hasta"), field::period::FECHAHASTA, date, Qt::AlignHCenter, 56),
        ListColumn::field(QStringLiteral("Fecha Deposito"), field::period::FECHADEPOSITO, date, Qt::AlignHCenter, 60),
    };
    // Each call makes a new form and hands it the session; the lambda captures nothing, so the
    // definition does not depend on a particular window.
    d.form = [](std::shared_ptr<Session> session) -> ProcedureWindow * { return new Periodos_abm(std::move(session)); };
    return d;
}

Periodos_VerAMB::Periodos_VerAMB(std::shared_ptr<Session> session, QWidget *parent)
    : ListWindow(std::move(session), definition(), parent)
{
}

} // namespace dvk
