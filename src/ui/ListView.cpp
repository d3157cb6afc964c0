#include "ListView.h"

#include "ColumnAutoSize.h"
#include "ListRows.h"
#include "RowWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace dvk {

ListView::ListView(ListRows *list, QWidget *parent, int windowRows)
    : QFrame(parent), m_window(new RowWindow(list, windowRows, this)),
      m_table(new QTableView(this)), m_bar(new QScrollBar(Qt::Vertical, this))
{
    // The frame a table view draws, around the view and the list's scroll bar.
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_bar);
    setFocusProxy(m_table);
    m_bar->setFocusPolicy(Qt::NoFocus);   // the keys move the list from the view

    m_table->setFrameShape(QFrame::NoFrame);
    // Still there and moved by the wheel and the keys; the list's own bar shows where.
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar's steps are rows, whatever the style prefers.
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The row height before the rows: set after them, the header would
    // resize every row one by one (a tenth of a second at a year of receipts).
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->setModel(m_window);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(false);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->setProperty("dvkKeepsEnter", true);
    // A dialog unit is a quarter of the average width of the letters, as the layouts were drawn.
    const int unit = m_table->fontMetrics().horizontalAdvance(
                         QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    const std::vector<ListColumn> &columns = list->columns();
    const int cellMargin = ColumnAutoSize::cellMargin(m_table);
    for (size_t i = 0; i < columns.size(); ++i) {
        int w = columns[i].widthUnits * unit / 4 + 8;
        if (!columns[i].widest.isEmpty())
            w = std::max(w, m_table->fontMetrics().horizontalAdvance(columns[i].widest) + cellMargin);
        m_table->setColumnWidth(int(i), w);
        m_columnsWidth += w;
    }
    ColumnAutoSize::install(m_table);

    QScrollBar *inner = m_table->verticalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, this, &ListView::followTable);
    connect(inner, &QScrollBar::valueChanged, this, &ListView::followTable);
    connect(list, &QAbstractItemModel::rowsInserted, this, &ListView::followTable);
    connect(list, &QAbstractItemModel::rowsRemoved, this, &ListView::followTable);
    connect(m_bar, &QScrollBar::valueChanged, this, &ListView::scrollListTo);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (current.isValid())
            m_heldRow = -1;
    });
    m_table->installEventFilter(this);
    followTable();
}

int ListView::edgeMargin() const
{
    return std::max(m_window->capacity() / 8, 2 * m_table->verticalScrollBar()->pageStep());
}

void ListView::followTable()
{
    if (m_following)
        return;
    const QScrollBar *inner = m_table->verticalScrollBar();
    const int outside = m_window->listRowCount() - m_window->rowCount();
    {
        const QSignalBlocker quiet(m_bar);
        m_bar->setRange(0, inner->maximum() + outside);
        m_bar->setPageStep(inner->pageStep());
        m_bar->setSingleStep(inner->singleStep());
        m_bar->setValue(m_window->offset() + inner->value());
    }
    m_bar->setVisible(m_bar->maximum() > 0);
    // Moving the window inside Qt's own handling of a key or the wheel would
    // pull rows from under it: it moves once that is over, long before the edge.
    if (!m_recentrePending && m_window->partial()) {
        m_recentrePending = true;
        QTimer::singleShot(0, this, [this] {
            m_recentrePending = false;
            recentreIfNearEdge();
        });
    }
}

void ListView::recentreIfNearEdge()
{
    const QScrollBar *inner = m_table->verticalScrollBar();
    const int value = inner->value();
    const bool roomAbove = m_window->offset() > 0;
    const bool roomBelow = m_window->offset() + m_window->rowCount() < m_window->listRowCount();
    if ((roomAbove && value < edgeMargin()) || (roomBelow && value > inner->maximum() - edgeMargin()))
        moveWindow(m_window->offsetAround(m_window->offset() + value + inner->pageStep() / 2));
}

void ListView::moveWindow(int offset)
{
    QScrollBar *inner = m_table->verticalScrollBar();
    const int top = m_window->offset() + inner->value();
    const int highlighted = highlightedRow();
    const int column = std::max(0, m_table->currentIndex().column());
    m_following = true;
    m_window->setOffset(offset);
    inner->setValue(top - m_window->offset());
    m_following = false;
    // The highlight on the record it was on, without scrolling to it; held
    // while that record is outside the window.
    const int row = highlighted - m_window->offset();
    QItemSelectionModel *selection = m_table->selectionModel();
    if (highlighted >= 0 && row >= 0 && row < m_window->rowCount()) {
        const bool scrolls = m_table->hasAutoScroll();
        m_table->setAutoScroll(false);
        selection->setCurrentIndex(m_window->index(row, column), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_table->setAutoScroll(scrolls);
    } else {
        selection->clear();
        m_heldRow = highlighted;
    }
    followTable();
}

void ListView::scrollListTo(int row)
{
    QScrollBar *inner = m_table->verticalScrollBar();
    const int inWindow = row - m_window->offset();
    if (m_window->partial() && (inWindow < 0 || inWindow > inner->maximum()))
        moveWindow(m_window->offsetAround(row + inner->pageStep() / 2));
    m_following = true;
    inner->setValue(row - m_window->offset());
    m_following = false;
    followTable();
}

int ListView::highlightedRow() const
{
    const QModelIndex current = m_table->currentIndex();
    return current.isValid() ? m_window->offset() + current.row() : m_heldRow;
}

int ListView::firstVisibleRow() const
{
    return m_window->offset() + m_table->verticalScrollBar()->value();
}

void ListView::highlightRow(int row)
{
    const int count = m_window->listRowCount();
    if (count == 0 || row < 0) {
        m_heldRow = -1;
        m_table->clearSelection();
        return;
    }
    row = std::min(row, count - 1);
    const int inWindow = row - m_window->offset();
    if (m_window->partial() && (inWindow < edgeMargin() || inWindow >= m_window->rowCount() - edgeMargin()))
        moveWindow(m_window->offsetAround(row));
    m_heldRow = -1;   // the highlight moves here, wherever it was held
    const QModelIndex index = m_window->index(row - m_window->offset(), 0);
    m_table->setCurrentIndex(index);
    m_table->selectRow(index.row());
    m_table->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

bool ListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool control = key->modifiers() & Qt::ControlModifier;
        // The window's first and last rows are not the list's.
        if (m_window->partial() && control && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End)) {
            highlightRow(key->key() == Qt::Key_Home ? 0 : m_window->listRowCount() - 1);
            return true;
        }
        // Moving from a highlight the window left: from where it is, as in any list.
        static const int moves[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown};
        if (!m_table->currentIndex().isValid() && m_heldRow >= 0 &&
            std::find(std::begin(moves), std::end(moves), key->key()) != std::end(moves))
            highlightRow(m_heldRow);
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace dvk
