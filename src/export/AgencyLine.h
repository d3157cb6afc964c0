#pragma once

#include "DecimalSeparator.h"
#include "Record.h"

#include <QString>

namespace dvk {

// The lines of the tax agency's file: nine fields separated by ";", numbers
// in plain form (1500, 1500.5, 2250.01), dates dd/mm/yyyy, texts without
// their trailing blanks. A year's file holds some hundreds of thousands of
// lines, so the receipt's fields are found once, by position.
class AgencyLine {
public:
    static constexpr int width = 120;

    // For the receipts of one table (cars or motorcycles: the same layout).
    explicit AgencyLine(const TableDef &receipts);

    // The charge of a receipt, into `line` (cleared first, its room kept).
    void charge(const Record &receipt, QString &line) const;
    // The copies fee of a receipt, under the competence's copies category.
    void copies(const Record &receipt, std::int64_t copiesCategory, QString &line) const;

    // From the car settings record and the period record.
    static QString header(const Record &carSettings, const Record &period);

    // The line as written: cut to the file's width and, with a comma, every
    // point turned into a comma wherever it stands.
    static void finish(QString &line, DecimalSeparator decimales);

    // A real in plain form: rounded to six decimals, trailing zeros dropped.
    static QString number(double value);

private:
    void appendShared(QString &line, const Record &r, std::int64_t category) const;
    void appendEnd(QString &line, const Record &r) const;

    int m_category, m_plate, m_cuit1, m_act, m_base, m_rate, m_stamp, m_condition, m_cuit2, m_copies;
};

} // namespace dvk
