#include "AppContext.h"
#include "BackupProgress.h"
#include "Control.h"
#include "Main.h"
#include "JournalWatch.h"
#include "MessageService.h"
#include "NumberLocale.h"
#include "PlacementStore.h"
#include "ProcedureRegistry.h"
#include "Procedures.h"
#include "ProgramIdentity.h"
#include "ProgramState.h"
#include "ServerStartup.h"
#include "Session.h"
#include "Startup.h"
#include "Termination.h"
#include "ControlRunner.h"
#include "TableOpening.h"
#include "Translations.h"
#include "WindowBehaviour.h"
#include "WindowPlacement.h"
#include "WorkingFolderLock.h"

#include "FileModes.h"
#include "InterruptedRestore.h"
#include "OwnerKey.h"
#include "TableFileModes.h"

#include <QApplication>
#include <QDir>

#include <csignal>

namespace {

// Without the owner key no table opens and none may be made; data open to
// other users of the machine is worth a word before work starts.
bool installationUsable(const QString &folder)
{
    QString problem;
    dvk::ownerKey::read(folder, problem);
    if (!problem.isEmpty()) {
        dvk::messages().show(dvk::StandardMessage{dvk::StdMsg::OpenError, dvk::ownerKey::settingFile(folder), problem, {}, {}});
        return false;
    }
    const QStringList open = dvk::tableFileModes::tooOpen(folder);
    if (!open.isEmpty())
        dvk::messages().ask(dvk::OwnMessage{
            QStringLiteral("Otros usuarios de este equipo pueden leer o modificar los datos del registro:|%1||"
                           "Cierre los permisos (chmod 700 para carpetas, 600 para archivos).")
                .arg(open.mid(0, 5).join(QLatin1Char('|')) + (open.size() > 5 ? QStringLiteral("|...") : QString())),
            QStringLiteral("Permisos de la carpeta de trabajo")});
    return true;
}

// A restore a crash cut short is finished or undone before anything reads
// the tables, with the folder to this process alone; false when it could
// not be and no table may open.
bool interruptedRestoreSettled(const QString &folder, dvk::WorkingFolderLock &lock)
{
    if (!dvk::RestoreJournal::pending(folder))
        return true;
    const QString caption = QStringLiteral("Recuperar Respaldo");
    if (!lock.takeAlone()) {
        dvk::messages().ask(dvk::OwnMessage{QStringLiteral("Hay una recuperación de respaldo interrumpida en esta carpeta "
                                                           "y otra copia del programa está abierta.|Cierre la otra copia y "
                                                           "vuelva a abrir el programa."),
                                            caption, dvk::OwnMessage::Icon::Exclamation, QString(), 1});
        return false;
    }
    const dvk::Settlement s = dvk::settleInterruptedRestore(folder);
    lock.release();
    const bool settled = s.kind != dvk::Settlement::Kind::Failed;
    dvk::messages().ask(dvk::OwnMessage{s.text, caption,
                                        settled ? dvk::OwnMessage::Icon::Information : dvk::OwnMessage::Icon::Exclamation,
                                        QString(), 1});
    return settled;
}

} // namespace

int main(int argc, char **argv)
{
    // A write past the file-size limit fails and is reported, never ends the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    // Qt has just set the C library's locale from the desktop's: numbers keep their point.
    dvk::keepNumbersInC();
    dvk::programIdentity::apply(app);
    dvk::installTranslations(app);
    dvk::installWindowBehaviour(app);

    const QDir folder = QDir::current();
    // Everything the program writes takes the working folder's modes.
    dvk::fileModes::setInstallation(folder.absolutePath());
    dvk::PlacementStore &placements = dvk::WindowPlacement::store();
    dvk::ProgramState state;
    // Held until the process ends: a restore from another copy waits for no one.
    dvk::WorkingFolderLock folderLock(folder.path());
    if (!folderLock.share()) {
        dvk::messages().ask(dvk::OwnMessage{QStringLiteral("Otra copia del programa está recuperando un respaldo en esta "
                                                           "carpeta.|Espere a que termine y vuelva a abrir el programa."),
                                            QStringLiteral("Dorvika Sellado")});
        return 0;
    }
    // Before the one-shot programs, control and the day's backup read a table.
    if (!interruptedRestoreSettled(folder.absolutePath(), folderLock))
        return 0;
    if (!installationUsable(folder.absolutePath()))
        return 0;
    std::optional<dvk::StandardMessage> serverProblem;
    const QString server = dvk::serverStartup::check(folder.absolutePath(), dvk::ownerKey::read(folder.absolutePath()), serverProblem);
    if (serverProblem) {
        dvk::messages().show(*serverProblem);
        return 0;
    }
    dvk::startup::prepare(state, folder, server);
    if (!dvk::tellOpening(dvk::runControl(state, nullptr)))
        return 0;

    // The frame keeps the settings table open for its whole life.
    dvk::Session frameSession(state);
    if (!dvk::openTables(frameSession, {dvk::TableId::Dorvika}))
        return 0;

    dvk::AppContext context(state, placements);
    context.setFrameSession(&frameSession, {dvk::TableId::Dorvika});
    dvk::ProcedureRegistry procedures;
    dvk::registerProcedures(procedures);
    dvk::registerBackupProcedures(procedures, folderLock);
    dvk::Main frame(context, procedures);
    dvk::WindowPlacement::attach(&frame, QStringLiteral("Main"), placements, true);
    dvk::endLikeSalirOnTermination(frame);
    frame.show();
    frame.showDayPicture();
    dvk::JournalWatch journals;
    journals.start(folder.absolutePath(), state.ownerKey());
    app.exec();

    frameSession.table(dvk::TableId::Dorvika).close();
    placements.writeSectorsMarker();
    dvk::backupProgress::dailyAtClose(state);
    return 0;
}
