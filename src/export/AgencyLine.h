#pragma once

#include "DecimalSeparator.h"
#include "ReceiptRange.h"
#include "Record.h"

#include <QByteArray>

namespace dvk {

// The lines of the tax agency's file, encoded once, as they are written:
// nine fields separated by ";", numbers in plain form (1500, 1500.5,
// 2250.01), dates dd/mm/yyyy, texts without their trailing blanks; with the
// decimal comma every point of the line becomes a comma wherever it stands;
// cut to the file's width, Windows-1252, CR LF. A year's file holds some
// hundreds of thousands of lines, so each is appended straight to a buffer.
class AgencyLine {
public:
    static constexpr int width = 120;

    explicit AgencyLine(DecimalSeparator decimales) : m_decimales(decimales) {}

    // Append one line to `out`. They throw TextError for a character the
    // file's code page cannot hold, leaving `out` as it was.
    // The charge of a receipt.
    void appendCharge(QByteArray &out, const ReceiptEntry &receipt) const;
    // The copies fee of a receipt, under the competence's copies category.
    void appendCopies(QByteArray &out, const ReceiptEntry &receipt, std::int64_t copiesCategory) const;
    // From the car settings record and the period record.
    void appendHeader(QByteArray &out, const Record &carSettings, const Record &period) const;

private:
    void appendShared(QByteArray &line, const ReceiptEntry &r, std::int64_t category) const;
    void appendEnd(QByteArray &line, const ReceiptEntry &r) const;
    // Finishes the line begun at `start`: separator, width, blanks, CR LF.
    void finish(QByteArray &out, qsizetype start) const;

    DecimalSeparator m_decimales;
};

} // namespace dvk
