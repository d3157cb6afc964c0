#pragma once

#include "Date.h"
#include "Table.h"

#include <cstdint>
#include <functional>

namespace dvk {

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

private:
    Table &m_table;
    Date m_from;
    Date m_to;
};

} // namespace dvk
