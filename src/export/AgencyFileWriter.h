#pragma once

#include "AgencyLine.h"
#include "Competence.h"
#include "ExportParameters.h"
#include "LineFile.h"
#include "LiquidationPass.h"
#include "PassOutcome.h"
#include "Session.h"

#include <QByteArray>
#include <optional>

namespace dvk {

class Progress;

// The passes that write the agency file: `exportar` writes the header line
// from the stored period and the car lines, `exportarm` appends the
// motorcycle lines. Each receipt of the date range whose total is not zero
// gives its charge line, and its copies line right after when it carries
// copies and is not of its competence's copies category.
//
// The lines are made as the competence's liquidation pass reads the
// receipts, when the writer is handed to it; a writer that was not reads
// the receipts itself when it runs. A receipt whose texts the file cannot
// carry (a ";" or a control character) refuses the whole pass.
class AgencyFileWriter : public TakenReceipts {
public:
    static AgencyFileWriter exportar(DecimalSeparator decimales);
    static AgencyFileWriter exportarm(DecimalSeparator decimales);

    Competence competence() const { return m_competence; }
    QString procedure() const;

    void take(const ReceiptEntry &receipt, bool withCopies, std::int64_t copiesCategory) override;
    void tookAll() override { m_taken = true; }

    // The receipts taken and the lines they give: a charge each, and a copies line for some.
    std::int64_t receiptCount() const { return m_receiptCount; }
    std::int64_t lineCount() const { return m_lineCount; }

    // Appends to `file`, which the caller opened and commits. Cancelled
    // through `progress`, it stops at once.
    PassOutcome run(Session &session, const ExportParameters &parameters, LineFile &file, Progress *progress = nullptr);

private:
    AgencyFileWriter(Competence competence, DecimalSeparator decimales) : m_competence(competence), m_line(decimales) {}
    PassOutcome readReceipts(Session &session, const ExportParameters &parameters, Progress *progress);
    PassOutcome write(LineFile &file, const QByteArray &bytes, std::int64_t lines, Progress *progress) const;

    Competence m_competence;
    AgencyLine m_line;
    bool m_taken = false;           // a liquidation pass handed over its receipts
    QByteArray m_lines;             // as written
    std::int64_t m_lineCount = 0;
    std::int64_t m_receiptCount = 0;
    std::optional<QString> m_encodingError;
    QString m_refusal;              // the first receipt the file cannot carry
};

} // namespace dvk
