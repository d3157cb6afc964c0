/*
 * Reads a date range of receipts along the collection-date key, either as whole records fetched
 * page by page or as a few fields filled into one entry. The passes that take a progress count the
 * range first to set its total, then report after each receipt the visitor accepted. A failure
 * comes back as the Result, but a stop by the visitor or the clerk returns done, so callers must
 * also look at cancelled.
 */
#include "ReceiptRange.h"

#include "FieldRow.h"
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
    // As in forEach, true places a bound ahead of the receipts with that date and false past them,
    // so both end days are counted.
    return m_table.countBetween(*m_table.def().key(dateKey), Bound::key(from, true), Bound::key(to, false), error);
}

Result ReceiptRange::startProgress(Progress *progress)
{
    Result counted = Result::done();
    if (progress)
        progress->setTotal(count(&counted));
    return counted;
}

Result ReceiptRange::forEach(const std::function<bool(const Record &)> &visit, Progress *progress, bool &cancelled)
{
    cancelled = false;
    if (const Result counted = startProgress(progress); counted.isFailed())
        return counted;
    std::int64_t done = 0;
    // A receipt the visitor refuses is not reported, and cancelled stays false, which tells the
    // visitor's own stop from the clerk's.
    return forEach([&](const Record &r) { return visit(r) && advanced(progress, done, cancelled); });
}

bool ReceiptRange::advanced(Progress *progress, std::int64_t &done, bool &cancelled)
{
    ++done;
    if (progress && !progress->advance(done)) {
        cancelled = true;
        return false;
    }
    return true;
}

bool ReceiptRange::taken(const Record &receipt) const
{
    return !std::get<Decimal>(receipt.value(m_total)).isZero();
}

// Does not look at the total, so ask taken first. With copies category 9, a fee of 50 gives true
// under category 3 and false under 9.
bool ReceiptRange::hasCopiesEntry(const Record &receipt, std::int64_t copiesCategory) const
{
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
            if (std::get<Date>(row.value(dateIndex)) > m_to)
                return Result::done();
            if (!visit(row))
                return Result::done();
        }
        // Only a full page can have a successor. If the table ends after exactly 1024 receipts,
        // two full pages are followed by an empty one, which ends the loop here before rows.back()
        // is used.
        if (int(rows.size()) < pageRows)
            return Result::done();
        // Continues from the row and not from its date, because one date can spread over several
        // pages.
        bound = Bound::row(rows.back(), false);
    }
}

} // namespace dvk

namespace dvk {

Result ReceiptRange::forEachEntry(const std::function<bool(const ReceiptEntry &)> &visit, Progress *progress,
                                  bool &cancelled)
{
    cancelled = false;
    if (const Result counted = startProgress(progress); counted.isFailed())
        return counted;
    if (m_to < m_from)
        return Result::done();
    const TableDef &def = m_table.def();
    using namespace field::receipt;
    // In the order of ReceiptEntry's members.
    std::vector<int> fields;
    // The visitor below reads by position in this list, 0 for ID_RUBRO up to 11 for NRORECIBO, so
    // a name moved here must move there too.
    for (const QString &name : {ID_RUBRO, DOMINIO, CUIT_1, FECHAACTO, BASEIMPONIBLE, ALICUOTA, SELLADOCALC, CONDICION,
                                CUIT_2, IMPORTEFOJAS, TOTAL, NRORECIBO})
        fields.push_back(def.fieldIndex(name));
    std::int64_t done = 0;
    // One entry serves the whole pass: the next receipt overwrites it, so a visitor copies what it
    // keeps.
    ReceiptEntry e;
    return m_table.readRange(*def.key(dateKey), m_from, m_to, fields, [&](const FieldRow &row) {
        e.category = row.integer(0);
        e.plate = row.text(1);
        e.cuit1 = row.text(2);
        e.act = row.date(3);
        e.base = row.decimal(4);
        e.rate = row.real(5);
        e.stampTax = row.decimal(6);
        e.condition = row.text(7);
        e.cuit2 = row.text(8);
        e.copiesFee = row.decimal(9);
        e.total = row.decimal(10);
        e.number = row.integer(11);
        return visit(e) && advanced(progress, done, cancelled);
    });
}

} // namespace dvk
