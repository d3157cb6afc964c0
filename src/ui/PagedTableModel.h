#pragma once

#include "ListColumn.h"
#include "ListRows.h"
#include "Table.h"

#include <map>
#include <vector>

namespace dvk {

// A list's rows, read from a table in key order a page at a time: only the
// pages the view shows are read, so a list over a year of receipts opens as
// fast as over a few. Reading never touches the table's record buffer.
class PagedTableModel : public ListRows {
    Q_OBJECT
public:
    PagedTableModel(Table &table, std::vector<ListColumn> columns, QObject *parent = nullptr);

    void setKey(const QString &keyName);    // re-reads in that order
    // Lists only the records the filter lets through; re-reads.
    void setFilter(std::optional<RowFilter> filter);
    // Both at once, read once.
    void setOrder(const QString &keyName, std::optional<RowFilter> filter);
    const KeyDef *key() const { return m_key; }
    void reload();                          // counts again and forgets every page

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The record shown at a row; nullptr outside the list or when it cannot be read.
    const Record *recordAt(int row) const;
    // The row of a stored record (by its key fields and position); -1 when it is gone.
    int rowOf(const Record &stored) const;
    // The first row whose key fields are equal to or after those of `values`;
    // the last row when none is.
    int locate(const Record &values) const;

    // The rows whose page is held now, in order: what the list can measure without reading.
    std::vector<int> loadedRows() const override;

    const std::vector<ListColumn> &columns() const override { return m_columns; }
    Table &table() const { return m_table; }

signals:
    // A read failed; the list tells the clerk.
    void readFailed(const dvk::StandardMessage &message) const;
    // Every row was read again (a reload, another key or filter): what is
    // kept beside the rows is read again too.
    void reread();

private:
    static constexpr int pageSize = 32;
    static constexpr size_t pagesKept = 128;
    const std::vector<Record> *pageAt(int page) const;
    // The page of `row`, read from the first record `from` reaches, the row itself.
    void fillPageAround(int row, const Bound &from) const;

    Table &m_table;
    std::vector<ListColumn> m_columns;
    const KeyDef *m_key = nullptr;
    std::optional<RowFilter> m_filter;
    const RowFilter *filter() const { return m_filter ? &*m_filter : nullptr; }
    int m_count = 0;
    mutable std::map<int, std::vector<Record>> m_pages;
    mutable std::vector<int> m_recent;   // least recently used first
};

} // namespace dvk
