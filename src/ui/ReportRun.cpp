#include "ReportRun.h"

#include "MessageService.h"
#include "PageStore.h"
#include "ProgressWindow.h"
#include "ReportPreview.h"
#include "Session.h"
#include "WorkspaceStart.h"

namespace dvk {

QWidget *runReport(QWidget *from, std::shared_ptr<Session> session, std::unique_ptr<ReportContent> content)
{
    auto pages = std::make_shared<PageStore>();
    ReportOutcome outcome = ReportOutcome::cancelled();
    const ReportContent::ProgressTexts texts = content->progressTexts();
    ProgramState &state = session->state();
    const bool finished = ProgressWindow::run(from, ProgressWindow::Options{texts.title, texts.cancel, true},
                                              [&](Progress &progress) {
                                                  Session reading(state);
                                                  outcome = content->build(reading, *pages, progress);
                                              });
    if (!finished || outcome.kind == ReportOutcome::Kind::Cancelled)
        return nullptr;
    if (outcome.kind == ReportOutcome::Kind::NoRecords) {
        messages().show(StandardMessage{StdMsg::NoRecords, {}, {}, {}, {}}, from);
        return nullptr;
    }
    if (outcome.kind == ReportOutcome::Kind::Failed) {
        messages().show(*outcome.failure, from);
        return nullptr;
    }
    return startBeside(from, new ReportPreview(std::move(session), content->procedure(), content->title(), pages));
}

} // namespace dvk
