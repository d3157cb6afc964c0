/*
 * Builds the overview window of the periods: its columns, its two tabs split by the stored tax
 * total, and the actions behind its buttons. A set of record keys, shared between the window and
 * its state column, marks periods whose receipts changed after liquidation; it is refilled when
 * the model reads its rows again. The actions pass their choice on through the session's program
 * state, which has to be filled before a report or another window starts from it.
 */
#include "Periodos_VEr.h"

#include "DailyReportWindows.h"
#include "JournalHistory.h"
#include "MessageService.h"
#include "PagedTableModel.h"
#include "PeriodReports.h"
#include "Periodos_VerAMB.h"
#include "WorkspaceStart.h"

#include <QPushButton>

namespace dvk {
namespace {

std::vector<ListColumn> columns(std::shared_ptr<const std::set<QString>> modified)
{
    ListColumn state;
    state.header = QStringLiteral("Estado");
    state.widthUnits = 110;
    // The lambda keeps the set itself and not a copy of its contents, so keys filled in later
    // appear at the next paint. Without a set, the column stays blank.
    state.text = [modified](const Record &r) {
        return modified && modified->count(journal::recordKey(r)) ? Periodos_VEr::modifiedText : QString();
    };
    const FieldFormat date = FieldFormat::date();
    return {
        ListColumn::field(QStringLiteral("Año"), field::period::ANIO, FieldFormat::integer(5, false, true), Qt::AlignHCenter, 32),
        ListColumn::field(QStringLiteral("Período"), field::period::SEMANA, FieldFormat::integer(3), Qt::AlignHCenter, 36),
        ListColumn::field(QStringLiteral("Fecha Desde"), field::period::FECHADESDE, date, Qt::AlignHCenter, 52),
        ListColumn::field(QStringLiteral("Fecha Hasta"), field::period::FECHAHASTA, date, Qt::AlignHCenter, 52),
        ListColumn::field(QStringLiteral("Fecha Deposito"), field::period::FECHADEPOSITO, date, Qt::AlignHCenter, 60),
        ListColumn::field(QStringLiteral("Filas"), field::period::FILAS, FieldFormat::integer(6, true, true), Qt::AlignRight, 32),
        ListColumn::field(QStringLiteral("Base"), field::period::BASE, FieldFormat::amount(19, true, false), Qt::AlignRight, 76),
        ListColumn::field(QStringLiteral("Total Depositado"), field::period::SELLADOS, FieldFormat::amount(17, true, false), Qt::AlignRight, 68),
        state,
    };
}

// Liquidated periods are those whose stored tax total is not zero, negative ones included.
RowFilter liquidated(bool yes)
{
    // The flag handed on is the reverse of the question: false for the liquidated tab, true for
    // the tab of zero totals. The field is the one shown as "Total Depositado".
    return RowFilter{field::period::SELLADOS, !yes};
}

// These texts are both the captions in the definition and the keys by which the button accessors
// find their buttons, so each must stay one shared constant.
const QString printDepositText = QStringLiteral("Imprimir Depósito");
const QString updateText = QStringLiteral("Actualizar");
const QString listingText = QStringLiteral("Listado Períodos");
const QString carMovementsText = QStringLiteral("Movimientos Autos");
const QString motorcycleMovementsText = QStringLiteral("Movimientos Motos");

Periodos_VEr &overview(ListWindow &list)
{
    // The cast is unchecked, so the button actions of this definition may run only on a window
    // that really is a Periodos_VEr.
    return static_cast<Periodos_VEr &>(list);
}

} // namespace

const QString Periodos_VEr::modifiedText = QString::fromUtf8("Modificado después de liquidar");

ListDefinition Periodos_VEr::definition(std::shared_ptr<const std::set<QString>> modified)
{
    ListDefinition d;
    d.procedure = QStringLiteral("Periodos_VEr");
    d.title = QStringLiteral("PERIODOS");
    d.table = TableId::Periodos;
    d.columns = columns(std::move(modified));
    d.maintenance = false;
    d.followsChanges = true;
    d.minimumWidth = 480;
    ListTab liquidatedTab{QStringLiteral("Liquidados"), QStringLiteral("x_Anio_Semana")};
    liquidatedTab.filter = liquidated(true);
    liquidatedTab.buttons = {{printDepositText, QStyle::SP_FileDialogDetailedView,
                              [](ListWindow &w) { overview(w).printDeposit(); }}};
    ListTab pendingTab{QStringLiteral("Sin Liquidar"), QStringLiteral("x_Anio_Semana")};
    pendingTab.filter = liquidated(false);
    pendingTab.buttons = {{updateText, QStyle::SP_FileDialogNewFolder, [](ListWindow &w) { overview(w).update(); }}};
    d.tabs = {liquidatedTab, pendingTab};
    // Unlike the buttons given to a tab above, these belong to the whole window.
    d.buttons = {
        {listingText, QStyle::SP_FileDialogListView, [](ListWindow &w) { overview(w).listing(); }},
        {carMovementsText, QStyle::SP_FileDialogContentsView, [](ListWindow &w) { overview(w).carMovements(); }},
        {motorcycleMovementsText, QStyle::SP_FileDialogContentsView,
         [](ListWindow &w) { overview(w).motorcycleMovements(); }},
    };
    return d;
}

Periodos_VEr::Periodos_VEr(std::shared_ptr<Session> session, QPrinter &printer, QWidget *parent)
    : Periodos_VEr(std::move(session), printer, std::make_shared<std::set<QString>>(), parent)
{
}

Periodos_VEr::Periodos_VEr(std::shared_ptr<Session> session, QPrinter &printer,
                           std::shared_ptr<std::set<QString>> modified, QWidget *parent)
    : ListWindow(std::move(session), definition(modified), parent), m_printer(printer), m_modified(std::move(modified))
{
}

void Periodos_VEr::readModified()
{
    // Cleared first, so that each early return below leaves no period marked instead of keeping
    // marks from an earlier read.
    m_modified->clear();
    Result read = Result::done();
    const Settlements settlements = Settlements::read(session().table(TableId::Periodos), read);
    if (read.isFailed())
        return;   // the list itself tells a table it cannot read
    if (settlements.periods().empty())
        return;
    // The year's receipts on connections of their own: the list's session
    // may hold a form's buffers.
    const ProgramState &state = session().state();
    std::vector<std::unique_ptr<Table>> tables;
    std::vector<Table *> receipts;
    for (TableId id : {TableId::Recibos, TableId::RecibosM}) {
        auto t = std::make_unique<Table>(tableDef(id));
        // A receipts table that does not open is left out, and the comparison goes on with the
        // other one, or with none.
        if (!t->open(state.fileName(id), state.ownerKey()).opened())
            continue;
        // The raw pointer stays good after the move, since only the ownership passes to `tables`.
        // That vector must live until changedAfterLiquidation has returned.
        receipts.push_back(t.get());
        tables.push_back(std::move(t));
    }
    *m_modified = changedAfterLiquidation(settlements, receipts, read);
}

bool Periodos_VEr::prepare()
{
    // The base comes first, because the connections below need its model; when it fails, nothing
    // is connected.
    if (!ListWindow::prepare())
        return false;
    // Each time the rows are read again; they show it when next painted.
    readModified();
    // The first read of the marks is made by the direct call above; this connection covers the
    // later ones.
    connect(model(), &PagedTableModel::reread, this, [this] { readModified(); });
    // The number of rows can change through a reset, a layout change, an insertion or a removal,
    // so all four lead to the same check. The call after them sets the button for the rows already
    // there.
    connect(model(), &QAbstractItemModel::modelReset, this, &Periodos_VEr::followRows);
    connect(model(), &QAbstractItemModel::layoutChanged, this, &Periodos_VEr::followRows);
    connect(model(), &QAbstractItemModel::rowsInserted, this, &Periodos_VEr::followRows);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, &Periodos_VEr::followRows);
    followRows();
    return true;
}

