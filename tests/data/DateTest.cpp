/*
 * Checks a date kept as a day number, where 4 is 1 January 1801, against Qt's calendar, known
 * weekdays and spreadsheet serials. A date can also be null, which stands for a blank field and
 * not for an error. Parsing therefore has three outcomes, and the tests keep them apart: a day, a
 * null date for blank text, and an empty optional for text that is refused.
 */
#include "Date.h"

#include <gtest/gtest.h>

using dvk::Date;

namespace {

TEST(Date, DayFourIsFirstOfJanuary1801)
{
    const Date anchor = Date::fromYmd(1801, 1, 1);
    EXPECT_EQ(anchor.dayNumber(), 4);
    EXPECT_EQ(Date::fromDayNumber(4).toQDate(), QDate(1801, 1, 1));
    EXPECT_EQ(Date::fromDayNumber(5).toQDate(), QDate(1801, 1, 2));
    // 1801 is not a leap year, so the next 1 January is day 369.
    EXPECT_EQ(Date::fromYmd(1802, 1, 1).dayNumber(), 4 + 365);
    // Days count the same as the calendar over a long span.
    EXPECT_EQ(Date::fromYmd(2026, 1, 1) - anchor, QDate(1801, 1, 1).daysTo(QDate(2026, 1, 1)));
}

// Works without an offset because day 4 was a Thursday, and Thursday is 4 when Sunday is 0. Day
// 369, 1 January 1802, leaves 5: a Friday.
TEST(Date, NumberModuloSevenIsTheWeekday)
{
    struct Case {
        int y, m, d;
        int weekday; // 0 = Sunday
    };
    const Case cases[] = {
        {1801, 1, 1, 4},   // Thursday
        {1900, 1, 1, 1},   // Monday
        {2000, 2, 29, 2},  // Tuesday
        {2026, 1, 1, 4},   // Thursday
        {2026, 12, 18, 5}, // Friday
        {2026, 12, 20, 0}, // Sunday
        {2026, 12, 19, 6}, // Saturday
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.d << "/" << c.m << "/" << c.y);
        const Date date = Date::fromYmd(c.y, c.m, c.d);
        EXPECT_EQ(date.weekday(), c.weekday);
        // Qt counts Monday as 1 and Sunday as 7. The remainder turns Sunday into 0 and leaves the
        // others alone.
        EXPECT_EQ(date.toQDate().dayOfWeek() % 7, c.weekday);
        EXPECT_EQ(date.year(), c.y);
        EXPECT_EQ(date.month(), c.m);
        EXPECT_EQ(date.day(), c.d);
    }
}

TEST(Date, InvalidOrTooEarlyGivesNoDate)
{
    EXPECT_TRUE(Date::fromYmd(2026, 2, 29).isNull());
    EXPECT_TRUE(Date::fromYmd(2026, 13, 1).isNull());
    EXPECT_TRUE(Date::fromYmd(2026, 1, 0).isNull());
    // A real day, but the one before the first that is admitted. It must give a null date, not day
    // 3.
    EXPECT_TRUE(Date::fromYmd(1800, 12, 31).isNull());
    EXPECT_TRUE(Date::fromQDate(QDate()).isNull());
    EXPECT_TRUE(Date::fromQDate(QDate(1800, 12, 31)).isNull());
    EXPECT_FALSE(Date::fromQDate(QDate(2024, 2, 29)).isNull());

    // The parts of a null date read as zero and its text as empty, so callers can show it without
    // asking first.
    const Date none;
    EXPECT_FALSE(none.toQDate().isValid());
    EXPECT_EQ(none.year(), 0);
    EXPECT_EQ(none.month(), 0);
    EXPECT_EQ(none.day(), 0);
    EXPECT_EQ(none.toDisplayText(), QString());
}

TEST(Date, DisplaysWithLeadingZeros)
{
    EXPECT_EQ(Date::fromYmd(2026, 3, 5).toDisplayText(), QStringLiteral("05/03/2026"));
    EXPECT_EQ(Date::fromYmd(2026, 12, 18).toDisplayText(), QStringLiteral("18/12/2026"));
    EXPECT_EQ(Date::fromYmd(1801, 1, 1).toDisplayText(), QStringLiteral("01/01/1801"));
}

