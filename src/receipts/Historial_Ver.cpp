/*
 * Shows the journal of one receipt as a table. The prepare method opens the tables, reads the
 * entries and settlements, and only then creates the widgets and fills them with what rows
 * returns. Until build has run the widget pointers are null, which sizeHint and showEvent both
 * test for. The window widens itself once, when it is first shown, to make room for its columns.
 */
#include "Historial_Ver.h"

#include "HeldRows.h"
#include "JournalHistory.h"
#include "JournalText.h"
#include "ListView.h"
#include "ListWindow.h"
#include "MessageService.h"
#include "PagedTableModel.h"
#include "TableOpening.h"
#include "Tables.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace dvk {
namespace {

// The mark before the change, whose long lines run off to the right.
enum Column { When, Station, User, Procedure, Action, Period, Change, Columns };

// Each column takes its header by its enumerator, so the enum and the list in headers must keep
// the same order.
std::vector<ListColumn> columns()
{
    const QStringList &h = Historial_Ver::headers();
    const auto column = [&h](int c, int width, Qt::Alignment alignment = Qt::AlignLeft, QString widest = {}) {
        ListColumn l;
        l.header = h[c];
        l.alignment = alignment;
        l.widthUnits = width;
        l.widest = std::move(widest);
        return l;
    };
    return {column(When, 70, Qt::AlignHCenter, QStringLiteral("00/00/0000 00:00:00")),
            column(Station, 50), column(User, 40), column(Procedure, 70), column(Action, 45),
            column(Period, 75), column(Change, 150)};
}

} // namespace

const QStringList &Historial_Ver::headers()
{
    static const QStringList h = {QStringLiteral("Fecha y hora"), QString::fromUtf8("Estación"),
                                  QStringLiteral("Usuario"),      QStringLiteral("Procedimiento"),
                                  QString::fromUtf8("Acción"),    QString::fromUtf8("Período"),
                                  QStringLiteral("Cambio")};
    return h;
}

Historial_Ver::Historial_Ver(std::shared_ptr<Session> session, Competence competence, Record receipt, QWidget *parent)
    : ProcedureWindow(std::move(session), procedureOf(competence, QStringLiteral("Historial"), QStringLiteral("_Ver")),
                      parent),
      m_competence(competence), m_receipt(std::move(receipt))
{
    setWindowTitle(QStringLiteral("Historial del recibo %1").arg(m_receipt.integer(field::receipt::NRORECIBO)));
}

void Historial_Ver::open(ListWindow &list, Competence competence)
{
    // No highlighted receipt means there is nothing to open. Otherwise the record is copied into
    // the window, which then no longer depends on the list's row.
    const Record *r = list.model()->recordAt(list.currentRow());
    if (!r)
        return;
    runModal(new Historial_Ver(list.sharedSession(), competence, *r), &list);
    list.view()->setFocus(Qt::OtherFocusReason);
}

// An entry that changed three fields gives three rows: the first carries time, station, user,
// procedure, action and any settled period, the other two only their change.
std::vector<QStringList> Historial_Ver::rows(const std::vector<JournalEntry> &entries, const Settlements &settlements,
                                             ReceiptDates &dates)
{
    std::vector<QStringList> rows;
    for (const JournalEntry &e : entries) {
        // Taken once for each entry and in the order given, newest first, even when the entry has
        // no change lines to show.
        const EntryDates around = dates.take(e);
        const Settlements::Period *settled = settlements.settledAt(journal::timeOf(e), around);
        QStringList lines = journal::changeLines(e);
        // One empty line keeps an entry without field changes visible as a row of its own.
        if (lines.isEmpty())
            lines << QString();
        for (int i = 0; i < lines.size(); ++i) {
            QStringList row;
            for (int c = 0; c < Columns; ++c)
                row << QString();
            row[Change] = lines[i];
            if (i == 0) {
                row[When] = journal::timeText(e);
                row[Station] = e.station;
                row[User] = e.user;
                row[Procedure] = e.procedure;
                row[Action] = journal::actionText(e.action);
                if (settled)
                    row[Period] = QString::fromUtf8("Período %1 liquidado").arg(settled->number);
            }
            rows.push_back(row);
        }
    }
    return rows;
}

