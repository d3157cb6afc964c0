/*
 * Holds one value per field of a table definition, in the definition's order, and guards what goes
 * in. The named getters and setters turn a field name into an index, checking the type on the way,
 * and the setters then pass through setValue, which checks ranges, digits and text before it
 * stores. A refused value therefore leaves the old one in place. Misuse by the program, such as an
 * unknown field or a wrong type, throws std::logic_error, while a value that does not fit throws
 * FieldError with a message in Spanish.
 */
#include "Record.h"

#include "Text.h"

namespace dvk {
namespace {

// The alternative chosen here must be the one holds accepts for the type, or the std::get in the
// getters would throw on a fresh record.
FieldValue zeroOf(FieldType type)
{
    switch (type) {
    case FieldType::UInt8:
    case FieldType::UInt16:
    case FieldType::UInt32: return std::int64_t(0);
    case FieldType::Real: return 0.0;
    case FieldType::Decimal: return Decimal();
    case FieldType::Date: return Date();
    case FieldType::Text: return QString();
    }
    return std::int64_t(0);
}

// The default branch serves UInt32; setValue asks only for integer fields.
std::int64_t maxOf(FieldType type)
{
    switch (type) {
    case FieldType::UInt8: return 0xFF;
    case FieldType::UInt16: return 0xFFFF;
    default: return 0xFFFFFFFFLL;
    }
}

bool holds(FieldType type, const FieldValue &value)
{
    switch (type) {
    case FieldType::UInt8:
    case FieldType::UInt16:
    case FieldType::UInt32: return std::holds_alternative<std::int64_t>(value);
    case FieldType::Real: return std::holds_alternative<double>(value);
    case FieldType::Decimal: return std::holds_alternative<Decimal>(value);
    case FieldType::Date: return std::holds_alternative<Date>(value);
    case FieldType::Text: return std::holds_alternative<QString>(value);
    }
    return false;
}

} // namespace

// Keeps the address of the definition, not a copy, so the definition must outlive the record.
Record::Record(const TableDef &def) : m_def(&def)
{
    clear();
}

void Record::clear()
{
    m_values.clear();
    m_values.reserve(m_def->fields.size());
    for (const FieldDef &f : m_def->fields)
        m_values.push_back(zeroOf(f.type));
    m_rowId = 0;
}

int Record::indexOf(const QString &field) const
{
    const int index = m_def->fieldIndex(field);
    if (index < 0)
        throw std::logic_error(("unknown field " + m_def->prefix + ":" + field).toStdString());
    return index;
}

// UInt32 as the expected type stands for an integer of whatever width: integer() on a UInt8 field
// passes, since the value is held as 64 bits anyway. The other types must match exactly, so real()
// on a Decimal field throws.
int Record::indexOf(const QString &field, FieldType expected) const
{
    const int index = indexOf(field);
    const FieldType actual = m_def->fields[size_t(index)].type;
    const bool integral = expected == FieldType::UInt32
                          && (actual == FieldType::UInt8 || actual == FieldType::UInt16
                              || actual == FieldType::UInt32);
    if (actual != expected && !integral)
        throw std::logic_error(("field of another type " + m_def->prefix + ":" + field).toStdString());
    return index;
}

std::int64_t Record::integer(const QString &field) const
{
    return std::get<std::int64_t>(m_values[size_t(indexOf(field, FieldType::UInt32))]);
}

double Record::real(const QString &field) const
{
    return std::get<double>(m_values[size_t(indexOf(field, FieldType::Real))]);
}

Decimal Record::decimal(const QString &field) const
{
    return std::get<Decimal>(m_values[size_t(indexOf(field, FieldType::Decimal))]);
}

Date Record::date(const QString &field) const
{
    return std::get<Date>(m_values[size_t(indexOf(field, FieldType::Date))]);
}

QString Record::text(const QString &field) const
{
    return std::get<QString>(m_values[size_t(indexOf(field, FieldType::Text))]);
}

// Texts are stored trimmed, so the field's declared size is applied again on reading.
QString Record::fixedText(const QString &field) const
{
    const int index = indexOf(field, FieldType::Text);
    return text::fixedWidth(std::get<QString>(m_values[size_t(index)]), m_def->fields[size_t(index)].size);
}

void Record::setInteger(const QString &field, std::int64_t value)
{
    setValue(indexOf(field, FieldType::UInt32), value);
}

void Record::setReal(const QString &field, double value)
{
    setValue(indexOf(field, FieldType::Real), value);
}

void Record::setDecimal(const QString &field, Decimal value)
{
    setValue(indexOf(field, FieldType::Decimal), value);
}

void Record::setDate(const QString &field, Date value)
{
    setValue(indexOf(field, FieldType::Date), value);
}

void Record::setText(const QString &field, const QString &value)
{
    setValue(indexOf(field, FieldType::Text), value);
}

void Record::setValue(int index, const FieldValue &value)
{
    // at() also stops a negative index, which becomes a huge size_t and throws std::out_of_range.
    const FieldDef &f = m_def->fields.at(size_t(index));
    // Comes before the switch, whose std::get calls rely on the right alternative being there.
    if (!holds(f.type, value))
        throw std::logic_error(("value of another type for " + m_def->prefix + ":" + f.name).toStdString());
    const auto qualified = [&] { return m_def->prefix + QLatin1Char(':') + f.name; };
    switch (f.type) {
    case FieldType::UInt8:
    case FieldType::UInt16:
    case FieldType::UInt32: {
        const auto v = std::get<std::int64_t>(value);
        // The name lookup lets each integer width through, so the width is enforced here: 255 fits
        // a UInt8 field, 256 and -1 are refused.
        if (v < 0 || v > maxOf(f.type))
            throw FieldError(QStringLiteral("El valor %1 no cabe en el campo %2").arg(v).arg(qualified()).toStdString());
        break;
    }
    case FieldType::Decimal:
        if (!std::get<Decimal>(value).fitsDigits(f.size))
            throw FieldError(QStringLiteral("El importe %1 excede los %2 dígitos del campo %3")
                                 .arg(std::get<Decimal>(value).toPlainText())
                                 .arg(f.size)
                                 .arg(qualified())
                                 .toStdString());
        break;
    case FieldType::Text: {
        // The checks run on the trimmed text, so what trimming removes neither counts against the
        // size nor causes a refusal.
        const QString trimmed = text::trimmed(std::get<QString>(value));
        // A pasted line end, tab or NUL would break the line of a text file
        // the field is written into; ";" the fields of an agency line.
        for (const QChar c : trimmed) {
            // The semicolon is left out of this test so that the next one alone decides on it:
            // refused in an agency field with its own message, allowed in others.
            if (c != QLatin1Char(';') && text::unfitInStoredText(c.unicode()))
                throw FieldError(QStringLiteral("El campo %1 no admite caracteres de control").arg(qualified()).toStdString());
            if (c == QLatin1Char(';') && f.agencyField)
                throw FieldError(QStringLiteral("El campo %1 no admite \";\"").arg(qualified()).toStdString());
        }
        try {
            text::check(trimmed, f.size);
        } catch (const TextError &e) {
            // Rethrown as FieldError with the field's name added, so callers handle a single type
            // for values that do not fit.
            throw FieldError(QStringLiteral("%1 (%2)").arg(QString::fromStdString(e.what()), qualified()).toStdString());
        }
        // Stores and returns at once, because the common assignment at the end would put back the
        // untrimmed text.
        m_values[size_t(index)] = trimmed;
        return;
    }
    case FieldType::Date:
        // A null date is accepted and stands for a field without a date; the range applies only to
        // real ones.
        if (!std::get<Date>(value).isNull() && !std::get<Date>(value).isInRange())
            throw FieldError(QStringLiteral("La fecha del campo %1 no está entre 1801 y 9999").arg(qualified()).toStdString());
        break;
    case FieldType::Real: break;
    }
    m_values[size_t(index)] = value;
}

} // namespace dvk