void Periodos_VEr::followRows()
{
    // The deposit button belongs to one tab only, so the lookup is tested before use.
    if (QPushButton *b = printDepositButton())
        b->setEnabled(model()->rowCount() > 0);
}

QPushButton *Periodos_VEr::printDepositButton() const { return button(printDepositText); }
QPushButton *Periodos_VEr::updateButton() const { return button(updateText); }
QPushButton *Periodos_VEr::listingButton() const { return button(listingText); }
QPushButton *Periodos_VEr::carMovementsButton() const { return button(carMovementsText); }
QPushButton *Periodos_VEr::motorcycleMovementsButton() const { return button(motorcycleMovementsText); }

void Periodos_VEr::printDeposit()
{
    const Record *r = model()->recordAt(currentRow());
    if (!r)
        return;
    // Periodo_imp_uno reads the number and the year from this same session, so both are stored
    // before the call. The number is narrowed to eight bits, which hold 0 to 255.
    session().state().setPeriodo(std::uint8_t(r->integer(field::period::SEMANA)));
    session().state().setAnioExp(r->real(field::period::ANIO));
    Periodo_imp_uno(this, sharedSession(), m_printer);
}

void Periodos_VEr::listing()
{
    startBeside(this, new Periodos_elige(std::make_shared<Session>(session().state()), m_printer));
}

void Periodos_VEr::movements(Competence competence)
{
    // An empty tab has no period whose movements to show.
    if (!model()->recordAt(currentRow())) {
        messages().ask(OwnMessage{QStringLiteral("Seleccione un período"), QStringLiteral("PERIODOS"),
                                  OwnMessage::Icon::Information, QString(), 1},
                       this);
        return;
    }
    // The dates must be in this window's state before the next line, which makes the daily
    // detail's session from that state.
    copyDates();
    dailyDetail(this, std::make_shared<Session>(session().state()), competence, m_printer);
}

void Periodos_VEr::copyDates()
{
    const Record *r = model()->recordAt(currentRow());
    // Without a current row both dates are emptied, so no range of an earlier choice stays behind.
    // movements() has already returned in that case.
    session().state().setFechaDesde(r ? r->date(field::period::FECHADESDE) : Date());
    session().state().setFechaHasta(r ? r->date(field::period::FECHAHASTA) : Date());
}

void Periodos_VEr::carMovements()
{
    movements(Competence::Cars);
}

void Periodos_VEr::motorcycleMovements()
{
    movements(Competence::Motorcycles);
}

void Periodos_VEr::update()
{
    auto *list = new Periodos_VerAMB(std::make_shared<Session>(session().state()));
    QWidget *started = startBeside(this, list);
    // Back here, the list shows what the clerk changed there.
    if (started)
        connect(started, &QObject::destroyed, this, &ListWindow::reload);
}

} // namespace dvk
