/*
 * Decides how each kind of form field shows its value, limits typing and reads back what was
 * typed. The factory functions fix the kind, width and options, and every later method switches on
 * that kind. typingPattern() is only a loose filter; read() makes the real decision and returns
 * either a value ready for the record or a Spanish explanation for the clerk. Amounts and rates
 * share readTwoDecimals(), and texts go through textRefusal().
 */
#include "FieldFormat.h"

#include "StoredTextCheck.h"
#include "Text.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace dvk {
namespace {

std::int64_t pow10(int n)
{
    // A count of 0 or less gives 1. The result fits 64 bits up to n = 18.
    std::int64_t v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

QString grouped(std::int64_t value)
{
    const bool negative = value < 0;
    QString digits = QString::number(negative ? -value : value);
    // Works from the right, so earlier insertions do not shift later positions: 1234567 becomes
    // 1234,567 and then 1,234,567. Stopping at 0 avoids a leading comma.
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return negative ? QLatin1Char('-') + digits : digits;
}

std::int64_t integralValue(const FieldValue &value)
{
    // A real loses its fraction toward zero, and a value of any other type counts as 0.
    if (const auto *i = std::get_if<std::int64_t>(&value))
        return *i;
    if (const auto *d = std::get_if<double>(&value))
        return static_cast<std::int64_t>(std::trunc(*d));
    return 0;
}

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Thousands as the conventions group them: 1 to 3 digits, not starting with
// 0, then groups of exactly three.
bool validGrouping(const QString &digits, QChar separator)
{
    // split() keeps empty parts, so ",500" and "1,,500" both fail. A number with no separator is
    // one group and passes only with 1 to 3 digits, which is why callers look for a separator
    // first.
    const QStringList groups = digits.split(separator);
    const QString &first = groups.front();
    if (first.isEmpty() || first.size() > 3 || first.startsWith(QLatin1Char('0')))
        return false;
    for (qsizetype i = 1; i < groups.size(); ++i)
        if (groups[i].size() != 3)
            return false;
    return true;
}

// Either value is set, or refusal holds the text for the clerk.
struct Cents {
    std::optional<std::int64_t> value;
    QString refusal;
    QString plain;   // digits, and the decimals after a point: what the width counts
};

// An amount or a rate with at most two decimals, as typed. The decimals
// follow a point or a comma: an Argentine clerk types "1500,50". Thousands
// are grouped by the other sign, or by several of one sign. A single sign
// followed by three digits could be either (1,500): that is asked again,
// never guessed.
Cents readTwoDecimals(const QString &typed, bool negativeAllowed)
{
    // The text as typed is kept for the messages, while t loses its sign below.
    const QString shown = typed.trimmed();
    QString t = shown;
    // A blank field is zero, with an empty plain text that fits any width.
    if (t.isEmpty())
        return {0, {}, {}};
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative)
        t.remove(0, 1);
    if (negative && !negativeAllowed)
        return {std::nullopt, QStringLiteral("Aquí no se admiten valores negativos."), {}};
    // The leading minus is already gone, so a second one, or one inside the number, is refused
    // here.
    for (QChar c : t)
        if (!isAsciiDigit(c) && c != QLatin1Char('.') && c != QLatin1Char(','))
            return {std::nullopt, QStringLiteral("Escriba solo cifras, con la coma o el punto antes de los decimales."), {}};

    const QChar point(QLatin1Char('.')), comma(QLatin1Char(','));
    const qsizetype points = t.count(point), commas = t.count(comma);
    const QString badGrouping =
        QStringLiteral("«%1»: los miles no están bien separados. Sepárelos cada tres cifras (1,500,000) "
                       "o escriba el número sin separarlos (1500000).").arg(shown);
    QString whole = t, fraction;
    if (points > 0 && commas > 0) {
        // Both signs: the last one is before the decimals, the other groups.
        const QChar decimal = t.lastIndexOf(point) > t.lastIndexOf(comma) ? point : comma;
        const QChar group = decimal == point ? comma : point;
        const qsizetype at = t.lastIndexOf(decimal);
        whole = t.left(at);
        fraction = t.mid(at + 1);
        // In "1.234,50" the comma comes last: whole is "1.234", grouped by points, and the result
        // is 123450 cents. A decimal sign that also appears earlier, as in "1,234.5,6", is
        // refused.
        if (whole.contains(decimal) || !validGrouping(whole, group))
            return {std::nullopt, badGrouping, {}};
        whole.remove(group);
    } else if (points + commas == 1) {
        const QChar sign = points ? point : comma;
        const qsizetype at = t.indexOf(sign);
        whole = t.left(at);
        fraction = t.mid(at + 1);
        // "1,500" is asked again, offering 1500 or 1,50. "0,500" and "1500,500" cannot be grouped
        // thousands, so they fall through to the limit of two decimals.
        if (fraction.size() == 3 && validGrouping(t, sign))
            return {std::nullopt,
                    QStringLiteral("«%1» se puede leer de dos maneras. Escriba %2 si son miles, "
                                   "o a lo sumo dos decimales (%3) si es una fracción.")
                        .arg(shown, whole + fraction, whole + sign + fraction.left(2)),
                    {}};
    } else if (points + commas > 1) {
        // A sign that repeats can only group: "1.500.000" is 1500000, with no decimals.
        const QChar sign = points ? point : comma;
        if (!validGrouping(t, sign))
            return {std::nullopt, badGrouping, {}};
        whole.remove(sign);
    }
    if (fraction.size() > 2)
        return {std::nullopt, QStringLiteral("Escriba a lo sumo dos decimales."), {}};
    if (whole.isEmpty() && fraction.isEmpty())
        return {std::nullopt, QStringLiteral("Escriba un número."), {}};
    // Leading zeros go first so that they count neither toward the size limit nor in plain; one
    // digit is kept, so "00" stays "0".
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    // Beyond this no field holds it; the field's own limit is told by its record.
    if (whole.size() > 15)
        return {std::nullopt, QStringLiteral("El número es demasiado grande."), {}};
    // With at most 15 digits neither this conversion nor the multiplication by 100 can overflow 64
    // bits.
    const std::int64_t units = whole.isEmpty() ? 0 : whole.toLongLong();
    // Padding on the right turns "5" into 50 hundredths.
    const std::int64_t hundredths = fraction.isEmpty() ? 0 : fraction.leftJustified(2, QLatin1Char('0')).toLongLong();
    const std::int64_t cents = units * 100 + hundredths;
    // The plain form has no grouping and always a digit before the point: "-,5" becomes "-0.5".
    QString plain = (negative ? QStringLiteral("-") : QString()) + (whole.isEmpty() ? QStringLiteral("0") : whole);
    if (!fraction.isEmpty())
        plain += QLatin1Char('.') + fraction;
    return {negative ? -cents : cents, {}, plain};
}

// What a text field never takes: what no stored text may hold, or, in a
// text that is never stored, a control character (a pasted tab, line break
// or NUL).
QString textRefusal(const QString &typed, int width, bool stored)
{
    // A text that is not stored is checked without its semicolons, so they do not cause a refusal
    // here.
    if (const QString why = storedText::refusal(stored ? typed : QString(typed).remove(QLatin1Char(';')));
        !why.isEmpty())
        return why;
    if (!text::isWindows1252(typed))
        return QStringLiteral("El texto tiene un carácter que no puede guardarse (fuera del juego "
                              "Windows-1252).");
    // Measured after trimming, the same form that read() returns, so outer blanks do not use up
    // the width.
    if (text::trimmed(typed).size() > width)
        return QStringLiteral("El texto admite hasta %1 caracteres.").arg(width);
    return {};
}

} // namespace

