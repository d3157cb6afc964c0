/*
 * Sets only the C library's numeric category; dates and text keep theirs.
 */
#include "NumberLocale.h"

#include <clocale>

namespace dvk {

void keepNumbersInC()
{
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace dvk
