/*
 * Turns a date's weekday number into a padded Spanish name and finds weekend dates for the period
 * form.
 */
#include "PeriodWeekdays.h"

namespace dvk {

QString PeriodWeekdays::name(Date date)
{
    static const std::array<QString, 7> names = {
        QStringLiteral("Domingo  "), QStringLiteral("Lunes    "), QStringLiteral("Martes   "),
        QStringLiteral("Miercoles"), QStringLiteral("Jueves   "), QStringLiteral("Viernes  "),
        QString::fromUtf8("Sábado   "),
    };
    // Sunday is 0 and Saturday 6, so Monday 5 January 2026 picks index 1, "Lunes    ".
    return names[size_t(date.weekday())];
}

bool PeriodWeekdays::onWeekend(Date date)
{
    return date.weekday() == 0 || date.weekday() == 6;
}

std::optional<int> PeriodWeekdays::firstOnWeekend(const std::array<Date, 3> &dates)
{
    for (int i = 0; i < 3; ++i)
        if (onWeekend(dates[size_t(i)]))
            return i;
    return std::nullopt;
}

} // namespace dvk
