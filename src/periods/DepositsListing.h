#pragma once

#include "Date.h"
#include "ReportContent.h"

namespace dvk {

// The periods deposited within a range of dates, the most recent first,
// with the sum of the amounts deposited (procedure DetalleDepositos_Imp).
// Both ends are inclusive; a period without deposit date has the smallest date.
class DepositsListing : public ReportContent {
public:
    DepositsListing(Date from, Date to, Date printedOn);

    QString procedure() const override { return QStringLiteral("DetalleDepositos_Imp"); }
    QString title() const override { return QStringLiteral("DETALLE DE PERIODOS LIQUIDADOS"); }
    // Depositos_2026-12-01_2026-12-31.pdf
    QString fileName() const override;
    ReportOutcome build(Session &session, PageStore &pages, Progress &progress) override;

private:
    Date m_from;
    Date m_to;
    Date m_printedOn;
};

} // namespace dvk
