#pragma once

// The two lists the benchmarks open, as their windows define them, read the
// way a view paints them but without painting.
#include "CategoryNames.h"
#include "ListColumn.h"
#include "PagedTableModel.h"

#include <memory>
#include <vector>

namespace bench {

// The rows a list window shows at once.
constexpr int visibleRows = 25;

// The receipt list's columns, with the category's procedure name looked up
// through `names` as the receipt list does.
std::vector<dvk::ListColumn> receiptListColumns(std::shared_ptr<dvk::CategoryNames> names);
// The category list's columns, from the category list's own definition.
std::vector<dvk::ListColumn> categoryListColumns();

// A list's model as its window makes it: with `names`, the names are
// forgotten whenever the model is reset, so a list shows renamed categories.
std::unique_ptr<dvk::PagedTableModel> makeList(dvk::Table &table, std::vector<dvk::ListColumn> columns,
                                               std::shared_ptr<dvk::CategoryNames> names = {});

// Rows [first, first + count) as a view asks for them: the record, then the
// text and alignment of every column. Fails when a row cannot be read.
void readRows(const dvk::PagedTableModel &model, int first, int count);

// Rows from `row` on, as many as a view shows, clipped to the list.
void readVisibleFrom(const dvk::PagedTableModel &model, int row);

} // namespace bench
