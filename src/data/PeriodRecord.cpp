/*
 * Looks up a period by year and number and builds the name of its agency file.
 */
#include "PeriodRecord.h"

#include "Table.h"
#include "Tables.h"

#include <QDir>
#include <cmath>

namespace dvk {
namespace {

void setYearAndNumber(Table &periods, double year, std::uint8_t number)
{
    // Clearing first keeps fields of an earlier period out of the buffer; the two values then
    // serve as the search key for fetch().
    periods.clearBuffer();
    periods.buffer().setReal(field::period::ANIO, year);
    periods.buffer().setInteger(field::period::SEMANA, number);
}

} // namespace

Result readPeriod(Table &periods, double year, std::uint8_t number)
{
    setYearAndNumber(periods, year, number);
    const Result read = periods.fetch(QStringLiteral("x_Anio_Semana"));
    // Whatever the failed fetch left in the buffer is replaced by the bare key.
    if (!read.isDone())
        setYearAndNumber(periods, year, number);
    return read;
}

QString agencyFileName(const QString &workingFolder, std::uint16_t registry, double year, std::uint8_t period)
{
    // The year loses its fraction and the period is not padded: registry 12, year 2024.0 and
    // period 3 give "12-2024-3.csv".
    const QString name = QStringLiteral("%1-%2-%3.csv")
                             .arg(registry)
                             .arg(static_cast<long long>(std::trunc(year)))
                             .arg(period);
    return QDir::toNativeSeparators(QDir(workingFolder).filePath(QStringLiteral("ATER/") + name));
}

} // namespace dvk
