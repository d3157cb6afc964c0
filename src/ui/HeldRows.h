#pragma once

#include "ListRows.h"

#include <QStringList>

namespace dvk {

// Rows a window has read itself and holds whole, one text per column: a
// few hundred at most, such as one record's history.
class HeldRows : public ListRows {
public:
    HeldRows(std::vector<ListColumn> columns, QObject *parent = nullptr);

    void setRows(std::vector<QStringList> rows);
    const QStringList &row(int index) const { return m_rows[size_t(index)]; }

    const std::vector<ListColumn> &columns() const override { return m_columns; }
    std::vector<int> loadedRows() const override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<ListColumn> m_columns;
    std::vector<QStringList> m_rows;
};

} // namespace dvk
