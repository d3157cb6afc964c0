/*
 * Joins the program's state, the backup work and the messages to the clerk. sourceOf gathers what
 * a backup needs to know of the installation, run carries out the work behind a progress window,
 * and tell words the outcome. dailyAtClose uses all three, and unlike a backup on demand it says
 * nothing on success.
 */
#include "BackupProgress.h"

#include "DailyBackup.h"
#include "MessageService.h"
#include "ProgramState.h"
#include "ProgressWindow.h"
#include "RestoreJournal.h"
#include "StoreSnapshot.h"

#include <QDir>
#include <QLocale>

namespace dvk {
namespace backupProgress {

BackupSource sourceOf(const ProgramState &state)
{
    // Every table of an installation is where its settings table is.
    return {state.workingFolder(), state.versionText(), state.codReg(), state.nombreRegistro(), state.ownerKey(),
            storeServerOf(state.fileName(TableId::Dorvika))};
}

// The outcome starts as cancelled, so work that never gets to run counts as a cancel and not as a
// success. The work writes it through a reference, so it must have ended before
// ProgressWindow::run returns.
StepOutcome run(QWidget *parent, const QString &title, const std::function<StepOutcome(Progress *)> &work)
{
    ProgressWindow::Options options;
    options.title = title;
    options.cancelCaption = QStringLiteral("Cancelar");
    StepOutcome outcome = StepOutcome::cancelled();
    ProgressWindow::run(parent, options, [&](Progress &progress) { outcome = work(&progress); });
    return outcome;
}

// The archive's path and manifest are used only for a finished backup; the other two outcomes need
// no more than the outcome itself.
void tell(const BackupResult &result, const QString &caption, QWidget *parent)
{
    const QLocale numbers(QLocale::English);   // thousands grouped by commas, as the program shows amounts
    QString text;
    OwnMessage::Icon icon = OwnMessage::Icon::Exclamation;
    switch (result.outcome.kind) {
    case StepOutcome::Kind::Done:
        icon = OwnMessage::Icon::Information;
        text = QStringLiteral("El respaldo quedó en %1 y fue verificado.|Contiene %2 archivos y %3 recibos.")
                   .arg(QDir::toNativeSeparators(result.archive))
                   .arg(result.manifest.files.size())
                   .arg(numbers.toString(qlonglong(result.manifest.receiptCount())));
        break;
    case StepOutcome::Kind::Cancelled:
        text = QStringLiteral("Respaldo cancelado: no se escribió ningún archivo.");
        break;
    case StepOutcome::Kind::Failed:
        text = QStringLiteral("No se generó el respaldo.|%1").arg(result.outcome.error);
        break;
    }
    messages().ask(OwnMessage{text, caption, icon, QString(), 1}, parent);
}

// The conditions run in order: without a working folder there is nothing to look up, and a pending
// restore ends the matter before DailyBackup is asked whether one is due.
void dailyAtClose(const ProgramState &state)
{
    // A restore left unfinished is settled at the next start; until then the tables may be a mix.
    if (state.workingFolder().isEmpty() || RestoreJournal::pending(state.workingFolder())
        || !DailyBackup::due(state.workingFolder(), sourceOf(state).server))
        return;
    BackupResult result;
    result.outcome = run(nullptr, QStringLiteral("Respaldo diario"), [&](Progress *progress) {
        result = DailyBackup::make(sourceOf(state), progress);
        return result.outcome;
    });
    // A failure goes through tell, but a cancel has its own message, because the daily backup is
    // tried again at the next close.
    if (result.outcome.kind == StepOutcome::Kind::Failed)
        tell(result, QStringLiteral("Respaldo diario"), nullptr);
    else if (result.outcome.isCancelled())
        messages().ask(OwnMessage{QStringLiteral("El respaldo diario se canceló; se hará al próximo cierre del programa."),
                                  QStringLiteral("Respaldo diario"), OwnMessage::Icon::Exclamation, QString(), 1});
}

} // namespace backupProgress
} // namespace dvk
