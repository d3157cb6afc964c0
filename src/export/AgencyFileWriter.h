#pragma once

#include "Competence.h"
#include "ExportParameters.h"
#include "LineFile.h"
#include "PassOutcome.h"
#include "Session.h"

namespace dvk {

class Progress;

// The passes that write the agency file: `exportar` writes the header line
// from the stored period and the car lines, `exportarm` appends the
// motorcycle lines. Each receipt of the date range whose total is not zero
// gives its charge line, and its copies line right after when it carries
// copies and is not of its competence's copies category.
class AgencyFileWriter {
public:
    static AgencyFileWriter exportar();
    static AgencyFileWriter exportarm();

    Competence competence() const { return m_competence; }
    QString procedure() const;

    // Appends to `file`, which the caller opened and commits. Cancelled
    // through `progress`, it stops at once.
    PassOutcome run(Session &session, const ExportParameters &parameters, LineFile &file,
                    Progress *progress = nullptr) const;

private:
    explicit AgencyFileWriter(Competence competence) : m_competence(competence) {}
    Competence m_competence;
};

} // namespace dvk
