/*
 * Does exact money arithmetic on a signed 64-bit count of cents and converts it to and from text.
 * Amounts enter through fromUnits(), roundToCents() or parse(). Arithmetic and rounding throw
 * DecimalError when the result does not fit, while parse() answers nullopt so that the caller can
 * word the refusal. Both text forms split the unsigned magnitude into units and cents and put the
 * sign back themselves.
 */
#include "Decimal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dvk {

namespace {

// Magnitude as unsigned, so that INT64_MIN needs no signed negation.
std::uint64_t magnitude(std::int64_t cents)
{
    return cents < 0 ? std::uint64_t(0) - std::uint64_t(cents) : std::uint64_t(cents);
}

QString groupThousands(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    out.reserve(n + n / 3);
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes wherever a multiple of three digits remains: in 1234567 before the 2 and
        // before the 5.
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

[[noreturn]] void throwOverflow()
{
    throw DecimalError("El importe excede el máximo que el programa puede representar");
}

} // namespace

Decimal Decimal::fromUnits(std::int64_t units)
{
    std::int64_t cents = 0;
    if (__builtin_mul_overflow(units, std::int64_t(100), &cents))
        throwOverflow();
    return Decimal(cents);
}

Decimal Decimal::roundToCents(double value)
{
    if (!std::isfinite(value))
        throw DecimalError("El importe calculado no es un número válido");

    const double r = value * 100.0;
    // A value meant as an exact half cent (1.005) is often stored a hair below
    // it (100.4999...), and std::round would then go the wrong way. Values this
    // close to a half are taken as the half. The tolerance is capped so that for
    // large amounts it never reaches whole or ordinary fractional cents.
    const double whole = std::trunc(r);
    // For 1.005, r is about 100.5 and the tolerance about 1e-7, so the stored value just below the
    // half becomes 101 cents. The cap of 1e-3 takes over from r = 1,000,000, an amount of
    // 10,000.00.
    const double tolerance = std::min(1e-9 * std::max(1.0, std::fabs(r)), 1e-3);
    double rounded;
    if (std::fabs(std::fabs(r - whole) - 0.5) <= tolerance)
        rounded = whole + (r < 0 ? -1.0 : 1.0);
    else
        rounded = std::round(r);

    // 2^63 is exact in a double; int64 covers [-2^63, 2^63).
    constexpr double limit = 9223372036854775808.0;
    // A finite value can still become infinite when multiplied by 100; this test refuses that too.
    if (!(rounded >= -limit && rounded < limit))
        throwOverflow();
    return Decimal(static_cast<std::int64_t>(rounded));
}

std::optional<Decimal> Decimal::parse(const QString &text)
{
    const QString s = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (n == 0)
        return Decimal();

    bool negative = false;
    if (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }

    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };

    // Up to 2^63 cents, so that the most negative amount parses too.
    constexpr std::uint64_t maxMagnitude = std::uint64_t(1) << 63;
    // Units and decimals are gathered apart as unsigned numbers, and the sign is applied at the
    // end.
    std::uint64_t units = 0;
    int digitCount = 0;
    bool unitsOverflow = false;

    // Grouping commas are taken leniently, but only after a first digit.
    for (; i < n; ++i) {
        const QChar c = s[i];
        if (isDigit(c)) {
            // Once the units overflow, the remaining digits are still consumed and the text is
            // refused after the loop.
            if (!unitsOverflow
                && (__builtin_mul_overflow(units, std::uint64_t(10), &units)
                    || __builtin_add_overflow(units, std::uint64_t(c.unicode() - '0'), &units)))
                unitsOverflow = true;
            ++digitCount;
        } else if (c == QLatin1Char(',') && digitCount > 0) {
            continue;
        } else {
            break;
        }
    }

