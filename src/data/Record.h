#pragma once

#include "Date.h"
#include "Decimal.h"
#include "TableDef.h"

#include <QString>
#include <cstdint>
#include <stdexcept>
#include <variant>
#include <vector>

namespace dvk {

// Raised when a value cannot be held by its field: too many digits or
// characters, a character outside Windows-1252, an integer out of range.
class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using FieldValue = std::variant<std::int64_t, double, Decimal, Date, QString>;

// The record buffer of one table: one value per field, each one always
// within what its field can hold. Texts are held without trailing blanks.
class Record {
public:
    explicit Record(const TableDef &def);

    const TableDef &def() const { return *m_def; }

    // Clears every field to zero or blank and forgets the stored position.
    void clear();

    std::int64_t integer(const QString &field) const;
    double real(const QString &field) const;
    Decimal decimal(const QString &field) const;
    Date date(const QString &field) const;
    QString text(const QString &field) const;
    // A text at its full width, blank-padded, as some messages need it.
    QString fixedText(const QString &field) const;

    void setInteger(const QString &field, std::int64_t value);
    void setReal(const QString &field, double value);
    void setDecimal(const QString &field, Decimal value);
    void setDate(const QString &field, Date value);
    void setText(const QString &field, const QString &value);

    const FieldValue &value(int index) const { return m_values[size_t(index)]; }
    // Checks the value against the field; throws FieldError.
    void setValue(int index, const FieldValue &value);
    // A value read back from the store, which only ever holds what setValue let in.
    void setStoredValue(int index, FieldValue value) { m_values[size_t(index)] = std::move(value); }
    int fieldCount() const { return int(m_values.size()); }

    // The stored record this buffer was read from or written to; 0 when none.
    std::int64_t rowId() const { return m_rowId; }
    void setRowId(std::int64_t rowId) { m_rowId = rowId; }

    bool sameValues(const Record &other) const { return m_values == other.m_values; }

private:
    int indexOf(const QString &field, FieldType expected) const;
    int indexOf(const QString &field) const;

    const TableDef *m_def;
    std::vector<FieldValue> m_values;
    std::int64_t m_rowId = 0;
};

} // namespace dvk
