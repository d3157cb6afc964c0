#pragma once

#include "Result.h"

#include <cstdint>

namespace dvk {

class Table;

// Reads the period of a year and number into the buffer of the period
// table. A period not found, or not read, leaves the buffer with that year
// and number alone, nothing of a period read before.
Result readPeriod(Table &periods, double year, std::uint8_t number);

} // namespace dvk
