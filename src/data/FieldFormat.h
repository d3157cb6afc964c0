#pragma once

#include "Record.h"
#include "TableDef.h"

#include <QString>
#include <optional>

namespace dvk {

// How a value is shown in a list or a form and what a clerk may type for it.
// The same format reads back what it shows.
class FieldFormat {
public:
    enum class Kind {
        Text,        // as typed, up to `width` characters
        Amount,      // decimal with two places, thousands grouped
        Number,      // a real shown with two decimals (rates)
        Integer,     // whole number, optional grouping
        ZeroPadded,  // whole number with leading zeros to `width` digits
        Date,        // dd/mm/yyyy
        Cuit,        // NN-NNNNNNNN-N, stored as 11 digits
        Digits,      // only digits, up to `width`, stored as typed
    };

    // A text that is stored: what no stored text may hold is refused (StoredTextCheck.h).
    static FieldFormat text(int width);
    // A stored text in capitals, whatever the case typed: a plate.
    static FieldFormat capitals(int width);
    // A text that is never stored in a table (a folder name): only control characters are refused.
    static FieldFormat freeText(int width);
    static FieldFormat amount(int width, bool negative = true, bool blankWhenZero = true);
    static FieldFormat number(int width, bool blankWhenZero = true);
    static FieldFormat integer(int digits, bool grouping = false, bool blankWhenZero = false);
    static FieldFormat zeroPadded(int digits);
    static FieldFormat date();
    static FieldFormat cuit();
    static FieldFormat digits(int width);

    Kind kind() const { return m_kind; }
    int width() const { return m_width; }
    bool negativeAllowed() const { return m_negative; }
    bool capitals() const { return m_capitals; }
    bool rightAligned() const;
    // The widest text of `chars` characters a field of this format shows:
    // "00/00/0000", "00-00000000-0", capitals and digits for a short text.
    // Empty for a long free text, which may scroll.
    QString widestSample(int chars) const;
    QString widestSample() const { return widestSample(m_width); }

    QString display(const FieldValue &value) const;

    // What the clerk typed, read as a value for a field of `type`, or why it
    // is not one (letters in an amount, 31/02/2026, "1,500" that could be
    // read two ways). A blank entry is the empty value.
    struct Reading {
        std::optional<FieldValue> value;
        QString refusal;   // set when there is no value
    };
    Reading read(const QString &typed, FieldType type) const;
    std::optional<FieldValue> parse(const QString &typed, FieldType type) const { return read(typed, type).value; }
    // The characters a clerk may type, as a regular expression for a validator.
    QString typingPattern() const;
    // What this format takes, for the clerk.
    QString refusal() const;

private:
    FieldFormat(Kind kind, int width) : m_kind(kind), m_width(width) {}
    Kind m_kind;
    int m_width;
    bool m_negative = false;
    bool m_grouping = false;
    bool m_blankWhenZero = false;
    bool m_stored = false;
    bool m_capitals = false;
};

// The CUIT as shown: "20-12345678-6"; blank stays blank; anything not of 11 digits as it is.
QString formatCuit(const QString &digits);

} // namespace dvk
