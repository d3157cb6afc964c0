/*
 * Reads the whole period table into memory in key order, keeps the rows whose stored tax total
 * matches the filter, and serves them to Qt views through the column definitions. Changing the
 * filter and reloading share one read, which replaces the kept rows inside a model reset. Cell and
 * lookup calls then work on those copies without going back to the table.
 */
#include "PeriodListModel.h"

namespace dvk {

PeriodListModel::PeriodListModel(Table &periods, std::vector<ListColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), m_table(periods), m_columns(std::move(columns))
{
}

void PeriodListModel::setFilter(Filter filter)
{
    m_filter = filter;
    reload();
}

void PeriodListModel::reload()
{
    constexpr int pageRows = 256;
    // The reset encloses the whole read, failure included, so views drop their indexes before the
    // rows go and next see the finished list.
    beginResetModel();
    m_rows.clear();
    const KeyDef &key = *m_table.def().key(QStringLiteral("x_Anio_Semana"));
    const int taxIndex = m_table.def().fieldIndex(QStringLiteral("SELLADOS"));
    Bound bound = Bound::edge();
    Result error = Result::done();
    while (true) {
        const std::vector<Record> page = m_table.page(key, Direction::Forward, bound, pageRows, &error);
        if (error.isFailed())
            break;
        for (const Record &r : page) {
            // One comparison serves both filters: a total of -3.50 gives true and is kept for
            // Liquidated, 0.00 gives false and is kept for NotLiquidated.
            const bool liquidated = !std::get<Decimal>(r.value(taxIndex)).isZero();
            if (liquidated == (m_filter == Filter::Liquidated))
                m_rows.push_back(r);
        }
        // A short page is the last one. With exactly 256 periods a second, empty page ends the
        // loop here, before page.back() could be called on it.
        if (int(page.size()) < pageRows)
            break;
        bound = Bound::row(page.back());
    }
    // Rows of pages read before the failure go too, so a partial list is not shown as complete.
    if (error.isFailed())
        m_rows.clear();
    endResetModel();
    if (error.isFailed())
        emit readFailed(error.error());
}

int PeriodListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PeriodListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant PeriodListModel::data(const QModelIndex &index, int role) const
{
    const Record *r = recordAt(index.row());
    if (!r || index.column() < 0 || size_t(index.column()) >= m_columns.size())
        return {};
    const ListColumn &c = m_columns[size_t(index.column())];
    if (role == Qt::DisplayRole)
        return c.text(*r);
    if (role == Qt::TextAlignmentRole)
        return int(c.alignment | Qt::AlignVCenter);
    return {};
}

QVariant PeriodListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[size_t(section)].header;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

const Record *PeriodListModel::recordAt(int row) const
{
    // The pointer leads into m_rows and is good only until the next reload.
    return row >= 0 && size_t(row) < m_rows.size() ? &m_rows[size_t(row)] : nullptr;
}

int PeriodListModel::rowOf(double year, std::int64_t period) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].real(QStringLiteral("ANIO")) == year && m_rows[i].integer(QStringLiteral("SEMANA")) == period)
            return int(i);
    return -1;
}

} // namespace dvk
