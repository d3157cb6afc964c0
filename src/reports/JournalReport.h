#pragma once

#include "Date.h"
#include "ReportContent.h"

#include <QStringList>

namespace dvk {

// The journal report (Historial_Imp): every entry of the working folder's
// journals made within a range of dates, oldest first, optionally of one
// table and of one station; each with its time, station, user, procedure,
// table, record and action, then one line per changed field. A change to a
// receipt made after its period was liquidated is marked.
class JournalReport : public ReportContent {
public:
    // `table`: a declaration's name ("Recibos"), empty for all; `station`: empty for all.
    JournalReport(Date from, Date to, QString table, QString station, Date printedOn);

    QString procedure() const override { return QStringLiteral("Historial_Imp"); }
    QString title() const override { return QStringLiteral("HISTORIAL DE CAMBIOS"); }
    // Historial_2026-12-14_2026-12-18.pdf
    QString fileName() const override;
    ReportOutcome build(Session &session, PageStore &pages, Progress &progress) override;

    // The tables the report can be asked for, as the clerk chooses them: the
    // declaration's name ("" for all) and its text.
    static const std::vector<std::pair<QString, QString>> &tableChoices();

private:
    QString filtersText() const;

    Date m_from;
    Date m_to;
    QString m_table;
    QString m_station;
    Date m_printedOn;
};

} // namespace dvk
