/*
 * Serves table records to a view as numbered rows, reading them in key order in pages that are
 * cached by page number. A row request goes from data through recordAt to pageAt, which returns a
 * held page or reads it, preferably by walking on from a neighbour. Changing the key or filter
 * drops the cache and counts again through reload, since page numbers mean nothing under another
 * order. Going the other way, rowOf and locate count the records before a position to get its row,
 * and cache the page around it on the way.
 */
#include "PagedTableModel.h"

#include <algorithm>

namespace dvk {

PagedTableModel::PagedTableModel(Table &table, std::vector<ListColumn> columns, QObject *parent)
    : ListRows(parent), m_table(table), m_columns(std::move(columns))
{
}

void PagedTableModel::setKey(const QString &keyName)
{
    m_key = m_table.def().key(keyName);
    reload();
}

void PagedTableModel::setFilter(std::optional<RowFilter> filter)
{
    m_filter = std::move(filter);
    reload();
}

void PagedTableModel::setOrder(const QString &keyName, std::optional<RowFilter> filter)
{
    m_key = m_table.def().key(keyName);
    m_filter = std::move(filter);
    reload();
}

void PagedTableModel::reload()
{
    // Not a model reset: a view would rebuild its header row by row, which
    // at a year of receipts costs more than the reading itself. The rows
    // gained or lost are told at the end and every row as changed.
    m_pages.clear();
    // Emptied together with m_pages: the list names the pages held, and eviction relies on the two
    // agreeing.
    m_recent.clear();
    Result error = Result::done();
    const std::int64_t n = m_table.count(&error, filter());
    const int count = int(std::min<std::int64_t>(n, std::numeric_limits<int>::max()));
    // Only the difference in count is announced, at the end of the list. Going from 100 rows to
    // 103 inserts rows 100 to 102; which records really moved does not matter, because the held
    // rows are reported as changed below.
    if (count > m_count) {
        beginInsertRows({}, m_count, count - 1);
        m_count = count;
        endInsertRows();
    } else if (count < m_count) {
        beginRemoveRows({}, count, m_count - 1);
        m_count = count;
        endRemoveRows();
    }
    if (m_count > 0)
        emit dataChanged(index(0, 0), index(m_count - 1, int(m_columns.size()) - 1));
    emit reread();
    if (error.isFailed())
        emit readFailed(error.error());
}

int PagedTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int PagedTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

const std::vector<Record> *PagedTableModel::pageAt(int page) const
{
    if (auto it = m_pages.find(page); it != m_pages.end()) {
        // Moving the page to the back marks it as the latest used, so eviction takes it last.
        m_recent.erase(std::remove(m_recent.begin(), m_recent.end(), page), m_recent.end());
        m_recent.push_back(page);
        return &it->second;
    }
    if (!m_key)
        return nullptr;
    Result error = Result::done();
    std::vector<Record> rows;
    // Walk on from a neighbouring page when there is one; jump by offset otherwise.
    if (auto before = m_pages.find(page - 1); before != m_pages.end() && !before->second.empty()) {
        rows = m_table.page(*m_key, Direction::Forward, Bound::row(before->second.back()), pageSize, &error, filter());
    } else if (auto after = m_pages.find(page + 1); after != m_pages.end() && !after->second.empty()) {
        // Reading backward yields the nearest record first, so the rows are reversed to stand in
        // key order like those of other pages.
        rows = m_table.page(*m_key, Direction::Backward, Bound::row(after->second.front()), pageSize, &error, filter());
        std::reverse(rows.begin(), rows.end());
    } else if (page == 0) {
        rows = m_table.page(*m_key, Direction::Forward, Bound::edge(), pageSize, &error, filter());
    } else {
        // No neighbour is held, so the page's first record is found by its offset: row 1000 is on
        // page 31, which starts at row 992. The read then includes that record itself.
        const std::optional<Record> first = m_table.keyAt(*m_key, std::int64_t(page) * pageSize, &error, m_count, filter());
        if (first)
            rows = m_table.page(*m_key, Direction::Forward, Bound::row(*first, true), pageSize, &error, filter());
    }
    if (error.isFailed()) {
        emit readFailed(error.error());
        return nullptr;
    }
    // Make room before inserting, so the new page cannot be the one dropped. Pointers handed out
    // earlier into the evicted page become invalid, so a record from recordAt must not be kept
    // across further reads or a reload.
    if (m_recent.size() >= pagesKept) {
        m_pages.erase(m_recent.front());
        m_recent.erase(m_recent.begin());
    }
    m_recent.push_back(page);
    return &(m_pages[page] = std::move(rows));
}

const Record *PagedTableModel::recordAt(int row) const
{
    if (row < 0 || row >= m_count)
        return nullptr;
    const std::vector<Record> *page = pageAt(row / pageSize);
    // A page can hold fewer records than the count promised, for instance at the end of the list,
    // so the position is checked against the page as well.
    if (!page || size_t(row % pageSize) >= page->size())
        return nullptr;
    return &(*page)[size_t(row % pageSize)];
}

std::vector<int> PagedTableModel::loadedRows() const
{
    std::vector<int> rows;
    // The map is sorted by page number, which gives the rows in ascending order whatever order the
    // pages were read in.
    for (const auto &[page, records] : m_pages)
        for (int i = 0; i < int(records.size()); ++i)
            if (const int row = page * pageSize + i; row < m_count)
                rows.push_back(row);
    return rows;
}

QVariant PagedTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= int(m_columns.size()))
        return {};
    const ListColumn &column = m_columns[size_t(index.column())];
    if (role == Qt::TextAlignmentRole)
        return QVariant(column.alignment | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const Record *r = recordAt(index.row());
    return r ? column.text(*r) : QString();
}

