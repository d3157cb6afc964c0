#include "Periodos_VEr.h"

#include "ListView.h"
#include "MessageService.h"
#include "Periodos_VerAMB.h"
#include "TableOpening.h"
#include "WorkspaceStart.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace dvk {
namespace {

std::vector<ListColumn> columns()
{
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
    };
}

// Liquidated periods are those whose stored tax total is not zero, negative ones included.
RowFilter liquidated(bool yes)
{
    return RowFilter{field::period::SELLADOS, !yes};
}

} // namespace

Periodos_VEr::Periodos_VEr(std::shared_ptr<Session> session, QWidget *parent)
    : ProcedureWindow(std::move(session), QStringLiteral("Periodos_VEr"), parent)
{
    setWindowTitle(QStringLiteral("PERIODOS"));
}

bool Periodos_VEr::prepare()
{
    if (!openTables(session(), {TableId::Periodos}))
        return false;
    session().setResponse(Response::Cancelled);
    build();
    return true;
}

void Periodos_VEr::build()
{
    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabBar(this);
    m_tabs->addTab(QStringLiteral("Liquidados"));
    m_tabs->addTab(QStringLiteral("Sin Liquidar"));
    layout->addWidget(m_tabs);

    m_model = new PagedTableModel(session().table(TableId::Periodos), columns(), this);
    connect(m_model, &PagedTableModel::readFailed, this,
            [this](const StandardMessage &m) { QTimer::singleShot(0, this, [m] { messages().show(m); }); });
    m_model->setKey(QStringLiteral("x_Anio_Semana"));
    int totalWidth = 0;
    m_view = createListView(this, m_model, &totalWidth);
    layout->addWidget(m_view, 1);

    QStyle *s = style();
    const auto button = [&](QWidget *parent, const QString &text, QStyle::StandardPixmap icon) {
        auto *b = new QPushButton(s->standardIcon(icon), text, parent);
        b->setAutoDefault(false);
        return b;
    };
    // Each tab holds its own button under the list.
    m_tabButtons = new QStackedWidget(this);
    const auto tabPage = [&](QPushButton *b) {
        auto *page = new QWidget(m_tabButtons);
        auto *row = new QHBoxLayout(page);
        row->setContentsMargins(0, 0, 0, 0);
        b->setParent(page);
        row->addWidget(b);
        row->addStretch();
        m_tabButtons->addWidget(page);
    };
    m_printDeposit = button(this, QStringLiteral("Imprimir Depósito"), QStyle::SP_FileDialogDetailedView);
    m_update = button(this, QStringLiteral("Actualizar"), QStyle::SP_FileDialogNewFolder);
    tabPage(m_printDeposit);
    tabPage(m_update);
    layout->addWidget(m_tabButtons);

    auto *buttons = new QHBoxLayout;
    m_listing = button(this, QStringLiteral("Listado Períodos"), QStyle::SP_FileDialogListView);
    m_carMovements = button(this, QStringLiteral("Movimientos Autos"), QStyle::SP_FileDialogContentsView);
    m_motorcycleMovements = button(this, QStringLiteral("Movimientos Motos"), QStyle::SP_FileDialogContentsView);
    m_close = button(this, QStringLiteral("Cerrar"), QStyle::SP_DialogCloseButton);
    buttons->addWidget(m_listing);
    buttons->addWidget(m_carMovements);
    buttons->addWidget(m_motorcycleMovements);
    buttons->addStretch();
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    // The reports these buttons start are not built yet.
    for (QPushButton *b : {m_printDeposit, m_listing, m_carMovements, m_motorcycleMovements})
        b->setEnabled(false);

    connect(m_printDeposit, &QPushButton::clicked, this, &Periodos_VEr::printDeposit);
    connect(m_update, &QPushButton::clicked, this, &Periodos_VEr::update);
    connect(m_carMovements, &QPushButton::clicked, this, &Periodos_VEr::carMovements);
    connect(m_motorcycleMovements, &QPushButton::clicked, this, &Periodos_VEr::motorcycleMovements);
    connect(m_close, &QPushButton::clicked, this, [this] { close(); });
    connect(m_tabs, &QTabBar::currentChanged, this, &Periodos_VEr::setTab);

    setTabOrder(m_tabs, m_view);
    setTabOrder(m_view, m_printDeposit);
    setTabOrder(m_printDeposit, m_update);
    setTabOrder(m_update, m_listing);
    setTabOrder(m_listing, m_carMovements);
    setTabOrder(m_carMovements, m_motorcycleMovements);
    setTabOrder(m_motorcycleMovements, m_close);

    m_model->setFilter(liquidated(true));
    selectRow(0);
    resize(std::max(totalWidth + 40, 480), 420);
}

void Periodos_VEr::showEvent(QShowEvent *event)
{
    ProcedureWindow::showEvent(event);
    // Back in this window, the list shows what an export or another window changed meanwhile.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()); frame && !m_followsActivation) {
        m_followsActivation = true;
        connect(frame, &QMdiSubWindow::aboutToActivate, this, &Periodos_VEr::reload);
    }
    QTimer::singleShot(0, m_view, [view = m_view] { view->setFocus(Qt::OtherFocusReason); });
}

int Periodos_VEr::currentRow() const
{
    return highlightedRow(m_view);
}

void Periodos_VEr::selectRow(int row)
{
    highlightRow(m_view, row);
}

void Periodos_VEr::setTab(int index)
{
    if (index < 0 || index > 1)
        return;
    m_tabButtons->setCurrentIndex(index);
    m_model->setFilter(liquidated(index == 0));
    selectRow(0);
}

void Periodos_VEr::reload()
{
    // The highlighted period stays highlighted when it is still listed.
    std::optional<Record> current;
    if (const Record *r = m_model->recordAt(currentRow()))
        current = *r;
    const int fallback = std::max(0, currentRow());
    m_model->reload();
    const int row = current ? m_model->rowOf(*current) : -1;
    selectRow(row >= 0 ? row : fallback);
}

void Periodos_VEr::printDeposit()
{
    const Record *r = m_model->recordAt(currentRow());
    if (!r)
        return;
    session().state().setPeriodo(std::uint8_t(r->integer(field::period::SEMANA)));
    session().state().setAnioExp(r->real(field::period::ANIO));
    // The settlement form it prints is not built yet.
}

void Periodos_VEr::copyDates()
{
    const Record *r = m_model->recordAt(currentRow());
    session().state().setFechaDesde(r ? r->date(field::period::FECHADESDE) : Date());
    session().state().setFechaHasta(r ? r->date(field::period::FECHAHASTA) : Date());
}

void Periodos_VEr::carMovements()
{
    copyDates();
    // The daily detail report of car receipts is not built yet.
}

void Periodos_VEr::motorcycleMovements()
{
    copyDates();
    // The daily detail report of motorcycle receipts is not built yet.
}

void Periodos_VEr::update()
{
    auto *list = new Periodos_VerAMB(std::make_shared<Session>(session().state()));
    QWidget *started = startBeside(this, list);
    // Back here, the list shows what the clerk changed there.
    if (started)
        connect(started, &QObject::destroyed, this, &Periodos_VEr::reload);
}

} // namespace dvk
