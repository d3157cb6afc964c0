#include "AgencyLine.h"

#include "Tables.h"

#include <cmath>
#include <cstdlib>

namespace dvk {
namespace {

constexpr QChar separator = QLatin1Char(';');

void appendInteger(QString &out, std::int64_t value)
{
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    std::uint64_t mag = negative ? 0 - std::uint64_t(value) : std::uint64_t(value);
    do {
        digits[n++] = char('0' + mag % 10);
        mag /= 10;
    } while (mag);
    if (negative)
        out += QLatin1Char('-');
    while (n)
        out += QLatin1Char(digits[--n]);
}

// A count of units of 10^-places in plain form: 1500, 1500.5, 2250.01, -0.5.
void appendScaled(QString &out, std::int64_t scaled, int places)
{
    std::uint64_t unit = 1;
    for (int i = 0; i < places; ++i)
        unit *= 10;
    const bool negative = scaled < 0;
    const std::uint64_t mag = negative ? 0 - std::uint64_t(scaled) : std::uint64_t(scaled);
    if (negative)
        out += QLatin1Char('-');
    appendInteger(out, std::int64_t(mag / unit));
    std::uint64_t fraction = mag % unit;
    if (fraction == 0)
        return;
    int shown = places;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --shown;
    }
    out += QLatin1Char('.');
    char digits[24];
    for (int i = shown - 1; i >= 0; --i) {
        digits[i] = char('0' + fraction % 10);
        fraction /= 10;
    }
    for (int i = 0; i < shown; ++i)
        out += QLatin1Char(digits[i]);
}

void appendNumber(QString &out, double value)
{
    // Beyond this the six decimals do not fit a 64-bit count; such a value is no rate or count.
    if (!std::isfinite(value) || std::fabs(value) >= 9e12) {
        out += QStringLiteral("0");
        return;
    }
    const std::int64_t millionths = std::llround(value * 1e6);
    appendScaled(out, millionths, 6);
}

void appendTwoDigits(QString &out, int value)
{
    out += QLatin1Char(char('0' + value / 10 % 10));
    out += QLatin1Char(char('0' + value % 10));
}

void appendDate(QString &out, Date date)
{
    if (date.isNull())
        return;
    int y = 0, m = 0, d = 0;
    date.toQDate().getDate(&y, &m, &d);
    appendTwoDigits(out, d);
    out += QLatin1Char('/');
    appendTwoDigits(out, m);
    out += QLatin1Char('/');
    out += QString::number(y).rightJustified(4, QLatin1Char('0'));
}

const QString &text(const Record &r, int index) { return std::get<QString>(r.value(index)); }
Decimal amount(const Record &r, int index) { return std::get<Decimal>(r.value(index)); }

} // namespace

AgencyLine::AgencyLine(const TableDef &def)
    : m_category(def.fieldIndex(field::receipt::ID_RUBRO))
    , m_plate(def.fieldIndex(field::receipt::DOMINIO))
    , m_cuit1(def.fieldIndex(field::receipt::CUIT_1))
    , m_act(def.fieldIndex(field::receipt::FECHAACTO))
    , m_base(def.fieldIndex(field::receipt::BASEIMPONIBLE))
    , m_rate(def.fieldIndex(field::receipt::ALICUOTA))
    , m_stamp(def.fieldIndex(field::receipt::SELLADOCALC))
    , m_condition(def.fieldIndex(field::receipt::CONDICION))
    , m_cuit2(def.fieldIndex(field::receipt::CUIT_2))
    , m_copies(def.fieldIndex(field::receipt::IMPORTEFOJAS))
{
}

QString AgencyLine::number(double value)
{
    QString out;
    appendNumber(out, value);
    return out;
}

void AgencyLine::appendShared(QString &line, const Record &r, std::int64_t category) const
{
    appendInteger(line, category);
    line += separator;
    line += text(r, m_plate);
    line += separator;
    line += text(r, m_cuit1);
    line += separator;
    appendDate(line, std::get<Date>(r.value(m_act)));
    line += separator;
}

void AgencyLine::appendEnd(QString &line, const Record &r) const
{
    line += separator;
    line += text(r, m_condition);
    line += separator;
    line += text(r, m_cuit2);
}

void AgencyLine::charge(const Record &r, QString &line) const
{
    line.resize(0);
    appendShared(line, r, std::get<std::int64_t>(r.value(m_category)));
    appendScaled(line, amount(r, m_base).cents(), 2);
    line += separator;
    appendNumber(line, std::get<double>(r.value(m_rate)));
    line += separator;
    appendScaled(line, amount(r, m_stamp).cents(), 2);
    appendEnd(line, r);
}

void AgencyLine::copies(const Record &r, std::int64_t copiesCategory, QString &line) const
{
    line.resize(0);
    appendShared(line, r, copiesCategory);
    line += QStringLiteral("0;0;");
    appendScaled(line, amount(r, m_copies).cents(), 2);
    appendEnd(line, r);
}

QString AgencyLine::header(const Record &settings, const Record &period)
{
    QString line = settings.text(field::settings::CUIT);
    line += separator;
    appendNumber(line, settings.real(field::settings::REGIMEN));
    line += separator;
    appendNumber(line, period.real(field::period::ANIO));
    line += separator;
    appendInteger(line, period.integer(field::period::SEMANA));
    line += separator;
    appendNumber(line, period.real(field::period::FILAS));
    line += separator;
    appendScaled(line, period.decimal(field::period::BASE).cents(), 2);
    line += separator;
    appendScaled(line, period.decimal(field::period::SELLADOS).cents(), 2);
    line += QStringLiteral(";;");
    return line;
}

void AgencyLine::finish(QString &line, DecimalSeparator decimales)
{
    line.truncate(width);
    if (decimales == DecimalSeparator::Comma)
        line.replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace dvk
