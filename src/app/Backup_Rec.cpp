/*
 * Replaces the working data with a backup archive picked by the clerk. The button runs restore(),
 * which gathers and offers the archives, and restoreFrom() takes the picked one through the check,
 * the closing of everything else that uses the working folder, and the replacement. A single
 * ArchiveRestore object serves the check and the replacement: replace() is given no archive, so it
 * depends on check() having run on that same object. The host closes and reopens the rest of the
 * program around the replacement, and tell() reports how it ended.
 */
#include "Backup_Rec.h"

#include "ArchiveCatalog.h"
#include "ArchiveChooser.h"
#include "ArchiveRestore.h"
#include "BackupProgress.h"
#include "MessageService.h"
#include "ProgramState.h"
#include "RestoreHost.h"
#include "RestoreJournal.h"
#include "WorkingFolderLock.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>

namespace dvk {

namespace {
const QString caption = QStringLiteral("Recuperar Respaldo");
}

Backup_Rec::Backup_Rec(std::shared_ptr<Session> session, std::unique_ptr<RestoreHost> host, QWidget *parent)
    : BackupFolderForm(std::move(session), QStringLiteral("Backup_Rec"), QStringLiteral("RECUPERAR  Respaldo"), parent),
      m_host(std::move(host))
{
    setMinimumWidth(fontMetrics().averageCharWidth() * 70);
}

Backup_Rec::~Backup_Rec() = default;

void Backup_Rec::build()
{
    auto *warning = new QLabel(QStringLiteral("ATENCION !!!!"), this);
    QFont bold = warning->font();
    bold.setBold(true);
    // Four points above the label's own size: a 9 point font becomes 13.
    bold.setPointSize(bold.pointSize() + 4);
    warning->setFont(bold);
    auto *texts = new QVBoxLayout;
    texts->addWidget(warning);
    texts->addWidget(new QLabel(QString::fromUtf8("Esta opción es para recuperar los archivo de un respaldo anterior"), this));
    texts->addWidget(new QLabel(QString::fromUtf8("si continua, perderá los últimos cambios realizados"), this));
    folderEntry(QString::fromUtf8("Elija la ubicación del archivo de respaldo"));
    actionButton(QStringLiteral("Recuperar"), QStyle::SP_DialogApplyButton, [this] { restore(); })
        ->setObjectName(QStringLiteral("recuperar"));
    closeButton()->setText(QStringLiteral("&Cerrar"));
    // Index 0 puts the warning above whatever the layout already holds.
    if (auto *top = qobject_cast<QBoxLayout *>(layout()))
        top->insertLayout(0, texts);
}

bool Backup_Rec::prepare()
{
    // When the base form cannot prepare itself, the method ends here, before folderEdit() is used.
    if (!BackupFolderForm::prepare())
        return false;
    // Under the folder's group, above the buttons, as the window shows it.
    if (auto *top = qobject_cast<QBoxLayout *>(layout()))
        top->insertWidget(top->indexOf(folderEdit()->parentWidget()) + 1,
                          new QLabel(QStringLiteral("Verifique que el archivo sea el último respaldo realizado"), this));
    return true;
}

void Backup_Rec::paintEvent(QPaintEvent *event)
{
    BackupFolderForm::paintEvent(event);
    // The background picture: the program's logo, faint behind the texts.
    static const QPixmap logo(QStringLiteral(":/dorvika/logo.png"));
    // The pixmap is loaded at the first paint and kept for later ones; if it holds no image, the
    // form is painted without it.
    if (logo.isNull())
        return;
    // The logo fills nine tenths of the window with its proportions kept: a window of 600 by 400
    // gives a box of 540 by 360, where a square logo becomes 360 by 360. It is scaled at every
    // paint, so it follows a resize.
    const QPixmap scaled = logo.scaled(size() * 0.9, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(this);
    painter.setOpacity(0.12);
    painter.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
}

// done only selects the icon: information for a finished restore, exclamation for a refusal, a
// failure or a cancellation. The callers return void, so "return tell(...)" reports and leaves in
// one statement.
void Backup_Rec::tell(const QString &text, bool done)
{
    messages().ask(OwnMessage{text, caption, done ? OwnMessage::Icon::Information : OwnMessage::Icon::Exclamation,
                              QString(), 1},
                   this);
}

void Backup_Rec::restore()
{
    const QString from = folder();
    // An empty entry is let through, and restoreFolders() then works without a chosen folder; only
    // a folder that was named and does not exist is refused.
    if (!from.isEmpty() && !QFileInfo(from).isDir())
        return tell(QStringLiteral("No existe la carpeta %1.").arg(QDir::toNativeSeparators(from)), false);
    const QStringList folders = ArchiveCatalog::restoreFolders(from, state().workingFolder());
    std::vector<ArchiveCatalog::Entry> found = ArchiveCatalog::list(folders);
    // The search may cover several folders, so the message names all of those searched and not
    // just the one typed.
    if (found.empty())
        return tell(QStringLiteral("No hay respaldos en %1.").arg(QDir::toNativeSeparators(folders.join(QStringLiteral(", ")))),
                    false);
    // The list is moved into the chooser and must not be read afterwards. No pick means the clerk
    // gave up, which needs no message.
    const std::optional<ArchiveCatalog::Entry> picked = ArchiveChooser::choose(std::move(found), this);
    if (!picked)
        return;
    restoreFrom(picked->file, *picked->manifest);
}

bool Backup_Rec::takeFromOtherInstallation(const QString &archive, const BackupManifest &m)
{
    // The three values go in through one arg() call, which fills all the markers in a single pass,
    // so a path that itself contains "%2" stays as it is.
    const OwnMessage question{
        QStringLiteral("%1 es un respaldo del registro %2 (%3) hecho en otra instalación (otra computadora o una carpeta "
                       "instalada de nuevo).||Si lo recupera, sus datos reemplazan todos los de esta carpeta y sus "
                       "archivos pasan a abrirse con la clave de esta instalación, que no cambia.||¿Lo recupera?")
            .arg(QDir::toNativeSeparators(archive), QString::number(m.registryCode), m.registryName),
        caption, OwnMessage::Icon::Question, QStringLiteral("&Recupera|&No"), 2};
    // Only answer 1, the "&Recupera" button, counts as consent; any other result leaves the
    // archive alone.
    return messages().ask(question, this) == 1;
}

// The steps go from those that can be abandoned freely to the one that changes files. Every return
// above closeFrameTables() leaves the frame's tables open, so those paths have nothing to reopen.
void Backup_Rec::restoreFrom(const QString &archive, const BackupManifest &listed)
{
    ArchiveRestore restorer(backupProgress::sourceOf(state()), state().ownerKey());
    // Another installation's archive of this registry is taken only when the clerk says so;
    // one of another registry is refused by the check.
    const bool sameRegistry = listed.registryCode == state().codReg();
    // With the registry the same, a manifest naming a different key brings the question now, an
    // equal key needs none, and an empty key leaves adopt false until the check has looked at the
    // archive. For another registry adopt stays false and nothing is asked.
    bool adopt = sameRegistry && !listed.ownerKey.isEmpty() && listed.ownerKey != state().ownerKey();
    if (adopt && !takeFromOtherInstallation(archive, listed))
        return;
    restorer.setAdoptOtherInstallation(adopt);

    // The whole archive is read and checked before anything is touched.
    auto check = [&] {
        return backupProgress::run(this, QStringLiteral("Verificando el respaldo"),
                                   [&](Progress *progress) { return restorer.check(archive, progress); });
    };
    StepOutcome checked = check();
    // An archive whose manifest does not name its key tells only now.
    if (!checked.isDone() && !adopt && sameRegistry && restorer.fromOtherInstallation()) {
        // This is reached only if the first question was not asked, so the clerk answers at most
        // once. After a yes the check runs again, because its first result was a refusal and the
        // replacement needs a successful one.
        if (!takeFromOtherInstallation(archive, listed))
            return;
        restorer.setAdoptOtherInstallation(true);
        checked = check();
    }
    if (!checked.isDone())
        return tell(checked.isCancelled() ? QStringLiteral("Recuperación cancelada: los datos no se modificaron.")
                                          : QStringLiteral("No se recuperó el respaldo: %1.|Los datos no se modificaron.")
                                                .arg(checked.error),
                    false);

    // This form stays open, as it owns the restore in progress. The titles returned are those of
    // windows that did not close, and a single one is enough to stop.
    const QStringList open = m_host->closeOtherWindows(this);
    if (!open.isEmpty())
        return tell(QStringLiteral("Cierre las demás ventanas antes de recuperar el respaldo: %1.|Los datos no se modificaron.")
                        .arg(open.join(QStringLiteral(", "))),
                    false);
    WorkingFolderLock &lock = m_host->folderLock();
    if (!lock.takeAlone())
        return tell(QStringLiteral("Otra copia del programa está usando la carpeta de trabajo %1.|Ciérrela y vuelva a "
                                   "intentar: los datos no se modificaron.")
                        .arg(QDir::toNativeSeparators(state().workingFolder())),
                    false);

    // From here on the frame has no tables open, so every path below must reach either
    // endProgram() or reopenFrameTables().
    m_host->closeFrameTables();
    const StepOutcome replaced = backupProgress::run(this, QStringLiteral("Recuperando el respaldo"),
                                                     [&](Progress *progress) { return restorer.replace(progress); });
    // Released before the outcome is examined, so success, failure and cancellation all give the
    // lock back.
    lock.release();
    // A restore neither finished nor undone is the next start's to settle: no table opens on a mix meanwhile.
    if (!replaced.isDone() && RestoreJournal::pending(state().workingFolder())) {
        tell(QStringLiteral("No se recuperó el respaldo.|%1.|El programa se cerrará.").arg(replaced.error), false);
        m_host->endProgram();
        return;
    }
    // Whatever happened, the frame goes on with the files now in place.
    if (!m_host->reopenFrameTables())
        return;
    // A failure arrives here only when no restore is left pending in the folder, which is why the
    // program can go on after the message.
    if (!replaced.isDone())
        return tell(replaced.isCancelled() ? QStringLiteral("Recuperación cancelada: los datos no se modificaron.")
                                           : QStringLiteral("No se recuperó el respaldo.|%1").arg(replaced.error),
                    false);
    const BackupManifest &m = restorer.manifest();
    // The English locale groups thousands with commas, so 12345 receipts are shown as "12,345".
    const QLocale numbers(QLocale::English);
    QString text = QStringLiteral("Se recuperó el respaldo del %1 a las %2: %3 archivos, %4 recibos.|Los datos que había "
                                  "quedaron guardados en %5.")
                       .arg(m.createdAt.toString(QStringLiteral("dd/MM/yyyy")), m.createdAt.toString(QStringLiteral("HH:mm")))
                       .arg(m.files.size())
                       .arg(numbers.toString(qlonglong(m.receiptCount())))
                       .arg(QDir::toNativeSeparators(restorer.safetyArchive()));
    // The archive is the whole data set: a file it lacks is no longer among the working files.
    if (!restorer.notInArchive().isEmpty())
        text += QStringLiteral("|No estaban en el respaldo y se quitaron de la carpeta de trabajo (quedan en ese archivo): %1.")
                    .arg(restorer.notInArchive().join(QStringLiteral(", ")));
    // A restore that could not be written to the journal still counts as done: the reason is added
    // to the text and the message keeps its information icon.
    if (!restorer.unjournaled().isEmpty())
        text += QString::fromUtf8("|La recuperación no quedó en el historial: %1.").arg(restorer.unjournaled());
    tell(text, true);
}

} // namespace dvk
