#pragma once

#include "Record.h"
#include "StandardMessage.h"

#include <QString>
#include <optional>
#include <vector>

namespace dvk {

// What happened while a table was opened, in the order the clerk must see it.
struct OpenOutcome {
    std::vector<StandardMessage> messages;   // notices shown before going on
    std::optional<StandardMessage> fatal;    // set when the program must end
    bool readOnly = false;
    bool opened() const { return !fatal; }
};

enum class Direction { Forward, Backward };

// Only the records whose field is, or is not, zero: a list's tab that shows
// part of a table ("liquidated" periods are those whose tax is not zero).
struct RowFilter {
    QString field;
    bool zero = false;
};

// A filter's name, to keep what is read of it apart; empty for none.
inline QString filterName(const RowFilter *filter)
{
    return filter ? filter->field + (filter->zero ? QStringLiteral("=0") : QStringLiteral("<>0")) : QString();
}

// Where a page of records starts, in key order.
struct Bound {
    enum class Kind {
        Edge,   // the start of the key (forward) or its end (backward)
        Key,    // compare the key fields of `record` only, as a locator does
        Row,    // compare key fields and the stored position: continue after a row
    };
    Kind kind = Kind::Edge;
    std::optional<Record> record;
    bool inclusive = true;

    static Bound edge() { return {}; }
    static Bound key(const Record &values, bool inclusive = true) { return {Kind::Key, values, inclusive}; }
    static Bound row(const Record &row, bool inclusive = false) { return {Kind::Row, row, inclusive}; }
};

} // namespace dvk