FieldFormat FieldFormat::text(int width)
{
    FieldFormat f(Kind::Text, width);
    // Makes read() apply the full rules for stored text; freeText() does not set this.
    f.m_stored = true;
    return f;
}

FieldFormat FieldFormat::capitals(int width)
{
    // Builds on text(), so the stored-text rules hold for capitals too.
    FieldFormat f = text(width);
    f.m_capitals = true;
    return f;
}

FieldFormat FieldFormat::freeText(int width) { return FieldFormat(Kind::Text, width); }

FieldFormat FieldFormat::amount(int width, bool negative, bool blankWhenZero)
{
    FieldFormat f(Kind::Amount, width);
    f.m_negative = negative;
    // Affects display only: reading an amount accepts grouped thousands whatever this says.
    f.m_grouping = true;
    f.m_blankWhenZero = blankWhenZero;
    return f;
}

FieldFormat FieldFormat::number(int width, bool blankWhenZero)
{
    // The width counts characters, including the minus and the point, whereas integer() counts
    // digits.
    FieldFormat f(Kind::Number, width);
    f.m_blankWhenZero = blankWhenZero;
    return f;
}

FieldFormat FieldFormat::integer(int digits, bool grouping, bool blankWhenZero)
{
    FieldFormat f(Kind::Integer, digits);
    f.m_grouping = grouping;
    f.m_blankWhenZero = blankWhenZero;
    return f;
}

FieldFormat FieldFormat::zeroPadded(int digits) { return FieldFormat(Kind::ZeroPadded, digits); }
FieldFormat FieldFormat::date() { return FieldFormat(Kind::Date, 10); }
FieldFormat FieldFormat::cuit() { return FieldFormat(Kind::Cuit, 11); }
FieldFormat FieldFormat::digits(int width) { return FieldFormat(Kind::Digits, width); }

