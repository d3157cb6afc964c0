#pragma once

#include "ListColumn.h"
#include "Table.h"

#include <QAbstractTableModel>
#include <vector>

namespace dvk {

// The periods of the table, newest first, that pass a filter on the stored
// tax total: liquidated (not zero, negative included) or not (exactly zero).
// A year's file holds some fifty periods, so the model reads them all.
class PeriodListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Filter { Liquidated, NotLiquidated };

    PeriodListModel(Table &periods, std::vector<ListColumn> columns, QObject *parent = nullptr);

    void setFilter(Filter filter);   // reads again
    Filter filter() const { return m_filter; }
    // Reads again; a failure is signalled and leaves the list empty.
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const Record *recordAt(int row) const;
    // The row of the period with this year and number; -1 when not listed.
    int rowOf(double year, std::int64_t period) const;

signals:
    void readFailed(const dvk::StandardMessage &message) const;

private:
    Table &m_table;
    std::vector<ListColumn> m_columns;
    Filter m_filter = Filter::Liquidated;
    std::vector<Record> m_rows;
};

} // namespace dvk
