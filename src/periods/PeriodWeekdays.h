#pragma once

#include "Date.h"

#include <QString>
#include <array>
#include <optional>

namespace dvk {

// The weekday test of the period form: the names shown beside its three
// dates and which date, if any, falls on a weekend. An empty date counts as
// a Sunday.
class PeriodWeekdays {
public:
    // Nine characters, trailing blanks included: "Lunes    ", "Sábado   ".
    static QString name(Date date);
    static bool onWeekend(Date date);
    // The first of the dates (from, to, deposit) that falls on a Saturday or a Sunday.
    static std::optional<int> firstOnWeekend(const std::array<Date, 3> &dates);
};

} // namespace dvk
