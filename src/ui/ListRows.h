#pragma once

#include "ListColumn.h"

#include <QAbstractTableModel>
#include <vector>

namespace dvk {

// What a list control shows: rows of columns as the list designs them. A
// table's records read a page at a time (PagedTableModel) or rows a window
// holds itself, such as a record's history.
class ListRows : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    virtual const std::vector<ListColumn> &columns() const = 0;
    // The rows held now, in order: what the list can measure without reading.
    virtual std::vector<int> loadedRows() const = 0;
};

} // namespace dvk