TEST(Date, ParsesWhatClerksType)
{
    struct Case {
        const char *text;
        int y, m, d; // all zero: no date; y < 0: refused
    };
    constexpr int refused = -1;
    // Without slashes only six or eight digits are taken, so seven are refused. Two-digit years
    // fall in this century: 00 is 2000 and 26 is 2026. Years of three or five digits, days of
    // three, signs and other separators are refused, while spaces around the text are ignored.
    const Case cases[] = {
        {"18/12/2026", 2026, 12, 18},
        {"5/3/2026", 2026, 3, 5},
        {"05/3/2026", 2026, 3, 5},
        {"18122026", 2026, 12, 18},
        {"181226", 2026, 12, 18},
        {"010100", 2000, 1, 1},
        {"5/3/26", 2026, 3, 5},
        {"29/02/2024", 2024, 2, 29},
        {"  18/12/2026  ", 2026, 12, 18},
        {"01/01/1801", 1801, 1, 1},
        {"", 0, 0, 0},
        {"   ", 0, 0, 0},
        {"31/02/2026", refused, 0, 0},
        {"29/02/2025", refused, 0, 0},
        {"1/13/2026", refused, 0, 0},
        {"0/1/2026", refused, 0, 0},
        {"32/01/2026", refused, 0, 0},
        {"31/12/1800", refused, 0, 0},
        {"31022026", refused, 0, 0},
        {"1/1/026", refused, 0, 0},
        {"1/1/20266", refused, 0, 0},
        {"001/1/2026", refused, 0, 0},
        {"1//2026", refused, 0, 0},
        {"1/1/2026/", refused, 0, 0},
        {"18-12-2026", refused, 0, 0},
        {"18.12.2026", refused, 0, 0},
        {"1812202", refused, 0, 0},
        {"18 12 2026", refused, 0, 0},
        {"+1/+1/2026", refused, 0, 0},
        {"ab/cd/efgh", refused, 0, 0},
        {"hoy", refused, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = Date::parse(QString::fromUtf8(c.text));
        if (c.y == refused) {
            EXPECT_FALSE(got.has_value());
            // A refused text has no value, so the case must end before the lines that dereference
            // it.
            continue;
        }
        ASSERT_TRUE(got.has_value());
        // Blank text is accepted and gives a null date.
        if (c.y == 0) {
            EXPECT_TRUE(got->isNull());
        } else {
            EXPECT_EQ(got->toQDate(), QDate(c.y, c.m, c.d));
        }
    }
}

TEST(Date, DisplayTextParsesBack)
{
    // The first admitted day, a leap day and the current date must all survive being written and
    // read. A refusal would compare as different.
    for (const Date d : {Date::fromYmd(1801, 1, 1), Date::fromYmd(2024, 2, 29), Date::today()})
        EXPECT_EQ(Date::parse(d.toDisplayText()), d);
}

TEST(Date, SpreadsheetSerialMatchesSpreadsheets)
{
    // The serials a spreadsheet shows for these days.
    EXPECT_EQ(Date::fromYmd(2026, 1, 1).spreadsheetSerial(), 46023);
    EXPECT_EQ(Date::fromYmd(2000, 1, 1).spreadsheetSerial(), 36526);
    // Spreadsheets count a 29 February 1900 that never existed, so 1 March 1900 is 61 and not 60.
    // It is day 36222 here, and the same difference of 36161 holds for the other two dates.
    EXPECT_EQ(Date::fromYmd(1900, 3, 1).spreadsheetSerial(), 61);
}

TEST(Date, TodayIsTheSystemDate)
{
    // Midnight may pass between the calls, so the day read just before and the one just after are
    // both accepted.
    const QDate before = QDate::currentDate();
    const QDate got = Date::today().toQDate();
    const QDate after = QDate::currentDate();
    EXPECT_TRUE(got == before || got == after);
}

} // namespace
