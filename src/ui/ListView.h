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

} // namespace dvk
