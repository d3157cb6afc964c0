#pragma once

#include "Date.h"

#include <QString>

namespace dvk {

// The date a report was printed, as the report headings show it: dd/mm/yyyy
// like every other date, whatever the desktop's language.
inline QString printingDate(Date today)
{
    return today.toDisplayText();
}

} // namespace dvk
