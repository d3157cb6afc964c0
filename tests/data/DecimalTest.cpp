/*
 * Exercises an amount held as a 64-bit count of cents: reading it from text, writing it, limiting
 * its digits, adding and rounding. Text that cannot be read gives an empty optional, whereas
 * arithmetic, rounding and digit checks that fail throw DecimalError. The extremes of the 64-bit
 * range come up throughout, since that is where a sign change or a multiplication by 100 could
 * wrap.
 */
#include "Decimal.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <limits>

using dvk::Decimal;
using dvk::DecimalError;

namespace {

// The lowest value lies one further from zero than the highest, so it has no positive counterpart.
// Code that drops the sign first would overflow on it.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(Decimal, ParsesWhatClerksAndFilesHold)
{
    struct Case {
        const char *text;
        std::optional<std::int64_t> cents;
    };
    // Commas are dropped wherever they stand among the whole digits, so 12,34 is 1234 units. One
    // before the first digit or after the point is refused. A third decimal is refused, not
    // rounded. An amount ending in 758.08 fits only with a minus sign, so the limit depends on the
    // sign.
    const Case cases[] = {
        {"1500", 150000},
        {"-3.2", -320},
        {"1,234.56", 123456},
        {" 12.5 ", 1250},
        {"+7.05", 705},
        {"0.05", 5},
        {"-0.05", -5},
        {"1.", 100},
        {".5", 50},
        {"1,234,567", 123456700},
        {"12,34", 123400},   // grouping is taken leniently
        {"", 0},
        {"   ", 0},
        {"-0", 0},
        {"-92233720368547758.08", kMin},
        {"92233720368547758.07", kMax},
        {"92233720368547758.08", std::nullopt},
        {"999999999999999999999", std::nullopt},
        {"abc", std::nullopt},
        {"1.234", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.2,3", std::nullopt},
        {"1.23,", std::nullopt},
        {",5", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"1 000", std::nullopt},
        {"12a", std::nullopt},
        {"1e3", std::nullopt},
        {"\xd9\xa1", std::nullopt}, // Arabic-Indic one: not an ASCII digit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = Decimal::parse(QString::fromUtf8(c.text));
        // Stops here if one side has a value and the other has none, so both can be dereferenced
        // below.
        ASSERT_EQ(got.has_value(), c.cents.has_value());
        if (got) {
            EXPECT_EQ(got->cents(), *c.cents);
        }
    }
}

TEST(Decimal, WritesPlainAndDisplayForms)
{
    // The plain form drops trailing zeros and grouping, so 150050 cents is 1500.5. The display
    // forms keep two decimals.
    struct Case {
        std::int64_t cents;
        const char *plain;
        const char *grouped;
        const char *ungrouped;
    };
    // For -5 cents the whole part is 0 and carries no sign, so the minus has to be written
    // separately to get -0.05.
    const Case cases[] = {
        {150000, "1500", "1,500.00", "1500.00"},
        {150050, "1500.5", "1,500.50", "1500.50"},
        {225001, "2250.01", "2,250.01", "2250.01"},
        {-320, "-3.2", "-3.20", "-3.20"},
        {0, "0", "0.00", "0.00"},
        {-5, "-0.05", "-0.05", "-0.05"},
        {99999, "999.99", "999.99", "999.99"},
        {100000, "1000", "1,000.00", "1000.00"},
        {123456789, "1234567.89", "1,234,567.89", "1234567.89"},
        {-123450, "-1234.5", "-1,234.50", "-1234.50"},
        {-12345678, "-123456.78", "-123,456.78", "-123456.78"},
        {kMin, "-92233720368547758.08", "-92,233,720,368,547,758.08", "-92233720368547758.08"},
        {kMax, "92233720368547758.07", "92,233,720,368,547,758.07", "92233720368547758.07"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.plain);
        const Decimal d = Decimal::fromCents(c.cents);
        EXPECT_EQ(d.toPlainText(), QString::fromLatin1(c.plain));
        EXPECT_EQ(d.toDisplayText(), QString::fromLatin1(c.grouped));
        // Only grouping is given here, and the zero row still expects 0.00, so blanking zero is
        // off by default.
        EXPECT_EQ(d.toDisplayText({.grouping = false}), QString::fromLatin1(c.ungrouped));
        // What is written must read back as the same amount.
        EXPECT_EQ(Decimal::parse(d.toPlainText()), d);
        EXPECT_EQ(Decimal::parse(d.toDisplayText()), d);
    }
}

TEST(Decimal, BlankWhenZeroOnlyBlanksZero)
{
    const Decimal::DisplayOptions blank{.grouping = true, .blankWhenZero = true};
    EXPECT_EQ(Decimal().toDisplayText(blank), QString());
    // One cent either way must still show; only an exact zero is blanked.
    EXPECT_EQ(Decimal::fromCents(1).toDisplayText(blank), QStringLiteral("0.01"));
    EXPECT_EQ(Decimal::fromCents(-1).toDisplayText(blank), QStringLiteral("-0.01"));
}

TEST(Decimal, DigitLimitsCountBothDecimalsAndIgnoreTheSign)
{
    struct Case {
        std::int64_t cents;
        int digits;
        bool fits;
    };
    // The digits counted are those of the amount in cents: 9999999 has seven and is 99999.99, and
    // one cent more needs eight. Zero needs none, so it fits even a limit of 0. Both extremes need
    // 19.
    const Case cases[] = {
        {9999999, 7, true},    //  99999.99
        {-9999999, 7, true},   // -99999.99
        {10000000, 7, false},  // 100000.00
        {-10000000, 7, false},
        {0, 7, true},
        {99, 2, true},
        {100, 2, false},
        {0, 0, true},
        {1, 0, false},
        {999999999999999999, 18, true},
        {kMax, 18, false},
        {kMax, 19, true},
        {kMin, 19, true},
        {kMin, 18, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.cents << " in " << c.digits);
        const Decimal d = Decimal::fromCents(c.cents);
        EXPECT_EQ(d.fitsDigits(c.digits), c.fits);
        // The throwing check must agree with the one that answers yes or no, on both sides of the
        // limit.
        if (c.fits) {
            EXPECT_NO_THROW(d.checkDigits(c.digits));
        } else {
            EXPECT_THROW(d.checkDigits(c.digits), DecimalError);
        }
    }
}

TEST(Decimal, DigitLimitMessageNamesAmountAndLimit)
{
    try {
        // 123456 units are 12345600 cents, eight digits against a limit of seven.
        Decimal::fromUnits(123456).checkDigits(7);
        // Without this the test would pass when nothing is thrown, because the catch block would
        // be skipped.
        FAIL() << "no exception";
    } catch (const DecimalError &e) {
        EXPECT_STREQ(e.what(), "El importe 123456.00 excede los 7 dígitos del campo");
    }
}

TEST(Decimal, ArithmeticIsExactAndNeverWraps)
{
    // Ten cents a thousand times: a double sum would drift, cents do not.
    Decimal sum;
    for (int i = 0; i < 1000; ++i)
        sum += Decimal::fromCents(10);
    EXPECT_EQ(sum, Decimal::fromUnits(100));
    EXPECT_EQ(Decimal::fromCents(150050) - Decimal::fromCents(150100), Decimal::fromCents(-50));
    // The highest value can be negated, giving one above the lowest. Negating the lowest itself
    // has to throw, as checked below.
    EXPECT_EQ(-Decimal::fromCents(kMax), Decimal::fromCents(kMin + 1));

    EXPECT_THROW(Decimal::fromCents(kMax) + Decimal::fromCents(1), DecimalError);
    EXPECT_THROW(Decimal::fromCents(kMin) + Decimal::fromCents(-1), DecimalError);
    EXPECT_THROW(Decimal::fromCents(kMin) - Decimal::fromCents(1), DecimalError);
    // Subtracting a negative amount adds, so subtraction can overflow at the top as well as at the
    // bottom.
    EXPECT_THROW(Decimal::fromCents(kMax) - Decimal::fromCents(-1), DecimalError);
    EXPECT_THROW(-Decimal::fromCents(kMin), DecimalError);
    Decimal acc = Decimal::fromCents(kMax);
    // The sum must be checked before it is stored, so that a caller catching the error still has
    // the old amount.
    EXPECT_THROW(acc += Decimal::fromCents(1), DecimalError);
    EXPECT_EQ(acc, Decimal::fromCents(kMax)); // left untouched

    EXPECT_EQ(Decimal::fromUnits(-15), Decimal::fromCents(-1500));
    // One unit past the largest whole number that fits: 92233720368547759 units times 100 is above
    // the highest cent count, so the multiplication must be checked.
    EXPECT_THROW(Decimal::fromUnits(kMax / 100 + 1), DecimalError);
    EXPECT_THROW(Decimal::fromUnits(kMin / 100 - 1), DecimalError);
}

TEST(Decimal, RoundsHalfAwayFromZeroDespiteBinaryFractions)
{
    struct Case {
        double value;
        std::int64_t cents;
    };
    // 1.005 times 100 comes out just under 100.5 in binary, and plain rounding would give 100
    // cents instead of 101. The allowance for that has to stay small, since 0.0049 must still
    // round to 0 and 1234.5649 to 123456.
    const Case cases[] = {
        {0.005, 1},
        {-0.005, -1},
        {1.005, 101},    // stored as 1.00499999...
        {-1.005, -101},
        {2.675, 268},    // stored as 2.67499999...
        {1500 * 1.5 / 100, 2250},
        {0.125, 13},
        {-0.125, -13},
        {0.124, 12},
        {0.0049, 0},
        {-0.0049, 0},
        {1234.5649, 123456},
        {0.1 + 0.2, 30},
        {0.0, 0},
        {5000000.0, 500000000},  // large whole amounts stay whole
        {5000000.004, 500000000},
        {12345678.9, 1234567890},
    };
    for (const Case &c : cases) {
        // Seventeen digits tell any two doubles apart, so a failure shows the value really tested.
        SCOPED_TRACE(testing::Message() << std::setprecision(17) << c.value);
        EXPECT_EQ(Decimal::roundToCents(c.value).cents(), c.cents);
    }
}

TEST(Decimal, RoundingRefusesWhatCentsCannotHold)
{
    // 9.3e16 units would be 9.3e18 cents, just above the highest count of about 9.22e18. NaN
    // compares false with everything, so a test for being too large or too small does not catch it
    // by itself.
    const double refused[] = {
        1e20, -1e20, 9.3e16,
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
    };
    for (double v : refused) {
        SCOPED_TRACE(v);
        EXPECT_THROW(Decimal::roundToCents(v), DecimalError);
    }
}

} // namespace
