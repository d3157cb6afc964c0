/*
 * Converts between day numbers, calendar dates and the texts people type or read. QDate does the
 * calendar work, and fromQDate() is where a calendar date is held to the range a field can store.
 * Typed text goes through writtenDay() first, which knows only the calendar; parse() and
 * writtenOutOfRange() then apply the range, so a date that does not exist can be told from one
 * that cannot be stored.
 */
#include "Date.h"

#include <limits>

namespace dvk {

namespace {

// Julian day of 1 January 1801 (2378862) minus its day number, 4.
constexpr qint64 julianOffset = 2378862 - 4;
// This day becomes number 4: 2378862 - 2378858.
constexpr qint64 firstJulianDay = 2378862;

bool allAsciiDigits(QStringView s)
{
    // An empty part must fail here, or "//26" would go on with a day and month of 0.
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Two-digit years are this century's: clerks type 26 for 2026.
int fullYear(QStringView digits)
{
    const int y = digits.toInt();
    return digits.size() == 2 ? 2000 + y : y;
}

} // namespace

Date Date::fromYmd(int year, int month, int day)
{
    return fromQDate(QDate(year, month, day));
}

Date Date::fromQDate(const QDate &date)
{
    if (!date.isValid())
        return Date();
    const qint64 jd = date.toJulianDay();
    // Compared in 64 bits before the cast, because a QDate can lie far outside what the 32-bit day
    // number holds.
    if (jd < firstJulianDay || jd - julianOffset > lastDay)
        return Date();
    return Date(static_cast<std::int32_t>(jd - julianOffset));
}

Date Date::today()
{
    return fromQDate(QDate::currentDate());
}

QDate Date::toQDate() const
{
    return isNull() ? QDate() : QDate::fromJulianDay(qint64(m_day) + julianOffset);
}

int Date::year() const
{
    return isNull() ? 0 : toQDate().year();
}

int Date::month() const
{
    return isNull() ? 0 : toQDate().month();
}

int Date::day() const
{
    return isNull() ? 0 : toQDate().day();
}

QString Date::toDisplayText() const
{
    if (isNull())
        return QString();
    return toQDate().toString(QStringLiteral("dd/MM/yyyy"));
}

QString Date::toIsoText() const
{
    if (isNull())
        return QStringLiteral("0000-00-00");
    return toQDate().toString(QStringLiteral("yyyy-MM-dd"));
}

namespace {

// The calendar day a text writes as day, month and year; nullopt when it
// writes none (blank text included) or one that does not exist.
std::optional<QDate> writtenDay(const QString &text)
{
    const QString s = text.trimmed();
    // These views point into s, so s must outlive them.
    QStringView dd, mm, yy;
    if (s.contains(QLatin1Char('/'))) {
        const QList<QStringView> parts = QStringView(s).split(QLatin1Char('/'));
        if (parts.size() != 3)
            return std::nullopt;
        dd = parts[0];
        mm = parts[1];
        yy = parts[2];
        if (dd.size() > 2 || mm.size() > 2 || (yy.size() != 2 && yy.size() != 4))
            return std::nullopt;
    } else if (s.size() == 8 || s.size() == 6) {
        // Without slashes the places are fixed: 010226 and 01022026 both read as 1 February 2026,
        // and a single-digit day needs its zero.
        const QStringView v(s);
        dd = v.mid(0, 2);
        mm = v.mid(2, 2);
        yy = v.mid(4);
    } else {
        return std::nullopt;
    }

    if (!allAsciiDigits(dd) || !allAsciiDigits(mm) || !allAsciiDigits(yy))
        return std::nullopt;
    const QDate day(fullYear(yy), mm.toInt(), dd.toInt());
    if (!day.isValid())
        return std::nullopt;
    return day;
}

} // namespace

std::optional<Date> Date::parse(const QString &text)
{
    // Blank text succeeds with a null date; nullopt is kept for text that cannot be accepted.
    if (text.trimmed().isEmpty())
        return Date();
    const std::optional<QDate> day = writtenDay(text);
    if (!day)
        return std::nullopt;
    const Date date = fromQDate(*day);
    if (date.isNull())
        return std::nullopt;
    return date;
}

bool Date::writtenOutOfRange(const QString &text)
{
    const std::optional<QDate> day = writtenDay(text);
    // 31/12/1800 gives true; 31/02/2026 gives false, since writtenDay() already refuses it.
    return day && fromQDate(*day).isNull();
}

} // namespace dvk
