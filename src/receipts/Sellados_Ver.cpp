/*
 * Describes the receipt list for cars or motorcycles as a ListDefinition for ListWindow, and adds
 * procedure names looked up by category and a question before a receipt of a settled period is
 * touched. One CategoryNames object is shared by the column callback, the window and the reread
 * handler. It is created before the definition but opened only in prepare(), once the base has
 * opened the tables. mayChange() stands between the list and the form: it looks for the period,
 * asks, and journals the answer.
 */
#include "Sellados_Ver.h"

#include "CategoryNames.h"
#include "Historial_Ver.h"
#include "JournalText.h"
#include "MessageService.h"
#include "PagedTableModel.h"
#include "Sellados_ABM.h"
#include "SettledPeriod.h"
#include "TableOpening.h"

namespace dvk {

// Static because its result is an argument of the base constructor, when no window exists yet. The
// callbacks therefore capture the competence and the names by value and stay valid after this
// method returns.
ListDefinition Sellados_Ver::definition(Competence competence, std::shared_ptr<CategoryNames> names)
{
    const bool motos = competence == Competence::Motorcycles;
    ListDefinition d;
    d.procedure = procedureOf(competence, QStringLiteral("Sellados"), QStringLiteral("_Ver"));
    d.title = motos ? QStringLiteral("Tabla de SELLADOS MOTOS") : QStringLiteral("Tabla de SELLADOS");
    d.table = receiptsOf(competence);
    d.alsoOpen = {categoriesOf(competence)};
    d.banner = motos ? QStringLiteral("MOTOS") : QString();
    // Other stations enter receipts into the same table meanwhile.
    d.followsChanges = true;
    d.tabs = {
        {QStringLiteral("Fecha Cobro"), QStringLiteral("x_FechaCobro"), QStringLiteral("Fecha de Cobro:"),
         field::receipt::FECHACOBRO, FieldFormat::date()},
        {QStringLiteral("Dominio"), QStringLiteral("x_Dominio"), QStringLiteral("Dominio:"), field::receipt::DOMINIO,
         FieldFormat::text(8)},
    };
    // This column is put together by hand because its text is not a receipt field: the callback
    // takes the row's ID_RUBRO and asks the shared names for it.
    ListColumn tramite;
    tramite.header = QStringLiteral("Tramite");
    tramite.alignment = Qt::AlignLeft;
    tramite.widthUnits = 100;
    tramite.text = [names](const Record &r) { return names->nameOf(r.integer(field::receipt::ID_RUBRO)); };
    d.columns = {
        ListColumn::field(QStringLiteral("Nro Recibo"), field::receipt::NRORECIBO, FieldFormat::integer(13), Qt::AlignRight, 52),
        ListColumn::field(QStringLiteral("Fecha Cobro"), field::receipt::FECHACOBRO, FieldFormat::date(), Qt::AlignHCenter, 50),
        ListColumn::field(QStringLiteral("Fecha Acto"), field::receipt::FECHAACTO, FieldFormat::date(), Qt::AlignHCenter, 50),
        ListColumn::field(QStringLiteral("Dominio"), field::receipt::DOMINIO, FieldFormat::text(8), Qt::AlignLeft, 34),
        ListColumn::field(QStringLiteral("Id Rubro"), field::receipt::ID_RUBRO, FieldFormat::integer(6), Qt::AlignRight, 35),
        tramite,
        ListColumn::field(QStringLiteral("Sellado"), field::receipt::SELLADO, FieldFormat::amount(14), Qt::AlignRight, 56),
        ListColumn::field(QStringLiteral("Copias"), field::receipt::IMPORTEFOJAS, FieldFormat::amount(10), Qt::AlignRight, 40),
        ListColumn::field(QStringLiteral("TOTAL"), field::receipt::TOTAL, FieldFormat::amount(14), Qt::AlignRight, 56),
    };
    d.form = [competence](std::shared_ptr<Session> session) -> ProcedureWindow * {
        return new Sellados_ABM(std::move(session), competence);
    };
    d.mayOpenForm = &Sellados_Ver::mayChange;
    d.buttons = {{QStringLiteral("&Historial"), QStyle::SP_FileDialogInfoView,
                  [competence](ListWindow &list) { Historial_Ver::open(list, competence); }, true, true}};
    return d;
}

// Answers whether the request may go on. With no settled period on the collection date it is true
// without a question; otherwise the clerk's answer decides. A failure to open, read or journal
// answers false.
bool Sellados_Ver::mayChange(ListWindow &list, const Record &receipt, Request request)
{
    // Correcting a settled receipt stays allowed, told first: the period's
    // figures, its agency file and its printed form no longer match it.
    Session &session = list.session();
    if (!openTables(session, {TableId::Periodos}))
        return false;
    const ProgramState &state = session.state();
    Result read = Result::done();
    const std::optional<SettledPeriod> settled =
        SettledPeriod::holding(session.table(TableId::Periodos), receipt.date(field::receipt::FECHACOBRO),
                               state.workingFolder(), state.codReg(), read);
    // An empty result can mean no settled period or a failed read, so the error has to be tested
    // before settled. In the other order, a failed read would let the change through unasked.
    if (read.isFailed()) {
        messages().show(read.error(), &list);
        return false;
    }
    if (!settled)
        return true;
    const OwnMessage question = settled->question(request == Request::Delete);
    // ask() answers the 1-based button, so only the first one goes on; any other answer counts as
    // No and is journaled that way.
    const bool goesOn = messages().ask(question, &list) == 1;
    // The auditors see that the clerk was told, and what was answered.
    const JournalScope journalAs(list.windowTitle());
    const Result noted = list.model()->table().journalEvent(journal::asked, journal::recordKey(receipt),
                                                        {{journal::detail::QUESTION, std::nullopt, question.text},
                                                         {journal::detail::ANSWER, std::nullopt,
                                                          goesOn ? QStringLiteral("Si") : QStringLiteral("No")}});
    // The answer must be on record before it takes effect: if the journal entry fails, the request
    // is refused even after a Yes.
    if (noted.isFailed()) {
        messages().show(noted.error(), &list);
        return false;
    }
    return goesOn;
}

// Delegates so that a single CategoryNames object can be given both to the definition and to
// m_names.
Sellados_Ver::Sellados_Ver(std::shared_ptr<Session> session, Competence competence, QWidget *parent)
    : Sellados_Ver(std::move(session), competence, std::make_shared<CategoryNames>(categoriesOf(competence)), parent)
{
}

// The base is initialized first, so definition() takes its copy of the pointer before the move
// into m_names empties the parameter.
Sellados_Ver::Sellados_Ver(std::shared_ptr<Session> session, Competence competence,
                           std::shared_ptr<CategoryNames> names, QWidget *parent)
    : ListWindow(std::move(session), definition(competence, names), parent), m_competence(competence),
      m_names(std::move(names))
{
}

bool Sellados_Ver::prepare()
{
    // The categories are opened by the list first, so any notice about them is told once.
    if (!ListWindow::prepare())
        return false;
    ProgramState &state = session().state();
    // The file name is taken from the session's categories table, which is why the base has to
    // prepare first.
    m_names->open(session().table(categoriesOf(m_competence)).fileName(), state.ownerKey());
    // Names are read again with the list: a category renamed meanwhile shows its new name.
    connect(model(), &PagedTableModel::reread, this, [names = m_names] { names->forget(); });
    return true;
}

} // namespace dvk
