#include "ListBench.h"

#include "Competence.h"
#include "FieldFormat.h"
#include "Rubros_Ver.h"
#include "Timing.h"

#include <algorithm>
#include <string>

using namespace dvk;

namespace bench {

std::vector<ListColumn> receiptListColumns(std::shared_ptr<CategoryNames> names)
{
    // As the receipt list window defines them; that window's library is not
    // linked so that these figures do not wait for it to build.
    ListColumn tramite;
    tramite.header = QStringLiteral("Tramite");
    tramite.alignment = Qt::AlignLeft;
    tramite.widthUnits = 100;
    tramite.text = [names](const Record &r) { return names->nameOf(r.integer(QStringLiteral("ID_RUBRO"))); };
    return {
        ListColumn::field(QStringLiteral("Nro Recibo"), QStringLiteral("NRORECIBO"), FieldFormat::integer(13), Qt::AlignRight, 52),
        ListColumn::field(QStringLiteral("Fecha Cobro"), QStringLiteral("FECHACOBRO"), FieldFormat::date(), Qt::AlignHCenter, 50),
        ListColumn::field(QStringLiteral("Fecha Acto"), QStringLiteral("FECHAACTO"), FieldFormat::date(), Qt::AlignHCenter, 50),
        ListColumn::field(QStringLiteral("Dominio"), QStringLiteral("DOMINIO"), FieldFormat::text(8), Qt::AlignLeft, 34),
        ListColumn::field(QStringLiteral("Id Rubro"), QStringLiteral("ID_RUBRO"), FieldFormat::integer(6), Qt::AlignRight, 35),
        tramite,
        ListColumn::field(QStringLiteral("Sellado"), QStringLiteral("SELLADO"), FieldFormat::amount(14), Qt::AlignRight, 56),
        ListColumn::field(QStringLiteral("Copias"), QStringLiteral("IMPORTEFOJAS"), FieldFormat::amount(10), Qt::AlignRight, 40),
        ListColumn::field(QStringLiteral("TOTAL"), QStringLiteral("TOTAL"), FieldFormat::amount(14), Qt::AlignRight, 56),
    };
}

std::vector<ListColumn> categoryListColumns()
{
    return Rubros_Ver::definition(Competence::Cars).columns;
}

std::unique_ptr<PagedTableModel> makeList(Table &table, std::vector<ListColumn> columns,
                                          std::shared_ptr<CategoryNames> names)
{
    auto model = std::make_unique<PagedTableModel>(table, std::move(columns));
    if (names)
        QObject::connect(model.get(), &QAbstractItemModel::modelAboutToBeReset, model.get(),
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
            const QModelIndex index = model.index(row, c);
            (void)model.data(index, Qt::DisplayRole);
            (void)model.data(index, Qt::TextAlignmentRole);
        }
    }
}

void readVisibleFrom(const PagedTableModel &model, int row)
{
    const int last = std::min(model.rowCount(), row + visibleRows);
    readRows(model, row, last - row);
}

} // namespace bench
