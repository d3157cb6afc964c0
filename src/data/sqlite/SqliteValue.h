#pragma once

#include "TableTypes.h"

namespace SQLite {
class Statement;
}

namespace dvk {

// A field's value bound as the table file stores it: an amount in cents, a
// date as its day number, text as UTF-8.
void bindValue(SQLite::Statement &st, int position, const FieldValue &value);

} // namespace dvk