bool FieldFormat::rightAligned() const
{
    return m_kind == Kind::Amount || m_kind == Kind::Number || m_kind == Kind::Integer || m_kind == Kind::ZeroPadded;
}

QString FieldFormat::widestSample(int chars) const
{
    // Plates, codes and conditions are short: any of them may be all "W".
    constexpr int shortText = 20;
    switch (m_kind) {
    case Kind::Date: return QStringLiteral("00/00/0000");
    case Kind::Cuit: return QStringLiteral("00-00000000-0");
    // Longer texts return an empty sample, so the caller has to handle having none.
    case Kind::Text: return chars <= shortText ? QString(chars, QLatin1Char('W')) : QString();
    case Kind::Amount:
    case Kind::Number:
    case Kind::Integer:
    case Kind::ZeroPadded:
    case Kind::Digits: return QString(chars, QLatin1Char('0'));
    }
    return {};
}

QString formatCuit(const QString &digits)
{
    const QString d = digits.trimmed();
    static const QRegularExpression eleven(QStringLiteral("^\\d{11}$"));
    // Only exactly eleven digits get dashes: 20123456786 becomes 20-12345678-6. An incomplete or
    // odd value is shown as it is, without its outer blanks.
    if (!eleven.match(d).hasMatch())
        return d;
    return d.left(2) + QLatin1Char('-') + d.mid(2, 8) + QLatin1Char('-') + d.right(1);
}

QString FieldFormat::display(const FieldValue &value) const
{
    // A value whose type does not match the kind shows as empty, except in the numeric kinds
    // Number, Integer and ZeroPadded, which treat it as 0.
    switch (m_kind) {
    case Kind::Text:
    case Kind::Digits:
        if (const auto *s = std::get_if<QString>(&value))
            return *s;
        return {};
    case Kind::Cuit:
        if (const auto *s = std::get_if<QString>(&value))
            return formatCuit(*s);
        return {};
    case Kind::Amount:
        if (const auto *d = std::get_if<Decimal>(&value))
            return d->toDisplayText({m_grouping, m_blankWhenZero});
        return {};
    case Kind::Number: {
        double v = 0;
        if (const auto *d = std::get_if<double>(&value))
            v = *d;
        else if (const auto *i = std::get_if<std::int64_t>(&value))
            v = double(*i);
        if (v == 0 && m_blankWhenZero)
            return {};
        // Always two decimals after a point and no grouping, whatever the system's locale.
        return QString::number(v, 'f', 2);
    }
    case Kind::Integer: {
        const std::int64_t v = integralValue(value);
        if (v == 0 && m_blankWhenZero)
            return {};
        return m_grouping ? grouped(v) : QString::number(v);
    }
    case Kind::ZeroPadded:
        // With a width of 4, 27 shows as 0027. A longer number is not cut.
        return QStringLiteral("%1").arg(integralValue(value), m_width, 10, QLatin1Char('0'));
    case Kind::Date:
        if (const auto *d = std::get_if<Date>(&value))
            return d->toDisplayText();
        return {};
    }
    return {};
}

