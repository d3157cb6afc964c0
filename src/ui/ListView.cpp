#include "ListView.h"

#include "ColumnAutoSize.h"
#include "PagedTableModel.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace dvk {

QTableView *createListView(QWidget *parent, PagedTableModel *model, int *width)
{
    auto *view = new QTableView(parent);
    // The row height before the rows: set after them, the header would
    // resize every row one by one (a tenth of a second at a year of receipts).
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTabKeyNavigation(false);
    view->setWordWrap(false);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->horizontalHeader()->setStretchLastSection(false);
    view->horizontalHeader()->setHighlightSections(false);
    view->setProperty("dvkKeepsEnter", true);
    // A dialog unit is a quarter of the average width of the letters, as the layouts were drawn.
    const int unit = view->fontMetrics().horizontalAdvance(
                         QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    int total = 0;
    const std::vector<ListColumn> &columns = model->columns();
    const int cellMargin = ColumnAutoSize::cellMargin(view);
    for (size_t i = 0; i < columns.size(); ++i) {
        int w = columns[i].widthUnits * unit / 4 + 8;
        if (!columns[i].widest.isEmpty())
            w = std::max(w, view->fontMetrics().horizontalAdvance(columns[i].widest) + cellMargin);
        view->setColumnWidth(int(i), w);
        total += w;
    }
    ColumnAutoSize::install(view);
    if (width)
        *width = total;
    return view;
}

int highlightedRow(const QTableView *view)
{
    const QModelIndex current = view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void highlightRow(QTableView *view, int row)
{
    const int count = view->model()->rowCount();
    if (count == 0 || row < 0) {
        view->clearSelection();
        return;
    }
    row = std::min(row, count - 1);
    const QModelIndex index = view->model()->index(row, 0);
    view->setCurrentIndex(index);
    view->selectRow(row);
    view->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

} // namespace dvk
