/*
 * A table model over rows already in memory: setRows() replaces the whole content, and views read
 * it back cell by cell with each column's alignment and header.
 */
#include "HeldRows.h"

#include <numeric>

namespace dvk {

HeldRows::HeldRows(std::vector<ListColumn> columns, QObject *parent) : ListRows(parent), m_columns(std::move(columns)) {}

void HeldRows::setRows(std::vector<QStringList> rows)
{
    // The reset makes attached views drop indexes into the old rows.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

std::vector<int> HeldRows::loadedRows() const
{
    std::vector<int> all(m_rows.size());
    std::iota(all.begin(), all.end(), 0);
    return all;
}

// A flat table: no row has children, so a valid parent counts zero.
int HeldRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int HeldRows::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant HeldRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    // A row with fewer texts than columns shows blanks: value() returns an empty string past its
    // end.
    if (role == Qt::DisplayRole)
        return m_rows[size_t(index.row())].value(index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant(m_columns[size_t(index.column())].alignment | Qt::AlignVCenter);
    return {};
}

QVariant HeldRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[size_t(section)].header;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

} // namespace dvk