    std::uint64_t fraction = 0;
    int fractionDigits = 0;
    if (i < n && s[i] == QLatin1Char('.')) {
        for (++i; i < n && isDigit(s[i]); ++i) {
            // A third decimal is refused even when it is 0, so nothing is rounded silently.
            if (++fractionDigits > 2)
                return std::nullopt;
            fraction = fraction * 10 + (s[i].unicode() - '0');
        }
        // One decimal means tenths: "12.5" has 50 cents, not 5.
        if (fractionDigits == 1)
            fraction *= 10;
    }

    // Refuses leftovers such as the "a" of "12a" and a lone sign or point. Both ".5" and "5."
    // pass, as 0.50 and 5.00.
    if (i != n || digitCount + fractionDigits == 0 || unitsOverflow)
        return std::nullopt;

    std::uint64_t total = 0;
    // A magnitude of exactly 2^63 is allowed only with a minus sign, because the largest positive
    // count is one less.
    if (__builtin_mul_overflow(units, std::uint64_t(100), &total)
        || __builtin_add_overflow(total, fraction, &total) || total > maxMagnitude
        || (!negative && total == maxMagnitude))
        return std::nullopt;

    // Negating in unsigned arithmetic also works for 2^63, whose signed negation would overflow.
    const std::int64_t cents = negative ? static_cast<std::int64_t>(std::uint64_t(0) - total)
                                        : static_cast<std::int64_t>(total);
    return Decimal(cents);
}

bool Decimal::fitsDigits(int digits) const
{
    if (digits < 0)
        return false;
    if (digits >= 19) // 10^19 - 1 exceeds any int64
        return true;
    // For 7 digits the limit is 10^7, so 9999999 cents fit. At most 18 multiplications are made,
    // which 64 bits hold.
    std::uint64_t limit = 1;
    for (int k = 0; k < digits; ++k)
        limit *= 10;
    return magnitude(m_cents) <= limit - 1;
}

void Decimal::checkDigits(int digits) const
{
    if (!fitsDigits(digits))
        throw DecimalError(QStringLiteral("El importe %1 excede los %2 dígitos del campo")
                               .arg(toDisplayText({.grouping = false, .blankWhenZero = false}))
                               .arg(digits)
                               .toStdString());
}

Decimal Decimal::operator+(Decimal other) const
{
    std::int64_t result = 0;
    if (__builtin_add_overflow(m_cents, other.m_cents, &result))
        throwOverflow();
    return Decimal(result);
}

Decimal Decimal::operator-(Decimal other) const
{
    std::int64_t result = 0;
    if (__builtin_sub_overflow(m_cents, other.m_cents, &result))
        throwOverflow();
    return Decimal(result);
}

Decimal Decimal::operator-() const
{
    // The lowest count has no positive counterpart in 64 bits.
    if (m_cents == std::numeric_limits<std::int64_t>::min())
        throwOverflow();
    return Decimal(-m_cents);
}

QString Decimal::toPlainText() const
{
    const std::uint64_t mag = magnitude(m_cents);
    QString out = m_cents < 0 ? QStringLiteral("-") : QString();
    out += QString::number(mag / 100);
    const unsigned fraction = unsigned(mag % 100);
    if (fraction == 0)
        return out;
    // Fifty cents are written ".5", but one cent needs its zero: ".01".
    if (fraction % 10 == 0)
        return out + QLatin1Char('.') + QString::number(fraction / 10);
    return out + QLatin1Char('.') + QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
}

QString Decimal::toDisplayText(DisplayOptions options) const
{
    if (m_cents == 0 && options.blankWhenZero)
        return QString();
    const std::uint64_t mag = magnitude(m_cents);
    QString units = QString::number(mag / 100);
    if (options.grouping)
        units = groupThousands(units);
    // The sign comes from the cents, as the units of -0.05 are 0 and would lose it.
    QString out = m_cents < 0 ? QStringLiteral("-") : QString();
    return out + units + QLatin1Char('.')
        + QStringLiteral("%1").arg(unsigned(mag % 100), 2, 10, QLatin1Char('0'));
}

} // namespace dvk
