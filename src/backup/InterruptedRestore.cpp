/*
 * Settles at start a restore that was cut short, from the journal kept in the working folder. The
 * journal is run to its end in one direction, then discarded, and only then is the staging folder
 * deleted. A failure before that deletion returns with the folder still there, and the result
 * carries the text that tells the clerk which data they now have.
 */
#include "InterruptedRestore.h"

#include "OutputFile.h"

#include <QDir>

namespace dvk {

namespace {

QString day(const QDateTime &t) { return t.toString(QStringLiteral("dd/MM/yyyy")); }
QString hour(const QDateTime &t) { return t.toString(QStringLiteral("HH:mm")); }

Settlement failed(const RestoreJournal &j, const QString &why)
{
    // The four-argument arg() fills the places in one pass, so a percent sign in the reason or the
    // path is not taken for a placeholder.
    return {Settlement::Kind::Failed,
            QStringLiteral("No se pudo terminar ni deshacer la recuperación interrumpida del %1 a las %2: %3.|"
                           "Los datos que había antes de ella están en %4.|El programa no abrirá los datos "
                           "hasta que se pueda terminar.")
                .arg(day(j.startedAt), hour(j.startedAt), why, QDir::toNativeSeparators(j.safetyArchive))};
}

} // namespace

Settlement settleInterruptedRestore(const QString &workingFolder, const RestoreJournal::BeforeStep &beforeStep)
{
    QString unreadable;
    const std::optional<RestoreJournal> j = RestoreJournal::read(workingFolder, unreadable);
    if (!j) {
        // No journal and no reason means there was nothing to settle; a reason without a journal
        // means one is there but could not be read, so the message can give no dates.
        if (unreadable.isEmpty())
            return {};
        return {Settlement::Kind::Failed,
                QStringLiteral("No se pudo terminar ni deshacer una recuperación interrumpida: %1.|El programa no "
                               "abrirá los datos hasta que se pueda terminar.")
                    .arg(unreadable)};
    }
    // Forward only when nothing of the archive is missing; otherwise back to the files as they were.
    const bool forward = j->allPutIn(workingFolder);
    int error = 0;
    const bool moved = forward ? j->forward(workingFolder, {}, beforeStep, error) : j->backward(workingFolder, beforeStep, error);
    if (!moved)
        return failed(*j, OutputFile::reason(error));
    if (beforeStep)
        beforeStep();
    if (!RestoreJournal::discard(workingFolder, error))
        return failed(*j, OutputFile::reason(error));
    // After the journal: a folder half removed is never read as steps undone.
    if (beforeStep)
        beforeStep();
    // The result is not looked at: with the journal gone, files left here no longer affect the
    // settlement. `j` is the copy in memory and still serves the texts below.
    QDir(QDir(workingFolder).filePath(j->staging)).removeRecursively();

    Settlement s;
    if (forward) {
        s.kind = Settlement::Kind::Completed;
        s.text = QStringLiteral("Se completó la recuperación interrumpida del %1 a las %2: los datos son los del "
                                "respaldo del %3 a las %4.")
                     .arg(day(j->startedAt), hour(j->startedAt), day(j->archiveCreatedAt), hour(j->archiveCreatedAt));
        if (!j->notInArchive.isEmpty())
            s.text += QStringLiteral("|No estaban en el respaldo y se quitaron de la carpeta de trabajo: %1 (quedan en %2).")
                          .arg(j->notInArchive.join(QStringLiteral(", ")), QDir::toNativeSeparators(j->safetyArchive));
    } else {
        s.kind = Settlement::Kind::Undone;
        s.text = QStringLiteral("Se deshizo la recuperación interrumpida del %1 a las %2: los datos son los que había "
                                "antes de ella (el respaldo del %3 a las %4 no se recuperó).")
                     .arg(day(j->startedAt), hour(j->startedAt), day(j->archiveCreatedAt), hour(j->archiveCreatedAt));
    }
    return s;
}

} // namespace dvk
