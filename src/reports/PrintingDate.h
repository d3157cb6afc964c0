#pragma once

#include "Date.h"

#include <QLocale>
#include <QString>

namespace dvk {

// The date a report was printed, in the system's short date format, as the
// report headings show it; the other values print through FieldFormat.
inline QString printingDate(Date today)
{
    return QLocale::system().toString(today.toQDate(), QLocale::ShortFormat);
}

} // namespace dvk
