/*
 * Describes the category list as data and hands it to the generic list window. The competence
 * picks the procedure name, the table, the banner and the form that is opened; the tabs and
 * columns are the same for both tables.
 */
#include "Rubros_Ver.h"

#include "Rubros_abm.h"

namespace dvk {

ListDefinition Rubros_Ver::definition(Competence competence)
{
    ListDefinition d;
    d.procedure = procedureOf(competence, QStringLiteral("Rubros"), QStringLiteral("_Ver"));
    d.title = QStringLiteral("Tabla de RUBROS");
    d.table = categoriesOf(competence);
    d.banner = competence == Competence::Motorcycles ? QStringLiteral("MOTOS") : QString();
    d.tabs = {
        {QString::fromUtf8("Descripción"), QStringLiteral("x_Descrip"), QStringLiteral("Tramite:"),
         field::category::TRAMITE, FieldFormat::text(40)},
        {QString::fromUtf8("Código"), QStringLiteral("x_id"), QStringLiteral("Id. Código:"), field::category::ID,
         FieldFormat::integer(6, false, true)},
    };
    d.columns = {
        ListColumn::field(QStringLiteral("Id"), field::category::ID, FieldFormat::integer(6, true), Qt::AlignHCenter, 28),
        ListColumn::field(QStringLiteral("Tramite"), field::category::TRAMITE, FieldFormat::text(40), Qt::AlignLeft, 160),
        ListColumn::field(QStringLiteral("Alicuota"), field::category::ALICUOTA, FieldFormat::number(6), Qt::AlignRight, 36),
        ListColumn::field(QStringLiteral("Minimo"), field::category::MINIMO, FieldFormat::amount(14), Qt::AlignRight, 56),
        ListColumn::field(QStringLiteral("Cuit 1"), field::category::CUIT_1, FieldFormat::text(20), Qt::AlignLeft, 80),
        ListColumn::field(QStringLiteral("Cuit 2"), field::category::CUIT_2, FieldFormat::text(20), Qt::AlignLeft, 80),
        ListColumn::field(QStringLiteral("Condicion"), field::category::CONDICION, FieldFormat::text(20), Qt::AlignLeft, 80),
    };
    // The competence is captured by value because the definition keeps this function after the
    // call has returned and the parameter is gone. The form must get the competence of the list,
    // or it would work on the other category table.
    d.form = [competence](std::shared_ptr<Session> session) -> ProcedureWindow * {
        return new Rubros_abm(std::move(session), competence);
    };
    return d;
}

// The definition is static, so it can be built here before the base class exists.
Rubros_Ver::Rubros_Ver(std::shared_ptr<Session> session, Competence competence, QWidget *parent)
    : ListWindow(std::move(session), definition(competence), parent)
{
}

} // namespace dvk
