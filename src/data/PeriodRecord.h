#pragma once

#include "Result.h"

#include <QString>
#include <cstdint>

namespace dvk {

class Table;

// Reads the period of a year and number into the buffer of the period
// table. A period not found, or not read, leaves the buffer with that year
// and number alone, nothing of a period read before.
Result readPeriod(Table &periods, double year, std::uint8_t number);

// The agency file of a period: <working folder>/ATER/<registry>-<year>-<period>.csv
QString agencyFileName(const QString &workingFolder, std::uint16_t registry, double year, std::uint8_t period);

} // namespace dvk
