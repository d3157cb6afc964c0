/*
 * Presents a slice of a longer list as a table model, turning window rows into list rows by adding
 * an offset. Changes in the list arrive by signal and are passed on as changes of the slice, with
 * the row count kept to the smaller of list and capacity. Moving the slice changes which records
 * the same rows show.
 */
#include "RowWindow.h"

#include "ListRows.h"

#include <algorithm>

namespace dvk {

// A capacity below 1 is raised to 1, so a list with rows always has one to show.
RowWindow::RowWindow(ListRows *list, int rows, QObject *parent)
    : QAbstractTableModel(parent), m_list(list), m_capacity(std::max(rows, 1))
{
    m_rows = std::min(m_list->rowCount(), m_capacity);
    // The list only ever grows or shrinks at its end and then tells every row as changed.
    connect(m_list, &QAbstractItemModel::rowsInserted, this, &RowWindow::followRowCount);
    connect(m_list, &QAbstractItemModel::rowsRemoved, this, &RowWindow::followRowCount);
    connect(m_list, &QAbstractItemModel::modelReset, this, [this] {
        beginResetModel();
        m_rows = std::min(m_list->rowCount(), m_capacity);
        m_offset = clamped(m_offset);
        endResetModel();
    });
    connect(m_list, &QAbstractItemModel::dataChanged, this, &RowWindow::followChangedRows);
    connect(m_list, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    // By the time destroyed is emitted the ListRows part of the object is gone, so nothing here
    // may call it. The pointer is cleared before endResetModel(), when views ask for the data
    // again.
    connect(m_list, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_list = nullptr;
        m_rows = 0;
        m_offset = 0;
        endResetModel();
    });
}

int RowWindow::listRowCount() const
{
    return m_list ? m_list->rowCount() : 0;
}

bool RowWindow::partial() const
{
    return m_rows < listRowCount();
}

int RowWindow::clamped(int offset) const
{
    // With 1000 rows and a capacity of 200 the highest offset is 800, so 950 becomes 800. A list
    // shorter than the capacity gives 0.
    return std::clamp(offset, 0, std::max(0, listRowCount() - m_capacity));
}

int RowWindow::offsetAround(int listRow) const
{
    // With a capacity of 200 and 1000 rows, row 500 gives offset 400, while row 30 gives -70,
    // clamped to 0.
    return clamped(listRow - m_capacity / 2);
}

void RowWindow::setOffset(int offset)
{
    offset = clamped(offset);
    if (offset == m_offset)
        return;
    // The same rows showing other records: a layout change would have the
    // view walk a header item per row of the window.
    m_offset = offset;
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
}

// Only the window's own end moves. With a capacity of 200, a list growing from 150 to 500 inserts
// rows 150 to 199, and growing on to 600 inserts none.
void RowWindow::followRowCount()
{
    const int rows = std::min(listRowCount(), m_capacity);
    if (rows < m_rows) {
        beginRemoveRows({}, rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    } else if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
    setOffset(m_offset);   // a shorter list may end before the window does
}

void RowWindow::followChangedRows(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // The changed range is moved into window rows and cut to the window. At offset 400 with 200
    // rows, list rows 350 to 450 become 0 to 50; a range wholly outside leaves first above last
    // and emits nothing.
    const int first = std::max(topLeft.row() - m_offset, 0);
    const int last = std::min(bottomRight.row() - m_offset, m_rows - 1);
    if (first <= last)
        emit dataChanged(index(first, topLeft.column()), index(last, bottomRight.column()), roles);
}

std::vector<int> RowWindow::loadedRows() const
{
    std::vector<int> rows;
    if (!m_list)
        return rows;
    for (const int row : m_list->loadedRows())
        if (row >= m_offset && row < m_offset + m_rows)
            rows.push_back(row - m_offset);
    return rows;
}

int RowWindow::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int RowWindow::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_list ? 0 : m_list->columnCount();
}

QVariant RowWindow::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_list)
        return {};
    return m_list->data(m_list->index(m_offset + index.row(), index.column()), role);
}

QVariant RowWindow::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_list ? m_list->headerData(section, orientation, role) : QVariant();
}

} // namespace dvk