// Both reads report through the same result, which is tested after each one before the data is
// used. A failure returns before build, so no half-filled window is left to show.
bool Historial_Ver::prepare()
{
    const TableId receiptsId = receiptsOf(m_competence);
    if (!openTables(session(), {receiptsId, TableId::Periodos}))
        return false;
    Result read = Result::done();
    const std::vector<JournalEntry> entries = receiptHistory(session().table(receiptsId), m_receipt, read);
    if (read.isFailed()) {
        messages().show(read.error(), this);
        return false;
    }
    const Settlements settlements = Settlements::read(session().table(TableId::Periodos), read);
    if (read.isFailed()) {
        messages().show(read.error(), this);
        return false;
    }
    const QString key = journal::recordKey(m_receipt);
    // The lookup knows only this receipt, as it stood in the list. Any other key gets no record.
    ReceiptDates dates([this, key](const QString &k) { return k == key ? std::optional<Record>(m_receipt) : std::nullopt; });
    build();
    m_rows->setRows(rows(entries, settlements, dates));
    // An empty history still opens the window, with the note in place of rows.
    if (entries.empty()) {
        m_note->setText(QStringLiteral("El recibo no tiene cambios en el historial: fue grabado antes de que se "
                                       "llevara o no se modificó desde entonces."));
        m_note->show();
    }
    m_list->highlightRow(0);
    return true;
}

void Historial_Ver::build()
{
    auto *layout = new QVBoxLayout(this);
    if (m_competence == Competence::Motorcycles)
        layout->addWidget(banner(QStringLiteral("MOTOS")));
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_note->hide();
    layout->addWidget(m_note);
    m_rows = new HeldRows(columns(), this);
    m_list = new ListView(m_rows, this);
    layout->addWidget(m_list, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_close = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Ce&rrar"), this);
    // In a dialog, an auto-default button could be pressed by an Enter typed in the list.
    m_close->setAutoDefault(false);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    connect(m_close, &QPushButton::clicked, this, [this] { close(); });
    setTabOrder(m_list->table(), m_close);
    // Has to follow the creation of the list, since sizeHint takes its width from the list's
    // columns.
    resize(sizeHint());
    focusWhenShown(m_list->table());
}

void Historial_Ver::showEvent(QShowEvent *event)
{
    ProcedureWindow::showEvent(event);
    // Done once only, so a size the user chooses later is kept when the window is shown again.
    if (m_widened || !m_list)
        return;
    m_widened = true;
    QWidget *host = window();
    const QRect area = host->screen() ? host->screen()->availableGeometry() : QRect();
    // Adds whatever the top-level window has around this one: with a hint of 900, a width of 600
    // here and a host of 620, the host should be 920 wide.
    const int wanted = sizeHint().width() + host->width() - width();
    // The area is empty when the screen is unknown. A host that is already wide enough is never
    // made narrower.
    if (area.isEmpty() || host->width() >= wanted)
        return;
    host->resize(std::min(wanted, area.width()), host->height());
    // Widening can push the frame past the screen's right edge, so it is moved back. The left edge
    // is corrected last and therefore wins when the frame is wider than the screen.
    QRect frame = host->frameGeometry();
    if (frame.right() > area.right())
        frame.moveRight(area.right());
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    host->move(frame.topLeft());
}

QSize Historial_Ver::sizeHint() const
{
    if (!m_list)
        return ProcedureWindow::sizeHint();
    // The frame, the list's scroll bar and the margins besides the columns.
    return {m_list->columnsWidth() + 70, 400};
}

} // namespace dvk
