#pragma once

#include "Date.h"
#include "Decimal.h"

#include <QString>
#include <cstdint>

namespace dvk {

// How a value prints in a report: the width in characters, and for numbers
// the grouping, the sign and what a zero prints as. The text is never cut:
// fits() tells whether it keeps to the width the layout made room for.
class ReportFormat {
public:
    enum class Zero { Blank, Printed };

    // Two decimals after a point, thousands grouped with commas, leading minus.
    static ReportFormat amount(int width, Zero zero = Zero::Printed);
    static ReportFormat integer(int width, bool grouping, Zero zero = Zero::Printed);
    // A whole number zero-padded to `digits`: registry codes.
    static ReportFormat code(int digits);
    // dd/mm/yyyy, blank for no date.
    static ReportFormat date();
    static ReportFormat text(int width);

    QString operator()(Decimal value) const;
    QString operator()(std::int64_t value) const;
    QString operator()(double wholeNumber) const;   // reals that hold counts, years, codes
    QString operator()(Date value) const;
    QString operator()(const QString &value) const;

    int width() const { return m_width; }
    bool fits(const QString &printed) const { return printed.size() <= m_width; }

    // The printing date in the system's short date format.
    static QString printingDate(Date today);

private:
    enum class Kind { Amount, Integer, Code, Date, Text };
    ReportFormat(Kind kind, int width) : m_kind(kind), m_width(width) {}

    Kind m_kind;
    int m_width;
    bool m_grouping = false;
    Zero m_zero = Zero::Printed;
};

} // namespace dvk
