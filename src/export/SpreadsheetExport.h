#pragma once

#include "Competence.h"
#include "Date.h"
#include "Session.h"
#include "StandardMessage.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace dvk {

class Progress;

// The receipts of one competence collected in a range of dates, as a
// workbook for the clerk to check, sort or keep: `Excel_exp` over the car
// receipts, `Excel_expM` over the motorcycle ones. Row 1 holds the nine
// headings; each receipt whose total is not zero gives a charge row, and a
// copies row right after it under the agency file's copies rule. A charge
// row carries the stamp tax without surcharges; a copies row the copies
// category and fee, with base and rate left empty. Numbers and the act date
// are real numeric cells.
//
// The workbook is written under a temporary name in the same folder and
// takes its name only when complete: cancelled or failed, nothing new is
// left under that name.
class SpreadsheetExport {
public:
    struct Outcome {
        // Refused: a receipt holds a text the workbook cannot carry (a ";" or
        // a control character); nothing is written.
        enum class Kind { Written, Cancelled, ReadFailed, WriteFailed, Refused };
        Kind kind = Kind::Written;
        std::optional<StandardMessage> readError;   // ReadFailed: what the table layer said
        QString writeFailure;                       // WriteFailed: why, in Spanish; Refused: which receipt and field
        std::int64_t rows = 0;                      // data rows written, headings apart
    };

    static SpreadsheetExport Excel_exp() { return SpreadsheetExport(Competence::Cars); }
    static SpreadsheetExport Excel_expM() { return SpreadsheetExport(Competence::Motorcycles); }
    static SpreadsheetExport of(Competence competence) { return SpreadsheetExport(competence); }

    Competence competence() const { return m_competence; }
    QString procedure() const;

    static const QStringList &headings();

    // <working folder>/Planillas: made by the installer, never by the export.
    static QString folder(const QString &workingFolder);
    // <folder>/Sellados_Autos_2026-02-09_2026-02-13.xlsx
    static QString fileName(const QString &workingFolder, Competence competence, Date from, Date to);

    // Opens what it needs on the session. An existing file of that name is
    // replaced, once the new one is complete, only when `mayReplace`.
    Outcome run(Session &session, Date from, Date to, const QString &fileName, bool mayReplace,
                Progress *progress = nullptr) const;

private:
    explicit SpreadsheetExport(Competence competence) : m_competence(competence) {}
    Competence m_competence;
};

} // namespace dvk
