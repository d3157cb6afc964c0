/*
 * Builds list models from the windows' own column definitions and reads their cells as a view
 * would, so timings cover fetching records and making texts without painting.
 */
#include "ListBench.h"

#include "Competence.h"
#include "FieldFormat.h"
#include "Rubros_Ver.h"
#include "Sellados_Ver.h"
#include "Timing.h"

#include <algorithm>
#include <string>

using namespace dvk;

namespace bench {

std::vector<ListColumn> receiptListColumns(std::shared_ptr<CategoryNames> names)
{
    return Sellados_Ver::definition(Competence::Cars, std::move(names)).columns;
}

std::vector<ListColumn> categoryListColumns()
{
    return Rubros_Ver::definition(Competence::Cars).columns;
}

std::unique_ptr<PagedTableModel> makeList(Table &table, std::vector<ListColumn> columns,
                                          std::shared_ptr<CategoryNames> names)
{
    auto model = std::make_unique<PagedTableModel>(table, std::move(columns));
    // The lambda holds its own share of the names, so they live as long as the connection, which
    // ends with the model.
    if (names)
        QObject::connect(model.get(), &PagedTableModel::reread, model.get(),
                         [names] { names->forget(); });
    QObject::connect(model.get(), &PagedTableModel::readFailed, model.get(),
                     [](const StandardMessage &) { fail("a list could not read its table"); });
    return model;
}

void readRows(const PagedTableModel &model, int first, int count)
{
    const int columns = model.columnCount();
    for (int row = first; row < first + count; ++row) {
        require(model.recordAt(row) != nullptr, "row " + std::to_string(row) + " cannot be read");
        for (int c = 0; c < columns; ++c) {
            // The values are thrown away; the work of producing them is what gets timed.
            const QModelIndex index = model.index(row, c);
            (void)model.data(index, Qt::DisplayRole);
            (void)model.data(index, Qt::TextAlignmentRole);
        }
    }
}

void readVisibleFrom(const PagedTableModel &model, int row)
{
    // With 110 rows and row 100, ten rows are read. A row past the end gives a negative count, and
    // readRows then reads nothing.
    const int last = std::min(model.rowCount(), row + visibleRows);
    readRows(model, row, last - row);
}

} // namespace bench
