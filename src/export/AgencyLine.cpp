/*
 * Lines are built straight into the caller's buffer, behind whatever lines it already holds. Each
 * public method runs its fields through appendLine(), which notes where the line starts and cuts
 * back to that point if a text cannot be encoded. finish() comes last in each build and works from
 * that same start, so earlier lines are never altered. The small helpers above format one value
 * each and add no separator.
 */
#include "AgencyLine.h"

#include "Tables.h"
#include "Text.h"

#include <cmath>

namespace dvk {
namespace {

constexpr char separator = ';';

void appendInteger(QByteArray &out, std::int64_t value)
{
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    // Negated as unsigned, because the magnitude of the smallest 64-bit value,
    // 9223372036854775808, does not fit the signed type.
    std::uint64_t mag = negative ? 0 - std::uint64_t(value) : std::uint64_t(value);
    // Runs at least once, so that zero gives "0" and not an empty field. Digits come out lowest
    // first and are copied backwards below.
    do {
        digits[n++] = char('0' + mag % 10);
        mag /= 10;
    } while (mag);
    if (negative)
        out += '-';
    while (n)
        out += digits[--n];
}

// A count of units of 10^-places in plain form: 1500, 1500.5, 2250.01, -0.5.
void appendScaled(QByteArray &out, std::int64_t scaled, int places)
{
    std::uint64_t unit = 1;
    for (int i = 0; i < places; ++i)
        unit *= 10;
    const bool negative = scaled < 0;
    const std::uint64_t mag = negative ? 0 - std::uint64_t(scaled) : std::uint64_t(scaled);
    // The sign is written here because the whole part may be zero and would lose it: -50 with two
    // places has whole part 0 and must give -0.5.
    if (negative)
        out += '-';
    appendInteger(out, std::int64_t(mag / unit));
    std::uint64_t fraction = mag % unit;
    if (fraction == 0)
        return;
    int shown = places;
    // Ends only because the fraction is not zero, which the return above ensures. For 150050 with
    // two places, 50 becomes 5 and `shown` drops to 1, giving 1500.5.
    while (fraction % 10 == 0) {
        fraction /= 10;
        --shown;
    }
    out += '.';
    char digits[24];
    // Filled from the right over exactly `shown` places, which keeps the zeros after the point:
    // 225001 has fraction 1 and two places, so it gives "01" and 2250.01.
    for (int i = shown - 1; i >= 0; --i) {
        digits[i] = char('0' + fraction % 10);
        fraction /= 10;
    }
    out.append(digits, shown);
}

void appendAmount(QByteArray &out, Decimal amount) { appendScaled(out, amount.cents(), 2); }

// A real rounded to six decimals, trailing zeros dropped.
void appendNumber(QByteArray &out, double value)
{
    // Beyond this the six decimals do not fit a 64-bit count; such a value is no rate or count.
    if (!std::isfinite(value) || std::fabs(value) >= 9e12) {
        // Also reached by a NaN or an infinity, which llround() could not turn into a meaningful
        // count. The limit times 1e6 is 9e18, just under the 64-bit maximum of about 9.22e18.
        out += '0';
        return;
    }
    // 1.2345678 becomes 1234568 and is written 1.234568; a whole value such as 2024.0 comes out as
    // 2024, without a point.
    appendScaled(out, std::llround(value * 1e6), 6);
}

void appendTwoDigits(QByteArray &out, int value)
{
    out += char('0' + value / 10 % 10);
    out += char('0' + value % 10);
}

void appendDate(QByteArray &out, Date date)
{
    // A null date leaves its field empty; the caller still writes the separator, so the fields
    // after it keep their places.
    if (date.isNull())
        return;
    int y = 0, m = 0, d = 0;
    date.toQDate().getDate(&y, &m, &d);
    appendTwoDigits(out, d);
    out += '/';
    appendTwoDigits(out, m);
    out += '/';
    // Pads the year to four digits: 987 gets one zero and 5 gets three. Stopping before place 1
    // leaves the last digit to appendInteger(), so year 0 gives 0000.
    for (int place = 1000; place > 1 && y < place; place /= 10)
        out += '0';
    appendInteger(out, y);
}

// Stored texts are UTF-8; nearly all are plain ASCII, which is its own Windows-1252.
void appendText(QByteArray &out, std::string_view utf8)
{
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80) {
            // One byte outside ASCII sends the whole text through the conversion. Nothing has been
            // appended yet, so no part is written twice.
            out += text::toWindows1252(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
            return;
        }
    out.append(utf8.data(), qsizetype(utf8.size()));
}

void appendText(QByteArray &out, const QString &value) { out += text::toWindows1252(value); }

// Leaves `out` as it was when building a line fails.
template <typename Build>
void appendLine(QByteArray &out, const Build &build)
{
    const qsizetype start = out.size();
    try {
        build(start);
    } catch (...) {
        out.truncate(start);
        throw;
    }
}

} // namespace

void AgencyLine::finish(QByteArray &out, qsizetype start) const
{
    // Done before the CR LF is added and from `start` only. Fields are split by ";", so the new
    // commas do not break them apart.
    if (m_decimales == DecimalSeparator::Comma) {
        char *p = out.data() + start;
        char *const end = out.data() + out.size();
        for (; p != end; ++p)
            if (*p == '.')
                *p = ',';
    }
    // The cut comes before the trimming, since it may itself leave a blank at the end. The CR LF
    // goes on last, beyond the width, so a line takes at most 122 bytes.
    if (out.size() - start > width)
        out.truncate(start + width);
    qsizetype end = out.size();
    while (end > start && out.at(end - 1) == ' ')
        --end;
    out.truncate(end);
    out += "\r\n";
}

// Writes the first four fields, each with its separator behind it, so the caller goes on directly
// with the fifth.
void AgencyLine::appendShared(QByteArray &line, const ReceiptEntry &r, std::int64_t category) const
{
    appendInteger(line, category);
    line += separator;
    appendText(line, r.plate);
    line += separator;
    appendText(line, r.cuit1);
    line += separator;
    appendDate(line, r.act);
    line += separator;
}

// Starts with a separator because the amount before it is written without one. With the four
// shared fields and three figures, these two texts make nine.
void AgencyLine::appendEnd(QByteArray &line, const ReceiptEntry &r) const
{
    line += separator;
    appendText(line, r.condition);
    line += separator;
    appendText(line, r.cuit2);
}

void AgencyLine::appendCharge(QByteArray &out, const ReceiptEntry &r) const
{
    appendLine(out, [&](qsizetype start) {
        appendShared(out, r, r.category);
        appendAmount(out, r.base);
        out += separator;
        appendNumber(out, r.rate);
        out += separator;
        appendAmount(out, r.stampTax);
        appendEnd(out, r);
        finish(out, start);
    });
}

void AgencyLine::appendCopies(QByteArray &out, const ReceiptEntry &r, std::int64_t copiesCategory) const
{
    appendLine(out, [&](qsizetype start) {
        appendShared(out, r, copiesCategory);
        // Base and rate are zero here, and the fee takes the place the stamp tax has in a charge
        // line, so both kinds of line keep the same nine fields.
        out += "0;0;";
        appendAmount(out, r.copiesFee);
        appendEnd(out, r);
        finish(out, start);
    });
}

void AgencyLine::appendHeader(QByteArray &out, const Record &settings, const Record &period) const
{
    appendLine(out, [&](qsizetype start) {
        appendText(out, settings.text(field::settings::CUIT));
        out += separator;
        appendNumber(out, settings.real(field::settings::REGIMEN));
        out += separator;
        appendNumber(out, period.real(field::period::ANIO));
        out += separator;
        appendInteger(out, period.integer(field::period::SEMANA));
        out += separator;
        appendNumber(out, period.real(field::period::FILAS));
        out += separator;
        appendAmount(out, period.decimal(field::period::BASE));
        out += separator;
        appendAmount(out, period.decimal(field::period::SELLADOS));
        // Seven fields are filled; these two separators add two empty ones, bringing the header to
        // nine as well.
        out += ";;";
        finish(out, start);
    });
}

} // namespace dvk
