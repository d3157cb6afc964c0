#pragma once

#include "Date.h"
#include "Table.h"

#include <cstdint>
#include <functional>

namespace dvk {

class Progress;

// The receipts of one competence collected between two dates, both
// inclusive, in the order of the collection-date key: by date, and those of
// one date in the order they were stored. Reads in large pages, never
// touching the table's record buffer.
class ReceiptRange {
public:
    ReceiptRange(Table &receipts, Date from, Date to);

    std::int64_t count(Result *error = nullptr);
    // Stops early, without failing, when `visit` returns false.
    Result forEach(const std::function<bool(const Record &)> &visit);
    // The same, telling the progress how far it got; `cancelled` is set when
    // the clerk stopped it there.
    Result forEach(const std::function<bool(const Record &)> &visit, Progress *progress, bool &cancelled);

    // A receipt that charges nothing counts for nothing: no line, no row, no base.
    bool taken(const Record &receipt) const;
    // A taken receipt with a copies fee under a category other than the
    // competence's copies category counts twice: its charge and its copies.
    bool hasCopiesEntry(const Record &receipt, std::int64_t copiesCategory) const;

private:
    Table &m_table;
    Date m_from;
    Date m_to;
    int m_total;
    int m_copies;
    int m_category;
};

} // namespace dvk
