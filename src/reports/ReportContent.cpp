/*
 * Words a date range in Spanish, taking a null date as an open end.
 */
#include "ReportContent.h"

namespace dvk {

QString dateRangeText(Date from, Date to)
{
    if (from.isNull() && to.isNull())
        return {};
    if (from.isNull())
        return QStringLiteral("hasta el ") + to.toDisplayText();
    if (to.isNull())
        return QStringLiteral("desde el ") + from.toDisplayText();
    // Reached only with both dates set; a single day gets the shorter form.
    if (from == to)
        return QStringLiteral("el ") + from.toDisplayText();
    return QStringLiteral("entre el %1 y el %2").arg(from.toDisplayText(), to.toDisplayText());
}

} // namespace dvk
