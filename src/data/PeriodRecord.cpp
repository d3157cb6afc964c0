#include "PeriodRecord.h"

#include "Table.h"
#include "Tables.h"

namespace dvk {
namespace {

void setYearAndNumber(Table &periods, double year, std::uint8_t number)
{
    periods.clearBuffer();
    periods.buffer().setReal(field::period::ANIO, year);
    periods.buffer().setInteger(field::period::SEMANA, number);
}

} // namespace

Result readPeriod(Table &periods, double year, std::uint8_t number)
{
    setYearAndNumber(periods, year, number);
    const Result read = periods.fetch(QStringLiteral("x_Anio_Semana"));
    if (!read.isDone())
        setYearAndNumber(periods, year, number);
    return read;
}

} // namespace dvk
