#pragma once

#include "Competence.h"
#include "Date.h"
#include "ReportContent.h"

namespace dvk {

// The daily totals of one competence (TotalesDiarios_Imp, TotalesDiariosM_Imp):
// one line per collection date with the day's sums of base, tax, copies and
// totals, then the range's sums. Every receipt counts, whatever its total.
class DailyTotalsReport : public ReportContent {
public:
    DailyTotalsReport(Competence competence, Date from, Date to, Date printedOn);

    QString procedure() const override;
    QString title() const override;
    ProgressTexts progressTexts() const override;
    ReportOutcome build(Session &session, PageStore &pages, Progress &progress) override;

private:
    Competence m_competence;
    Date m_from;
    Date m_to;
    Date m_printedOn;
};

// Every receipt of one competence by collection date (DetalleDiarios_Imp,
// DetalleDiariosM_Imp): a group per date with its header, one line per
// receipt in stored order, and the day's sums.
class DailyDetailReport : public ReportContent {
public:
    DailyDetailReport(Competence competence, Date from, Date to, Date printedOn);

    QString procedure() const override;
    QString title() const override;
    ProgressTexts progressTexts() const override;
    ReportOutcome build(Session &session, PageStore &pages, Progress &progress) override;

private:
    Competence m_competence;
    Date m_from;
    Date m_to;
    Date m_printedOn;
};

} // namespace dvk
