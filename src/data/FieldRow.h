#pragma once

#include "Date.h"
#include "Decimal.h"

#include <cstdint>
#include <string_view>

namespace dvk {

// One record of a narrow read (Table::readRange): the fields asked for, by
// their place in the request, read straight from the store's own row, never
// copied. Valid only while the visit that receives it runs; texts are the
// stored UTF-8 bytes.
class FieldRow {
public:
    virtual std::int64_t integer(int column) const = 0;
    virtual double real(int column) const = 0;
    virtual std::string_view text(int column) const = 0;
    Decimal decimal(int column) const { return Decimal::fromCents(integer(column)); }
    Date date(int column) const { return Date::fromDayNumber(std::int32_t(integer(column))); }

protected:
    FieldRow() = default;
    ~FieldRow() = default;
    FieldRow(const FieldRow &) = delete;
    FieldRow &operator=(const FieldRow &) = delete;
};

} // namespace dvk
