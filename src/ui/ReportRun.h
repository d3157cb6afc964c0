#pragma once

#include "ReportContent.h"

#include <memory>

class QPrinter;
class QWidget;

namespace dvk {

class Session;

// Runs a report: its reading off the GUI thread on a session of its own,
// behind the progress window, then its preview in the workspace beside
// `from`, printing on `printer`. A cancel shows nothing; no records or a
// failed read are told with the standard message. Returns the preview, or nullptr.
QWidget *runReport(QWidget *from, std::shared_ptr<Session> session, std::unique_ptr<ReportContent> content,
                   QPrinter &printer);

} // namespace dvk
