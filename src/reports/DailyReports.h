#pragma once

#include "BandedLayout.h"
#include "Competence.h"
#include "Date.h"
#include "Record.h"
#include "ReportContent.h"

namespace dvk {

// What the daily reports share: the competence's receipts of a range of
// collection dates read in key order (those of one date in stored order,
// every receipt counted whatever its total), grouped by collection date;
// the page header and footer of their conventions, with the car registry's
// code and name in both competences.
class DailyReport : public ReportContent {
public:
    // What tells one daily report from the other.
    struct Kind {
        QString procedureStem;   // "TotalesDiarios": the motorcycle twin adds the "M"
        QString fileStem;        // "TotalesDiarios": then the competence and the range
        QString titleStem;       // "DETALLA DE TOTALES DIARIOS - ", then AUTOS or MOTOS
        QString cancelCaption;
        PageGeometry geometry;
        double headerLeft, headerWidth, headerTop;
        double footerLeft, footerWidth, footerTop;
        std::vector<std::pair<Column, QString>> headings;   // the titles of amounts and numbers align right
        std::vector<Column> leftAligned;
    };

    QString procedure() const override;
    QString title() const override;
    // TotalesDiarios_Autos_2026-12-14_2026-12-18.pdf
    QString fileName() const override;
    ProgressTexts progressTexts() const override;
    ReportOutcome build(Session &session, PageStore &pages, Progress &progress) final;

protected:
    DailyReport(Kind kind, Competence competence, Date from, Date to, Date printedOn);
    const TableDef &receipts() const;

    // The group of one collection date, its receipts, and the end of the report.
    virtual void dayStarts(BandedLayout &, Date) {}
    virtual void receipt(BandedLayout &layout, const Record &r) = 0;
    virtual void dayEnds(BandedLayout &layout, Date day) = 0;
    virtual void reportEnds(BandedLayout &) {}

private:
    Kind m_kind;
    Competence m_competence;
    Date m_from;
    Date m_to;
    Date m_printedOn;
};

// The daily totals (TotalesDiarios_Imp, TotalesDiariosM_Imp): one line per
// collection date with the day's sums of base, tax, copies and totals, then
// the range's sums between two rules.
class DailyTotalsReport : public DailyReport {
public:
    DailyTotalsReport(Competence competence, Date from, Date to, Date printedOn);

private:
    void receipt(BandedLayout &layout, const Record &r) override;
    void dayEnds(BandedLayout &layout, Date day) override;
    void reportEnds(BandedLayout &layout) override;

    std::array<int, 4> m_fields;
    std::array<Decimal, 4> m_day{};
    std::array<Decimal, 4> m_range{};
};

// The daily detail (DetalleDiarios_Imp, DetalleDiariosM_Imp): a group per
// collection date with its header, one line per receipt, and the day's sums
// between two rules; no total over the range.
class DailyDetailReport : public DailyReport {
public:
    DailyDetailReport(Competence competence, Date from, Date to, Date printedOn);

private:
    void dayStarts(BandedLayout &layout, Date day) override;
    void receipt(BandedLayout &layout, const Record &r) override;
    void dayEnds(BandedLayout &layout, Date day) override;

    std::array<int, 6> m_fields;
    std::array<Decimal, 6> m_day{};
};

} // namespace dvk
