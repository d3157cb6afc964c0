#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace dvk {

// Raised when an amount does not fit its field or a text is not an amount.
class DecimalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An exact amount with two decimals, held as a count of cents.
// There is deliberately no constructor from double: products of a rate or a
// count with an amount go through roundToCents(), the one rounding rule.
class Decimal {
public:
    constexpr Decimal() = default;

    static constexpr Decimal fromCents(std::int64_t cents) { return Decimal(cents); }
    static Decimal fromUnits(std::int64_t units);  // whole pesos; throws DecimalError on overflow

    // Half away from zero, to the cent. Throws DecimalError for NaN, infinity or out of range.
    static Decimal roundToCents(double value);

    // Accepts what a clerk or a file may hold: "1500", "-3.2", "1,234.56", " 12.5 ".
    // Empty or blank text is zero. More than two decimals or anything else: nullopt.
    static std::optional<Decimal> parse(const QString &text);

    constexpr std::int64_t cents() const { return m_cents; }
    constexpr bool isZero() const { return m_cents == 0; }
    double toDouble() const { return double(m_cents) / 100.0; }

    // True when the amount has at most `digits` digits in all (two of them decimals),
    // the sign apart: decimal 7,2 holds up to 99999.99.
    bool fitsDigits(int digits) const;
    // Throws DecimalError naming the limit when the amount does not fit.
    void checkDigits(int digits) const;

    // Exact arithmetic; throws DecimalError instead of wrapping.
    Decimal operator+(Decimal other) const;
    Decimal operator-(Decimal other) const;
    Decimal operator-() const;
    Decimal &operator+=(Decimal other) { return *this = *this + other; }
    Decimal &operator-=(Decimal other) { return *this = *this - other; }

    friend constexpr auto operator<=>(Decimal, Decimal) = default;

    // Plain form of the agency file: 1500, 1500.5, 2250.01, -3.2, 0.
    QString toPlainText() const;

    struct DisplayOptions {
        bool grouping = true;       // thousands separated by commas
        bool blankWhenZero = false;
    };
    // Two decimals, a point before them, leading minus: "-1,234.50".
    QString toDisplayText(DisplayOptions options) const;
    QString toDisplayText() const { return toDisplayText(DisplayOptions{}); }

private:
    explicit constexpr Decimal(std::int64_t cents) : m_cents(cents) {}
    std::int64_t m_cents = 0;
};

} // namespace dvk
