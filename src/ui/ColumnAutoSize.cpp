#include "ColumnAutoSize.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>

#include "RowWindow.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace dvk {

ColumnAutoSize::ColumnAutoSize(QTableView *view)
    : QObject(view)
{
    connect(view->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [view](int column) {
        view->setColumnWidth(column, fittingWidth(view, column));
    });
}

void ColumnAutoSize::install(QTableView *view)
{
    if (!view->findChild<ColumnAutoSize *>(QString(), Qt::FindDirectChildrenOnly))
        new ColumnAutoSize(view);
}

int ColumnAutoSize::cellMargin(const QTableView *view)
{
    // A cell's text sits inside the focus frame's margin plus one pixel on each side.
    return 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 1;
}

int ColumnAutoSize::fittingWidth(const QTableView *view, int column)
{
    const QAbstractItemModel *model = view->model();
    if (!model)
        return view->columnWidth(column);
    const QHeaderView *header = view->horizontalHeader();
    const QStyle *style = view->style();

    // The header draws its text inside a margin on each side, plus its own frame.
    const QString title = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().trimmed();
    int width = 0;
    if (!title.isEmpty()) {
        width = header->fontMetrics().horizontalAdvance(title) + 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2;
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == column)
            width += style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    }

    const int margin = cellMargin(view);
    const auto *delegate = qobject_cast<const QStyledItemDelegate *>(view->itemDelegateForColumn(column));
    if (!delegate)
        delegate = qobject_cast<const QStyledItemDelegate *>(view->itemDelegate());
    const QLocale locale = view->locale();
    // A paged list measures the rows it holds: reading a year of receipts
    // to size one column would freeze the window.
    std::vector<int> rows;
    if (const auto *window = qobject_cast<const RowWindow *>(model)) {
        rows = window->loadedRows();
    } else {
        rows.resize(size_t(model->rowCount(view->rootIndex())));
        std::iota(rows.begin(), rows.end(), 0);
    }
    for (const int row : rows) {
        const QModelIndex index = model->index(row, column, view->rootIndex());
        const QVariant value = model->data(index, Qt::DisplayRole);
        if (!value.isValid())
            continue;
        // The column's own display format, as the list shows it.
        const QString text = (delegate ? delegate->displayText(value, locale) : value.toString()).trimmed();
        if (text.isEmpty())
            continue;
        const QVariant font = model->data(index, Qt::FontRole);
        const QFontMetrics fm = font.isValid() ? QFontMetrics(font.value<QFont>()) : view->fontMetrics();
        width = std::max(width, fm.horizontalAdvance(text) + margin);
    }
    return width > 0 ? width : view->columnWidth(column);
}

} // namespace dvk
