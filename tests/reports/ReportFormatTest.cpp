// The formats of the printed reports: the same FieldFormat the lists and
// forms show values with, at the widths and zero rules the reports state.
#include "FieldFormat.h"
#include "PrintingDate.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace dvk;

namespace {

struct Case {
    FieldFormat format;
    FieldValue value;
    const char *printed;
    bool fits;   // within the format's width; the text is never cut either way
};

Decimal cents(std::int64_t c) { return Decimal::fromCents(c); }

TEST(ReportFormats, TableOfCases)
{
    const FieldFormat total17 = FieldFormat::amount(17, true, false);
    const Case cases[] = {
        {total17, cents(300075), "3,000.75", true},
        {total17, cents(0), "0.00", true},                                             // zero printed as 0.00
        {FieldFormat::amount(14, true, true), cents(0), "", true},                     // blank when zero
        {FieldFormat::amount(14, true, true), cents(5), "0.05", true},
        {FieldFormat::amount(15, true, false), cents(-123456789), "-1,234,567.89", true},   // leading minus
        {FieldFormat::amount(15, true, false), cents(99999999999), "999,999,999.99", true}, // a row's 11 digits
        {FieldFormat::amount(15, true, false), cents(999999999999999), "9,999,999,999,999.99", false},
        {FieldFormat::integer(7, true), 1234567.0, "1,234,567", false},  // wider than 7 characters, not cut
        {FieldFormat::integer(7, true), 3.0, "3", true},
        {FieldFormat::integer(6, true, true), 0.0, "", true},
        {FieldFormat::integer(6, true), 0.0, "0", true},
        {FieldFormat::integer(5, false), 2009.0, "2009", true},                       // years without grouping
        {FieldFormat::integer(5, false, true), 0.0, "", true},
        {FieldFormat::integer(3, false), std::int64_t(24), "24", true},
        {FieldFormat::integer(7, true), -1500.0, "-1,500", true},
        {FieldFormat::zeroPadded(5), 123.0, "00123", true},
        {FieldFormat::zeroPadded(5), 5012.0, "05012", true},
        {FieldFormat::date(), Date::fromYmd(2009, 6, 1), "01/06/2009", true},
        {FieldFormat::date(), Date(), "", true},                                       // no date
        {FieldFormat::text(8), QStringLiteral("AUTOS"), "AUTOS", true},
    };
    for (const Case &c : cases) {
        const QString printed = c.format.display(c.value);
        EXPECT_EQ(printed.toStdString(), c.printed);
        EXPECT_EQ(printed.size() <= c.format.width(), c.fits) << c.printed;
    }
}

TEST(ReportFormats, PrintingDateIsDayMonthYearWhateverTheLocale)
{
    const QLocale saved;
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::Spanish, QLocale::Argentina), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        EXPECT_EQ(printingDate(Date::fromYmd(2026, 12, 19)).toStdString(), "19/12/2026") << locale.name().toStdString();
        EXPECT_EQ(printingDate(Date::fromYmd(2009, 6, 1)).toStdString(), "01/06/2009") << locale.name().toStdString();
    }
    QLocale::setDefault(saved);
}

} // namespace