QVariant PagedTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[size_t(section)].header;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

void PagedTableModel::fillPageAround(int row, const Bound &from) const
{
    // Two seeks from the row's own place are cheaper than jumping to the page's start.
    const int page = row / pageSize;
    // For row 70 the page is 2 and 6 rows come before it: 26 records are read forward from the row
    // and 6 backward, which together make rows 64 to 95.
    const int before = row % pageSize;
    if (m_pages.count(page))
        return;
    Result error = Result::done();
    std::vector<Record> rest = m_table.page(*m_key, Direction::Forward, from, pageSize - before, &error, filter());
    if (error.isFailed() || rest.empty())
        return;
    std::vector<Record> rows;
    if (before > 0) {
        rows = m_table.page(*m_key, Direction::Backward, Bound::row(rest.front(), false), before, &error, filter());
        // With fewer records ahead than the row number calls for, the rest would land on wrong
        // rows. Nothing is cached then, and pageAt reads the page when it is asked for.
        if (error.isFailed() || int(rows.size()) != before)
            return;
        std::reverse(rows.begin(), rows.end());
    }
    rows.insert(rows.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    if (m_recent.size() >= pagesKept) {
        m_pages.erase(m_recent.front());
        m_recent.erase(m_recent.begin());
    }
    m_recent.push_back(page);
    m_pages[page] = std::move(rows);
}

int PagedTableModel::rowOf(const Record &stored) const
{
    if (!m_key || stored.rowId() == 0)
        return -1;
    Result error = Result::done();
    // The number of records before this one is its 0-based row.
    const std::int64_t before = m_table.countBefore(*m_key, Bound::row(stored, true), &error, m_count, filter());
    if (error.isFailed() || before >= m_count)
        return -1;
    fillPageAround(int(before), Bound::row(stored, true));
    const Record *there = recordAt(int(before));
    // A count comes back even for a record that was deleted or is filtered out, so the record
    // found at that row must have the same row id.
    return there && there->rowId() == stored.rowId() ? int(before) : -1;
}

int PagedTableModel::locate(const Record &values) const
{
    if (!m_key || m_count == 0)
        return -1;
    Result error = Result::done();
    const std::int64_t before = m_table.countBefore(*m_key, Bound::key(values), &error, m_count, filter());
    if (error.isFailed())
        return -1;
    if (before < m_count)
        fillPageAround(int(before), Bound::key(values));
    // With 100 rows and every key before the one sought, the count is 100 and the answer is row
    // 99. The empty list has already returned -1 above.
    return int(std::min<std::int64_t>(before, m_count - 1));
}

} // namespace dvk
