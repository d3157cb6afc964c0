/*
 * Runs a report from its content object to a preview window, sharing one page store between the
 * two. The reading fills the store behind the progress window while a periodic callback opens the
 * preview as soon as a page exists. When the run ends, its outcome decides whether the preview is
 * completed, or discarded and a message shown where one is due.
 */
#include "ReportRun.h"

#include "MessageService.h"
#include "PageStore.h"
#include "ProgressWindow.h"
#include "ReportPreview.h"
#include "Session.h"
#include "WorkspaceStart.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace dvk {
namespace {

// A page wants a tall window; the workspace may be smaller than that.
void fitInWorkspace(QWidget *preview)
{
    auto *sub = preview ? qobject_cast<QMdiSubWindow *>(preview->parentWidget()) : nullptr;
    if (!sub || !sub->mdiArea() || sub->isMaximized())
        return;
    const QRect area = sub->mdiArea()->viewport()->rect();
    QRect placed = sub->geometry();
    // The size is cut before the position is clamped, since std::clamp needs its upper bound not
    // below its lower. QRect::right() is left + width - 1, hence the + 1: in an area 800 wide
    // starting at 0, a 1000 wide window becomes 800 and its left can only be 799 - 800 + 1 = 0.
    placed.setSize(placed.size().boundedTo(area.size()));
    placed.moveLeft(std::clamp(placed.left(), area.left(), area.right() - placed.width() + 1));
    placed.moveTop(std::clamp(placed.top(), area.top(), area.bottom() - placed.height() + 1));
    sub->setGeometry(placed);
}

// Closing a preview takes the clerk back to the window that started it.
void returnToOpener(QWidget *preview, QWidget *from)
{
    auto *sub = preview ? qobject_cast<QMdiSubWindow *>(preview->parentWidget()) : nullptr;
    QMdiSubWindow *opener = nullptr;
    // Starts at `from` itself and climbs its parents to the nearest MDI subwindow; without one,
    // nothing is connected.
    for (QWidget *w = from; w && !opener; w = w->parentWidget())
        opener = qobject_cast<QMdiSubWindow *>(w);
    if (!sub || !opener || !sub->mdiArea())
        return;
    // With the opener as context, the connection goes when the opener is destroyed. The area is
    // held by QPointer because it may itself be gone when the preview's subwindow is destroyed.
    QObject::connect(sub, &QObject::destroyed, opener,
                     [area = QPointer<QMdiArea>(sub->mdiArea()), opener = QPointer<QMdiSubWindow>(opener)] {
                         if (area && opener)
                             area->setActiveSubWindow(opener);
                     });
}

// A report that ended without its pages takes its early preview with it, at once.
void discard(ReportPreview *preview)
{
    preview->close();
    auto *sub = qobject_cast<QMdiSubWindow *>(preview->parentWidget());
    // Deleting the subwindow deletes the preview as its child; a preview without one is deleted
    // directly.
    delete (sub ? static_cast<QWidget *>(sub) : preview);
}

} // namespace

QWidget *runReport(QWidget *from, std::shared_ptr<Session> session, std::unique_ptr<ReportContent> content,
                   QPrinter &printer)
{
    auto pages = std::make_shared<PageStore>();
    // Stays cancelled unless build() returns an outcome, so a run that ends without one shows
    // nothing.
    ReportOutcome outcome = ReportOutcome::cancelled();
    const ReportContent::ProgressTexts texts = content->progressTexts();
    ProgramState &state = session->state();
    // The preview opens at the first page laid out, under the progress window,
    // and takes in the pages that follow; a cancel or a failure closes it.
    QPointer<ReportPreview> preview;
    // Records that a preview was opened, not that it still exists. If the clerk closes it early,
    // the QPointer may become null but this stays true, so the preview is not opened a second
    // time.
    bool opened = false;
    const auto openPreview = [&] {
        opened = true;
        preview = new ReportPreview(session, content->procedure(), content->title(), pages, printer);
        preview->setFileName(content->fileName());
        startBeside(from, preview);
        fitInWorkspace(preview);
        returnToOpener(preview, from);
    };
    ProgressWindow::Options options{texts.title, texts.cancel, true};
    options.whileRunning = [&] {
        if (!opened && pages->count() > 0)
            openPreview();
        if (preview)
            preview->setComplete(false);
    };
    // The callback writes to locals of this function by reference, so they must outlive the run.
    // The reading session is built inside it, and so begins and ends with the reading.
    const bool finished = ProgressWindow::run(from, options, [&](Progress &progress) {
        Session reading(state);
        outcome = content->build(reading, *pages, progress);
    });
    // Done before any message below, so that the clerk is not told of a failure with a partial
    // report still on screen.
    if (preview && (!finished || outcome.kind != ReportOutcome::Kind::Ready))
        discard(preview);
    if (!finished || outcome.kind == ReportOutcome::Kind::Cancelled)
        return nullptr;
    if (outcome.kind == ReportOutcome::Kind::NoRecords) {
        if (outcome.nothing.isEmpty())
            messages().show(StandardMessage{StdMsg::NoRecords, {}, {}, {}, {}}, from);
        else
            messages().ask(OwnMessage{outcome.nothing, QStringLiteral("Reporte"), OwnMessage::Icon::Information, QString(), 1},
                           from);
        return nullptr;
    }
    if (outcome.kind == ReportOutcome::Kind::Failed) {
        // A Failed outcome must carry its failure: it is dereferenced unchecked.
        messages().show(*outcome.failure, from);
        return nullptr;
    }
    // A short report can finish before the periodic callback has seen a page.
    if (!opened)
        openPreview();
    if (preview)
        preview->setComplete(true);
    return preview;
}

} // namespace dvk
