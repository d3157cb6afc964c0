#include "FieldFormat.h"

#include "Text.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace dvk {
namespace {

std::int64_t pow10(int n)
{
    std::int64_t v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

QString grouped(std::int64_t value)
{
    const bool negative = value < 0;
    QString digits = QString::number(negative ? -value : value);
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return negative ? QLatin1Char('-') + digits : digits;
}

std::int64_t integralValue(const FieldValue &value)
{
    if (const auto *i = std::get_if<std::int64_t>(&value))
        return *i;
    if (const auto *d = std::get_if<double>(&value))
        return static_cast<std::int64_t>(std::trunc(*d));
    return 0;
}

} // namespace

FieldFormat FieldFormat::text(int width) { return FieldFormat(Kind::Text, width); }

FieldFormat FieldFormat::amount(int width, bool negative, bool blankWhenZero)
{
    FieldFormat f(Kind::Amount, width);
    f.m_negative = negative;
    f.m_grouping = true;
    f.m_blankWhenZero = blankWhenZero;
    return f;
}

FieldFormat FieldFormat::number(int width, bool blankWhenZero)
{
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

QString formatCuit(const QString &digits)
{
    const QString d = digits.trimmed();
    static const QRegularExpression eleven(QStringLiteral("^\\d{11}$"));
    if (!eleven.match(d).hasMatch())
        return d;
    return d.left(2) + QLatin1Char('-') + d.mid(2, 8) + QLatin1Char('-') + d.right(1);
}

QString FieldFormat::display(const FieldValue &value) const
{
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
        return QString::number(v, 'f', 2);
    }
    case Kind::Integer: {
        const std::int64_t v = integralValue(value);
        if (v == 0 && m_blankWhenZero)
            return {};
        return m_grouping ? grouped(v) : QString::number(v);
    }
    case Kind::ZeroPadded:
        return QStringLiteral("%1").arg(integralValue(value), m_width, 10, QLatin1Char('0'));
    case Kind::Date:
        if (const auto *d = std::get_if<Date>(&value))
            return d->toDisplayText();
        return {};
    }
    return {};
}

std::optional<FieldValue> FieldFormat::parse(const QString &typed, FieldType type) const
{
    const QString t = typed.trimmed();
    switch (m_kind) {
    case Kind::Text:
        if (!text::isWindows1252(typed) || text::trimmed(typed).size() > m_width)
            return std::nullopt;
        return FieldValue(text::trimmed(typed));
    case Kind::Digits:
    case Kind::Cuit: {
        QString digits = t;
        if (m_kind == Kind::Cuit)
            digits.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
        static const QRegularExpression onlyDigits(QStringLiteral("^\\d*$"));
        if (!onlyDigits.match(digits).hasMatch() || digits.size() > m_width)
            return std::nullopt;
        return FieldValue(digits);
    }
    case Kind::Amount: {
        const std::optional<Decimal> d = Decimal::parse(t);
        if (!d || (!m_negative && *d < Decimal()))
            return std::nullopt;
        // Digits before the point the display width leaves room for.
        if (type != FieldType::Decimal)
            return std::nullopt;
        return FieldValue(*d);
    }
    case Kind::Number: {
        if (t.isEmpty())
            return FieldValue(0.0);
        static const QRegularExpression number(QStringLiteral("^-?\\d*(\\.\\d{0,2})?$"));
        if (!number.match(t).hasMatch() || t == QLatin1String("-") || t.size() > m_width)
            return std::nullopt;
        return FieldValue(t.toDouble());
    }
    case Kind::Integer:
    case Kind::ZeroPadded: {
        QString digits = t;
        digits.remove(QLatin1Char(','));
        if (digits.isEmpty())
            digits = QStringLiteral("0");
        static const QRegularExpression whole(QStringLiteral("^\\d+$"));
        if (!whole.match(digits).hasMatch() || digits.size() > qMax(m_width, 1) + 0)
            return std::nullopt;
        const std::int64_t v = digits.toLongLong();
        if (v >= pow10(m_width))
            return std::nullopt;
        if (type == FieldType::Real)
            return FieldValue(double(v));
        return FieldValue(v);
    }
    case Kind::Date: {
        const std::optional<Date> d = Date::parse(t);
        if (!d)
            return std::nullopt;
        return FieldValue(*d);
    }
    }
    return std::nullopt;
}

QString FieldFormat::typingPattern() const
{
    switch (m_kind) {
    case Kind::Text: return QStringLiteral(".{0,%1}").arg(m_width);
    case Kind::Digits: return QStringLiteral("\\d{0,%1}").arg(m_width);
    case Kind::Cuit: return QStringLiteral("[\\d -]{0,13}");
    case Kind::Amount: return m_negative ? QStringLiteral("\\s*-?[\\d,]*\\.?\\d{0,2}\\s*") : QStringLiteral("\\s*[\\d,]*\\.?\\d{0,2}\\s*");
    case Kind::Number: return QStringLiteral("-?\\d*\\.?\\d{0,2}");
    case Kind::Integer: return m_grouping ? QStringLiteral("[\\d,]{0,%1}").arg(m_width + m_width / 3) : QStringLiteral("\\d{0,%1}").arg(m_width);
    case Kind::ZeroPadded: return QStringLiteral("\\d{0,%1}").arg(m_width);
    case Kind::Date: return QStringLiteral("[\\d/]{0,10}");
    }
    return {};
}

QString FieldFormat::refusal() const
{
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
