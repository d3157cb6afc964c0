/*
 * Builds the window that makes a backup on demand: the shared folder entry, a button that starts
 * the work and a close button. The button runs BackupRun behind a progress window and then tells
 * the clerk how it ended.
 */
#include "BackUp1.h"

#include "BackupProgress.h"
#include "MessageService.h"
#include "ProgramState.h"

#include <QPushButton>

namespace dvk {

BackUp1::BackUp1(std::shared_ptr<Session> session, QWidget *parent)
    : BackupFolderForm(std::move(session), QStringLiteral("BackUp1"), QStringLiteral("Generar Respaldo"), parent)
{
}

void BackUp1::build()
{
    folderEntry(QStringLiteral("Elija el Destino del archivo de Respaldo"));
    actionButton(QStringLiteral("Respaldar"), QStyle::SP_DialogSaveButton, [this] { backUp(); })
        ->setObjectName(QStringLiteral("respaldar"));
    closeButton()->setText(QStringLiteral("&Cerrar"));
}

void BackUp1::backUp()
{
    // Folder and source are taken before the work starts, so the work itself reads neither the
    // form nor the program state.
    const QString destination = folder();
    const BackupSource source = backupProgress::sourceOf(state());
    BackupResult result;
    result.outcome = backupProgress::run(this, QStringLiteral("Generando Respaldo"), [&](Progress *progress) {
        result = BackupRun::make(source, destination, QString::fromLatin1(BackupRun::archiveName), progress);
        return result.outcome;
    });
    backupProgress::tell(result, QStringLiteral("Generar Respaldo"), this);
}

} // namespace dvk