FieldFormat::Reading FieldFormat::read(const QString &typed, FieldType type) const
{
    const QString t = typed.trimmed();
    const auto refused = [](const QString &why) { return Reading{std::nullopt, why}; };
    switch (m_kind) {
    case Kind::Text: {
        // Capitals are made before the checks because they can lengthen the text: "ß" becomes
        // "SS", and the width must hold for what is returned.
        const QString value = m_capitals ? typed.toUpper() : typed;
        if (const QString why = textRefusal(value, m_width, m_stored); !why.isEmpty())
            return refused(why);
        return {FieldValue(text::trimmed(value)), {}};
    }
    case Kind::Digits:
    case Kind::Cuit: {
        QString digits = t;
        // Lets the dashed form that display() produces be read back.
        if (m_kind == Kind::Cuit)
            digits.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
        static const QRegularExpression onlyDigits(QStringLiteral("^\\d*$"));
        // Only the maximum is enforced: blank or fewer digits pass, and the check digit is not
        // tested here.
        if (!onlyDigits.match(digits).hasMatch() || digits.size() > m_width)
            return refused(refusal());
        return {FieldValue(digits), {}};
    }
    case Kind::Amount: {
        const Cents c = readTwoDecimals(t, m_negative);
        if (!c.value)
            return refused(c.refusal);
        // The value handed back is a Decimal, so a field of any other type is refused rather than
        // given a mismatched value.
        if (type != FieldType::Decimal)
            return refused(refusal());
        return {FieldValue(Decimal::fromCents(*c.value)), {}};
    }
    case Kind::Number: {
        const Cents c = readTwoDecimals(t, true);
        if (!c.value)
            return refused(c.refusal);
        // Grouping does not count: "1,234.50" is measured as "1234.50", 7 characters, and "-12,5"
        // as "-12.5", 5.
        if (c.plain.size() > m_width)
            return refused(QStringLiteral("Escriba un número de hasta %1 caracteres, con dos decimales como mucho.").arg(m_width));
        return {FieldValue(double(*c.value) / 100.0), {}};
    }
    case Kind::Integer:
    case Kind::ZeroPadded: {
        QString digits = t;
        // Without grouping a comma stays in the text and the digits test below refuses it.
        if (m_grouping && digits.contains(QLatin1Char(','))) {
            if (!validGrouping(digits, QLatin1Char(',')))
                return refused(QStringLiteral("«%1»: los miles no están bien separados. Sepárelos cada tres cifras "
                                              "o escriba el número sin separarlos.").arg(t));
            digits.remove(QLatin1Char(','));
        }
        // A blank field reads as 0.
        if (digits.isEmpty())
            digits = QStringLiteral("0");
        static const QRegularExpression whole(QStringLiteral("^\\d+$"));
        // Leading zeros count as digits, so "0005" does not fit a width of 3. At least one digit
        // is let through, since a blank has just become "0".
        if (!whole.match(digits).hasMatch() || digits.size() > qMax(m_width, 1))
            return refused(refusal());
        const std::int64_t v = digits.toLongLong();
        // Matters for a width of 0: one digit gets this far, and as pow10(0) is 1, only 0 is
        // accepted.
        if (v >= pow10(m_width))
            return refused(refusal());
        // The value must have the type the record field holds: a double for a Real, otherwise a
        // 64-bit integer.
        if (type == FieldType::Real)
            return {FieldValue(double(v)), {}};
        return {FieldValue(v), {}};
    }
    case Kind::Date: {
        const std::optional<Date> d = Date::parse(t);
        // Tested before the general refusal so that 31/12/1800 is answered with the allowed range
        // and 31/02/2026 with the expected form. Blank text reaches neither and gives a null date.
        if (!d && Date::writtenOutOfRange(t))
            return refused(QStringLiteral("«%1» está fuera de las fechas admitidas: escriba una fecha entre el %2 y el %3.")
                               .arg(t, Date::first().toDisplayText(), Date::last().toDisplayText()));
        if (!d)
            return refused(QStringLiteral("«%1» no es una fecha válida: escriba día, mes y año, dd/mm/aaaa.").arg(t));
        return {FieldValue(*d), {}};
    }
    }
    return refused(refusal());
}

QString FieldFormat::typingPattern() const
{
    // These patterns admit unfinished input, such as "12/" on the way to a date, so matching one
    // does not mean that read() will accept the text.
    switch (m_kind) {
    // Anything pasted reaches the field, so that a refusal can say what is wrong with it.
    case Kind::Text: return QStringLiteral("(?s).{0,%1}").arg(m_width);
    case Kind::Digits: return QStringLiteral("\\d{0,%1}").arg(m_width);
    // Thirteen characters are eleven digits and two separators.
    case Kind::Cuit: return QStringLiteral("[\\d -]{0,13}");
    // The point and the comma both reach the field; reading tells which is which.
    case Kind::Amount: return m_negative ? QStringLiteral("\\s*-?[\\d.,]*\\s*") : QStringLiteral("\\s*[\\d.,]*\\s*");
    case Kind::Number: return QStringLiteral("\\s*-?[\\d.,]*\\s*");
    // Grouping needs room for its commas: a width of 6 allows 8 characters, enough for "123,456".
    // read() still enforces the digit count.
    case Kind::Integer: return m_grouping ? QStringLiteral("[\\d,]{0,%1}").arg(m_width + m_width / 3) : QStringLiteral("\\d{0,%1}").arg(m_width);
    case Kind::ZeroPadded: return QStringLiteral("\\d{0,%1}").arg(m_width);
    case Kind::Date: return QStringLiteral("[\\d/]{0,10}");
    }
    return {};
}

QString FieldFormat::refusal() const
{
    // The general wording per kind; read() gives a more specific reason where it knows one.
    switch (m_kind) {
    case Kind::Text: return QStringLiteral("El texto admite hasta %1 caracteres.").arg(m_width);
    case Kind::Digits: return QStringLiteral("Ingrese hasta %1 dígitos.").arg(m_width);
    case Kind::Cuit: return QStringLiteral("Ingrese los 11 dígitos del C.U.I.T.");
    case Kind::Amount: return QStringLiteral("Ingrese un importe con hasta dos decimales.");
    case Kind::Number: return QStringLiteral("Ingrese un número con hasta dos decimales.");
    case Kind::Integer:
    case Kind::ZeroPadded: return QStringLiteral("Ingrese un número entero de hasta %1 dígitos.").arg(m_width);
    case Kind::Date: return QStringLiteral("Ingrese una fecha válida: dd/mm/aaaa.");
    }
    return {};
}

} // namespace dvk
