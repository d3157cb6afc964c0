#pragma once

#include "Record.h"

#include <QString>

namespace dvk {

// The lines of the tax agency's file: nine fields separated by ";", numbers
// in plain form (1500, 1500.5, 2250.01), dates dd/mm/yyyy, texts without
// their trailing blanks.
class AgencyLine {
public:
    static constexpr int width = 120;

    // From the car settings record and the period record.
    static QString header(const Record &carSettings, const Record &period);
    // The charge of a receipt.
    static QString charge(const Record &receipt);
    // The copies fee of a receipt, under the competence's copies category.
    static QString copies(const Record &receipt, std::int64_t copiesCategory);
    // Whether a taken receipt also gives a copies line.
    static bool hasCopiesLine(const Record &receipt, std::int64_t copiesCategory);

    // The line as written: cut to the file's width and, with "C", every
    // point turned into a comma wherever it stands.
    static QString finished(const QString &line, const QString &decimales);

    // A real in plain form: up to six decimals, trailing zeros dropped.
    static QString number(double value);
};

} // namespace dvk
