#pragma once

#include "Date.h"
#include "Decimal.h"

#include <cstdint>
#include <string_view>

struct sqlite3_stmt;

namespace dvk {

// One record of a narrow read (Table::readRange): the fields asked for, by
// their place in the request, read straight from the store. Valid only
// while the visit that receives it runs; texts are the stored UTF-8 bytes.
class FieldRow {
public:
    std::int64_t integer(int column) const;
    double real(int column) const;
    Decimal decimal(int column) const { return Decimal::fromCents(integer(column)); }
    Date date(int column) const { return Date::fromDayNumber(std::int32_t(integer(column))); }
    std::string_view text(int column) const;

private:
    friend class TableFile;
    explicit FieldRow(sqlite3_stmt *statement) : m_statement(statement) {}
    sqlite3_stmt *m_statement;
};

} // namespace dvk
