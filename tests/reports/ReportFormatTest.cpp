#include "ReportFormat.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace dvk;
using Zero = ReportFormat::Zero;

namespace {

Decimal cents(std::int64_t c) { return Decimal::fromCents(c); }

struct AmountCase {
    ReportFormat format;
    std::int64_t cents;
    const char *printed;
    bool fits;
};

TEST(ReportFormat, Amounts)
{
    const AmountCase cases[] = {
        {ReportFormat::amount(17), 300075, "3,000.75", true},
        {ReportFormat::amount(17), 0, "0.00", true},                      // zero printed as 0.00
        {ReportFormat::amount(14, Zero::Blank), 0, "", true},             // blank when zero
        {ReportFormat::amount(14, Zero::Blank), 5, "0.05", true},
        {ReportFormat::amount(15), -123456789, "-1,234,567.89", true},    // leading minus
        {ReportFormat::amount(15), 99999999999, "999,999,999.99", true},  // the row's 11 digits
        {ReportFormat::amount(15), 999999999999999, "9,999,999,999,999.99", false},  // wider, never cut
        {ReportFormat::amount(10, Zero::Blank), -100, "-1.00", true},
        {ReportFormat::amount(19), 100000, "1,000.00", true},
    };
    for (const AmountCase &c : cases) {
        const QString printed = c.format(cents(c.cents));
        EXPECT_EQ(printed, QString::fromLatin1(c.printed)) << c.cents;
        EXPECT_EQ(c.format.fits(printed), c.fits) << c.cents;
    }
}

struct WholeCase {
    ReportFormat format;
    double value;
    const char *printed;
};

TEST(ReportFormat, WholeNumbersAndCodes)
{
    const WholeCase cases[] = {
        {ReportFormat::integer(7, true), 1234567, "1,234,567"},
        {ReportFormat::integer(7, true), 3, "3"},
        {ReportFormat::integer(6, true, Zero::Blank), 0, ""},
        {ReportFormat::integer(6, true), 0, "0"},
        {ReportFormat::integer(5, false), 2009, "2009"},                 // years without grouping
        {ReportFormat::integer(5, false, Zero::Blank), 0, ""},
        {ReportFormat::integer(4, false), 12345, "12345"},               // never cut
        {ReportFormat::integer(7, true), -1500, "-1,500"},
        {ReportFormat::code(5), 123, "00123"},
        {ReportFormat::code(5), 5012, "05012"},
        {ReportFormat::code(5), 0, "00000"},
        {ReportFormat::integer(3, false), 24.0, "24"},
    };
    for (const WholeCase &c : cases)
        EXPECT_EQ(c.format(c.value), QString::fromLatin1(c.printed)) << c.value;
    EXPECT_FALSE(ReportFormat::integer(4, false).fits(QStringLiteral("12345")));
}

TEST(ReportFormat, Dates)
{
    const ReportFormat date = ReportFormat::date();
    EXPECT_EQ(date(Date::fromYmd(2009, 6, 1)), QStringLiteral("01/06/2009"));
    EXPECT_EQ(date(Date::fromYmd(2026, 12, 31)), QStringLiteral("31/12/2026"));
    EXPECT_EQ(date(Date()), QString());
    const Date day = Date::fromYmd(2009, 6, 30);
    EXPECT_EQ(ReportFormat::printingDate(day), QLocale::system().toString(QDate(2009, 6, 30), QLocale::ShortFormat));
}

} // namespace
