#pragma once

#include "Date.h"
#include "StandardMessage.h"

#include <QString>
#include <optional>

namespace dvk {

class PageStore;
class Progress;
class Session;

// What reading a report came to.
struct ReportOutcome {
    enum class Kind { Ready, Cancelled, NoRecords, Failed };
    Kind kind = Kind::Ready;
    std::optional<StandardMessage> failure;   // what to tell the clerk when Failed
    // NoRecords: exactly what was empty ("No hay depósitos entre el 14/12/2026
    // y el 18/12/2026"); without it the standard no-records message.
    QString nothing{};

    static ReportOutcome ready() { return {}; }
    static ReportOutcome cancelled() { return {Kind::Cancelled, {}}; }
    static ReportOutcome noRecords(QString what = {}) { return {Kind::NoRecords, {}, std::move(what)}; }
    static ReportOutcome failed(StandardMessage m) { return {Kind::Failed, std::move(m)}; }
};

// "entre el 14/12/2026 y el 18/12/2026", "el 14/12/2026", "hasta el
// 18/12/2026": a range of dates as an empty result names it. Empty when
// both dates are empty.
QString dateRangeText(Date from, Date to);

// One printed report: what it reads and the bands it prints. Built off the
// GUI thread on a session of its own; knows nothing of windows.
class ReportContent {
public:
    struct ProgressTexts {
        QString title = QStringLiteral("Progreso...");
        QString cancel = QStringLiteral("Cancelar");
    };

    virtual ~ReportContent() = default;

    // The report's procedure name: its preview's title and placement.
    virtual QString procedure() const = 0;
    virtual QString title() const = 0;
    // The name a PDF of it is proposed under: the report and its period or
    // range, so that one week's file does not replace the last.
    virtual QString fileName() const = 0;
    virtual ProgressTexts progressTexts() const { return {}; }

    // Reads the tables and lays the pages out into `pages`, a page at a time.
    // A content is built once: each run of a report makes its own.
    virtual ReportOutcome build(Session &session, PageStore &pages, Progress &progress) = 0;
};

} // namespace dvk
