/*
 * Turns report values into text by a kind, a width and a zero rule that the factory functions fix.
 * Each value type has its own call operator; amounts are formatted as decimals and the other
 * numbers as integers, each handing over to the other when the kind asks for it.
 */
#include "ReportFormat.h"

#include <QLocale>
#include <cmath>

namespace dvk {
namespace {

QString grouped(std::int64_t value)
{
    const bool negative = value < 0;
    // Negating as unsigned keeps the lowest 64-bit value from overflowing.
    const std::uint64_t magnitude = negative ? 0 - std::uint64_t(value) : std::uint64_t(value);
    QString digits = QString::number(magnitude);
    // Works from the right: 1234567 becomes 1234,567 and then 1,234,567, while 123 gets no comma.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return negative ? QLatin1Char('-') + digits : digits;
}

} // namespace

ReportFormat ReportFormat::amount(int width, Zero zero)
{
    ReportFormat f(Kind::Amount, width);
    f.m_grouping = true;
    f.m_zero = zero;
    return f;
}

ReportFormat ReportFormat::integer(int width, bool grouping, Zero zero)
{
    ReportFormat f(Kind::Integer, width);
    f.m_grouping = grouping;
    f.m_zero = zero;
    return f;
}

ReportFormat ReportFormat::code(int digits) { return ReportFormat(Kind::Code, digits); }
ReportFormat ReportFormat::date() { return ReportFormat(Kind::Date, 10); }
ReportFormat ReportFormat::text(int width) { return ReportFormat(Kind::Text, width); }

QString ReportFormat::operator()(Decimal value) const
{
    // Drops the cents without rounding: 1299 cents print as 12. The kind check also keeps the two
    // overloads from calling each other endlessly.
    if (m_kind != Kind::Amount)
        return (*this)(std::int64_t(value.cents() / 100));
    return value.toDisplayText({true, m_zero == Zero::Blank});
}

QString ReportFormat::operator()(std::int64_t value) const
{
    switch (m_kind) {
    case Kind::Amount:
        return (*this)(Decimal::fromCents(value * 100));
    case Kind::Integer:
        if (value == 0 && m_zero == Zero::Blank)
            return {};
        return m_grouping ? grouped(value) : QString::number(value);
    case Kind::Code:
        // The sign takes one place of the width: with six digits, 42 gives 000042 and -42 gives
        // -00042.
        if (value < 0)
            return QLatin1Char('-') + QStringLiteral("%1").arg(-value, m_width - 1, 10, QLatin1Char('0'));
        return QStringLiteral("%1").arg(value, m_width, 10, QLatin1Char('0'));
    case Kind::Date:
        return Date::fromDayNumber(std::int32_t(value)).toDisplayText();
    case Kind::Text:
        return QString::number(value);
    }
    return {};
}

QString ReportFormat::operator()(double wholeNumber) const
{
    // Counts, years and codes are held as reals; they print as whole numbers.
    return (*this)(std::int64_t(std::llround(wholeNumber)));
}

QString ReportFormat::operator()(Date value) const
{
    return value.toDisplayText();
}

QString ReportFormat::operator()(const QString &value) const
{
    return value;
}

QString ReportFormat::printingDate(Date today)
{
    return QLocale::system().toString(today.toQDate(), QLocale::ShortFormat);
}

} // namespace dvk
