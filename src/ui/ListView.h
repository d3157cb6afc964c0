#pragma once

class QTableView;
class QWidget;

namespace dvk {

class PagedTableModel;

// The list control every list window shows: whole rows, centred headers,
// resizable columns at their designed widths, auto-size on a header
// double-click, and Enter left to the window (it chooses or opens the row).
// Returns the view; `width` receives the columns' total width.
QTableView *createListView(QWidget *parent, PagedTableModel *model, int *width = nullptr);

// The highlighted row; -1 when none.
int highlightedRow(const QTableView *view);
// Highlights a row (the last one when past the end) and scrolls to it; none in an empty list.
void highlightRow(QTableView *view, int row);

} // namespace dvk
