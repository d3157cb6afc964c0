#pragma once

#include <QString>

namespace dvk {

// What no stored text may hold: the ";" that separates the agency file's
// fields, and every control character (tab, CR, LF, NUL and the rest of C0,
// DEL and C1), which would break a line of that file or a workbook cell.
// The forms refuse such a text as it is typed; the writers refuse a stored
// record that holds one.
namespace storedText {

// The position of the first character a stored text may not hold; -1 when it holds none.
qsizetype firstForbidden(const QString &text);

// Why the text cannot be stored, for the clerk; empty when it can.
QString refusal(const QString &text);

} // namespace storedText
} // namespace dvk
