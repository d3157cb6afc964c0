/*
 * Counts or visits the receipts whose collection date lies in a range, both through the
 * collection-date key. The count is a difference of two key positions and reads no receipts page
 * by page, while the visit walks the key from the first date. A range that ends before it starts
 * is empty, not an error.
 */
#include "ReceiptRange.h"

namespace dvk {
namespace {

constexpr int pageRows = 512;
const QString dateKey = QStringLiteral("x_FechaCobro");
const QString dateField = QStringLiteral("FECHACOBRO");

} // namespace

ReceiptRange::ReceiptRange(Table &receipts, Date from, Date to) : m_table(receipts), m_from(from), m_to(to) {}

std::int64_t ReceiptRange::count(Result *error)
{
    if (error)
        *error = Result::done();
    if (m_to < m_from)
        return 0;
    const KeyDef &key = *m_table.def().key(dateKey);
    Record from(m_table.def());
    from.setDate(dateField, m_from);
    Record to(m_table.def());
    to.setDate(dateField, m_to);
    Result e1 = Result::done();
    Result e2 = Result::done();
    // Receipts up to and including the end date, less those before the start date: with 10 and 3
    // the range holds 7.
    const std::int64_t upToEnd = m_table.countBefore(key, Bound::key(to, false), &e1);
    const std::int64_t beforeStart = m_table.countBefore(key, Bound::key(from, true), &e2);
    if (error)
        *error = e1.isFailed() ? e1 : e2;
    return std::max<std::int64_t>(0, upToEnd - beforeStart);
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
            // The key runs by date, so the first receipt past the end date finishes the walk.
            if (std::get<Date>(row.value(dateIndex)) > m_to)
                return Result::done();
            if (!visit(row))
                return Result::done();
        }
        if (int(rows.size()) < pageRows)
            return Result::done();
        // Goes on behind the last receipt visited, so none is visited twice.
        bound = Bound::row(rows.back(), false);
    }
}

} // namespace dvk
