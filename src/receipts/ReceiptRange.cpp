/*
 * Walks the stored receipts collected between two dates, page by page along the collection-date
 * key. The constructor looks up the column indexes once, so taken() and hasCopiesEntry() can read
 * each row by position. With a progress, forEach() first asks count() for the total, then wraps
 * the caller's visitor and passes it to the plain forEach(), which does the paging.
 */
#include "ReceiptRange.h"

#include "Progress.h"
#include "Tables.h"

namespace dvk {
namespace {

constexpr int pageRows = 512;
const QString dateKey = QStringLiteral("x_FechaCobro");
const QString dateField = field::receipt::FECHACOBRO;

} // namespace

ReceiptRange::ReceiptRange(Table &receipts, Date from, Date to)
    : m_table(receipts), m_from(from), m_to(to), m_total(receipts.def().fieldIndex(field::receipt::TOTAL)),
      m_copies(receipts.def().fieldIndex(field::receipt::IMPORTEFOJAS)),
      m_category(receipts.def().fieldIndex(field::receipt::ID_RUBRO))
{
}

std::int64_t ReceiptRange::count(Result *error)
{
    if (error)
        *error = Result::done();
    if (m_to < m_from)
        return 0;
    Record from(m_table.def());
    from.setDate(dateField, m_from);
    Record to(m_table.def());
    to.setDate(dateField, m_to);
    return m_table.countBetween(*m_table.def().key(dateKey), Bound::key(from, true), Bound::key(to, false), error);
}

Result ReceiptRange::forEach(const std::function<bool(const Record &)> &visit, Progress *progress, bool &cancelled)
{
    cancelled = false;
    if (progress) {
        Result counted = Result::done();
        progress->setTotal(count(&counted));
        if (counted.isFailed())
            return counted;
    }
    std::int64_t done = 0;
    return forEach([&](const Record &r) {
        if (!visit(r))
            return false;
        if (progress && !progress->advance(++done)) {
            cancelled = true;
            return false;
        }
        return true;
    });
}

bool ReceiptRange::taken(const Record &receipt) const
{
    return !std::get<Decimal>(receipt.value(m_total)).isZero();
}

bool ReceiptRange::hasCopiesEntry(const Record &receipt, std::int64_t copiesCategory) const
{
    // Both must hold: a fee of zero adds no entry, and under the copies category the fee is not
    // split from the charge.
    return !std::get<Decimal>(receipt.value(m_copies)).isZero()
           && std::get<std::int64_t>(receipt.value(m_category)) != copiesCategory;
}

Result ReceiptRange::forEach(const std::function<bool(const Record &)> &visit)
{
    if (m_to < m_from)
        return Result::done();
    const KeyDef &key = *m_table.def().key(dateKey);
    const int dateIndex = m_table.def().fieldIndex(dateField);
    Record start(m_table.def());
    start.setDate(dateField, m_from);
    Bound bound = Bound::key(start, true);
    while (true) {
        Result error = Result::done();
        const std::vector<Record> rows = m_table.page(key, Direction::Forward, bound, pageRows, &error);
        if (error.isFailed())
            return error;
        for (const Record &row : rows) {
            // Rows come in date order, so the first one past m_to ends the walk.
            if (std::get<Date>(row.value(dateIndex)) > m_to)
                return Result::done();
            if (!visit(row))
                return Result::done();
        }
        // A page short of 512 rows is the last; when the rows end exactly on a full page, one more
        // read comes back empty.
        if (int(rows.size()) < pageRows)
            return Result::done();
        // Resuming after the row, not at its date, keeps a date that spans two pages from being
        // repeated or cut short.
        bound = Bound::row(rows.back(), false);
    }
}

} // namespace dvk
