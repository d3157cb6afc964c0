#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

namespace dvk {

// A day number as the stored files and the agency know it: day 4 is
// 1 January 1801, 0 means "no date", and the number modulo 7 is the weekday
// with 0 for Sunday.
class Date {
public:
    constexpr Date() = default;
    static constexpr Date fromDayNumber(std::int32_t day) { return Date(day); }
    static Date fromYmd(int year, int month, int day);   // invalid date gives no date
    static Date fromQDate(const QDate &date);             // invalid, before 1801 or after 9999 gives no date
    static Date today();

    constexpr std::int32_t dayNumber() const { return m_day; }
    constexpr bool isNull() const { return m_day == 0; }
    // Between 1 January 1801 and 31 December 9999, the days a date field holds.
    constexpr bool isInRange() const { return m_day >= 4 && m_day <= lastDay; }
    QDate toQDate() const;                                // invalid when null
    int year() const;
    int month() const;
    int day() const;
    int weekday() const { return m_day % 7; }             // 0 = Sunday

    // dd/mm/yyyy with leading zeros; empty when null.
    QString toDisplayText() const;
    // yyyy-mm-dd, for file names that sort by date; 0000-00-00 when null.
    QString toIsoText() const;

    // What a clerk types: dd/mm/yyyy, d/m/yyyy, ddmmyyyy, ddmmyy (years 00-99
    // read as 2000-2099). Blank text is no date (a valid, null result).
    // A date that does not exist (31/02/2026) or anything else: nullopt.
    static std::optional<Date> parse(const QString &text);
    // True when the text writes a real day, month and year that no date
    // field holds (before the first or after the last, below).
    static bool writtenOutOfRange(const QString &text);
    static constexpr Date first() { return Date(4); }
    static constexpr Date last() { return Date(lastDay); }

    // Spreadsheet serial day (1 = 1 January 1900 in the spreadsheet's reckoning).
    constexpr std::int32_t spreadsheetSerial() const { return m_day - 36161; }

    constexpr Date addDays(std::int32_t days) const { return Date(m_day + days); }
    friend constexpr std::int32_t operator-(Date a, Date b) { return a.m_day - b.m_day; }
    friend constexpr auto operator<=>(Date, Date) = default;

private:
    static constexpr std::int32_t lastDay = 2994626;   // 31/12/9999
    explicit constexpr Date(std::int32_t day) : m_day(day) {}
    std::int32_t m_day = 0;
};

} // namespace dvk
