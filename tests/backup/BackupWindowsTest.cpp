/*
 * Drives the backup and restore windows as a clerk would, by typing, pressing keys and clicking,
 * and compares the data of the working folder before and after. Answers to a message or to the
 * archive list are queued first and the click follows, because the dialogs open inside the click
 * and the checks run straight after it. The messages shown pile up in one script per test, so
 * later checks look at higher indexes. Restores run against a fake host that can pretend windows
 * stayed open, against the program's own host in a workspace, and between two installations with
 * different keys.
 */
#include "ActiveWindow.h"
#include "ArchiveChoice.h"
#include "BackupFixture.h"
#include "FakeRestoreHost.h"
#include "ManifestEdit.h"
#include "OfficeFixture.h"
#include "ScriptedMessages.h"
#include "TypeInto.h"

#include "AppContext.h"
#include "BackUp1.h"
#include "DailyBackup.h"
#include "Backup_Rec.h"
#include "FieldEdit.h"
#include "FrameRestoreHost.h"
#include "PlacementStore.h"
#include "RestoreHost.h"
#include "WorkingFolderLock.h"

#include <QMdiArea>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

using namespace dvk;

namespace {

// Fixture that gives the windows a filled-in program state: they are built from a session over
// `state`, so the folder, registry and version have to be set there before a window is opened.
class BackupWindows : public BackupFixture {
protected:
    void SetUp() override
    {
        // Runs first: the base fixture's set-up comes before the folder and registry data are
        // copied into `state`.
        BackupFixture::SetUp();
        state.setWorkingFolder(dir.path());
        state.setCodReg(registryCode);
        state.setNombreRegistro(QStringLiteral("Registro de prueba"));
        state.setVersionText(QStringLiteral(" 2.021-test"));
    }

    // Builds a window on a session of its own over the shared `state`, passing any further
    // arguments to its constructor after the session. The checks are EXPECT because gtest's ASSERT
    // macros return without a value and cannot be used in a function that returns one; after a
    // failed prepare the test therefore goes on with the window it got.
    template <class W, class... Args> std::unique_ptr<W> open(Args &&...args)
    {
        auto w = std::make_unique<W>(std::make_shared<Session>(state), std::forward<Args>(args)...);
        EXPECT_TRUE(w->prepare());
        EXPECT_TRUE(showActive(*w));
        // Lets pending events run once, so that focus has settled before a test asks which widget
        // has it.
        QTest::qWait(0);
        return w;
    }
};

} // namespace

TEST_F(BackupWindows, RespaldarWritesTheArchiveIntoATypedFolderAndSaysSo)
{
    auto w = open<BackUp1>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Generar Respaldo"));
    auto *entry = w->findChild<FieldEdit *>(QStringLiteral("backup"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(QApplication::focusWidget(), entry);
    // The tab order is part of what is tested: folder entry, folder button, then the backup
    // button, so the clerk can do it all from the keyboard.
    typeAndTab(entry, outside.path());   // no final separator
    EXPECT_EQ(QApplication::focusWidget(), w->findChild<QToolButton *>(QStringLiteral("selectDirectory")));
    EXPECT_EQ(QApplication::focusWidget()->toolTip(), QStringLiteral("Elegir carpeta"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QPushButton *respaldar = w->findChild<QPushButton *>(QStringLiteral("respaldar"));
    EXPECT_EQ(QApplication::focusWidget(), respaldar);

    ScriptedMessages script;
    // Queued before the click, since the click returns only once the message has been answered.
    script.expect(QStringLiteral("Generar Respaldo"), 1);
    respaldar->click();
    ASSERT_EQ(script.shown().size(), 1);
    const QString said = script.shown()[0].text;
    EXPECT_TRUE(said.startsWith(QStringLiteral("El respaldo quedó en %1/Respaldo.zip y fue verificado.").arg(outside.path())))
        << said.toStdString();
    // 42 is the sum of both receipt tables, 30 for cars and 12 for motorcycles.
    EXPECT_TRUE(said.contains(QStringLiteral("Contiene 6 archivos y 42 recibos."))) << said.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(outside.path()).filePath(QStringLiteral("Respaldo.zip"))));

    // A missing folder: told exactly, nothing written.
    typeAndTab(entry, outside.path() + QStringLiteral("/falta"));
    script.expect(QStringLiteral("Generar Respaldo"), 1);
    respaldar->click();
    // The count includes the first message, so the new one is at index 1.
    ASSERT_EQ(script.shown().size(), 2);
    EXPECT_EQ(script.shown()[1].text,
              QStringLiteral("No se generó el respaldo.\nNo existe la carpeta %1/falta").arg(outside.path()));
    w->close();
    // The window is destroyed before the state is read; `state` belongs to the fixture and
    // outlives it.
    w.reset();
    EXPECT_EQ(state.backup(), QString()) << "closing the window empties GLO:BACKUP";
}

TEST_F(BackupWindows, RecuperarPutsTheBackupBackOnlyWhenEveryOtherWindowClosed)
{
    ASSERT_TRUE(backupTo(outside.path()).outcome.isDone());
    // Data as the archive holds it, to be compared with the folder after the restore.
    const auto backedUp = contents();
    {
        // The scope ends the session and closes both tables before the changed data is read and
        // before any restore replaces the files.
        Session s(state);
        addReceipt(s, TableId::Recibos, 77);
        // A year begun after the backup: the archive has no file of it.
        Table next(tableDef(TableId::Periodos));
        // Opening a year that has no file yet creates it, which is what leaves Peri2027.DVK for
        // the restore to remove.
        ASSERT_TRUE(next.open(path(QStringLiteral("General/Peri2027.DVK")), state.ownerKey()).opened());
    }
    const auto changed = contents();
    auto owned = std::make_unique<FakeRestoreHost>(dir.path());
    // Taken before the host is moved into the window. The window owns the host from then on, so
    // this reference is good only while `w` lives.
    FakeRestoreHost &host = *owned;
    auto w = open<Backup_Rec>(std::unique_ptr<RestoreHost>(std::move(owned)));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("RECUPERAR  Respaldo"));
    auto *entry = w->findChild<FieldEdit *>(QStringLiteral("backup"));
    typeAndTab(entry, outside.path() + QLatin1Char('/'));
    QPushButton *recuperar = w->findChild<QPushButton *>(QStringLiteral("recuperar"));
    ScriptedMessages script;

    // A window that kept itself open: refused, nothing touched.
    host.stayOpen = {QStringLiteral("Actualizando Sellados")};
    script.expect(QStringLiteral("Recuperar Respaldo"), 1);
    // Picks the archive in the list that the click brings up; like the scripted answer, it must be
    // in place before the click.
    chooseArchive();
    recuperar->click();
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_TRUE(script.shown()[0].text.startsWith(
        QStringLiteral("Cierre las demás ventanas antes de recuperar el respaldo: Actualizando Sellados.")));
    EXPECT_EQ(contents(), changed);

    // Another copy of the program on the folder: refused, nothing touched.
    host.stayOpen.clear();
    {
        // Stands for the other copy by holding a shared lock of its own on the folder. The scope
        // releases it, otherwise the last attempt would be refused as well.
        WorkingFolderLock other(dir.path());
        ASSERT_TRUE(other.share());
        script.expect(QStringLiteral("Recuperar Respaldo"), 1);
        chooseArchive();
        recuperar->click();
        ASSERT_EQ(script.shown().size(), 2);
        EXPECT_TRUE(script.shown()[1].text.startsWith(QStringLiteral("Otra copia del programa está usando la carpeta de trabajo")));
        EXPECT_EQ(contents(), changed);
        // The refusal comes before the frame's tables are touched, so there is nothing to reopen.
        EXPECT_EQ(host.framesClosed, 0);
    }

    // Alone: restored, the frame's tables closed around it, the clerk told the backup's date.
    script.expect(QStringLiteral("Recuperar Respaldo"), 1);
    chooseArchive();
    recuperar->click();
    ASSERT_EQ(script.shown().size(), 3);
    const QString said = script.shown()[2].text;
    EXPECT_TRUE(said.startsWith(QStringLiteral("Se recuperó el respaldo del %1 a las ")
                                    .arg(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")))))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral(": 6 archivos, 42 recibos.\nLos datos que había quedaron guardados en %1/Respaldo-anterior-")
                                  .arg(dir.path())))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral("\nNo estaban en el respaldo y se quitaron de la carpeta de trabajo (quedan en ese "
                                             "archivo): General/Peri2027.DVK.")))
        << said.toStdString();
    // Equality covers both changes: receipt 77 is gone and so is the file of the year 2027.
    EXPECT_EQ(contents(), backedUp);
    // The counters run over all three attempts, so 1 and 1 also show that neither refused attempt
    // closed or reopened the frame.
    EXPECT_EQ(host.framesClosed, 1);
    EXPECT_EQ(host.framesReopened, 1);
    EXPECT_TRUE(w->isVisible()) << "the window stays open afterwards";
}

// The real program around a restore: the other window in the workspace is
// closed, the restore window stays, the frame's settings table is let go and
// taken up again.
TEST_F(BackupWindows, RecuperarInTheWorkspaceClosesTheOtherWindowsAndReopensTheFrameTables)
{
    ASSERT_TRUE(backupTo(outside.path()).outcome.isDone());
    const auto backedUp = contents();
    {
        Session s(state);
        addReceipt(s, TableId::Recibos, 78);
    }
    PlacementStore placements(path(QStringLiteral("DvkSell2.INI")));
    AppContext context(state, placements);
    QMdiArea workspace;
    workspace.resize(900, 700);
    context.setWorkspace(&workspace);
    Session frame(state);
    ASSERT_TRUE(frame.open(TableId::Dorvika).opened());
    // Names the tables the frame keeps open, so that the restore can close them and open them
    // again.
    context.setFrameSession(&frame, {TableId::Dorvika});
    ASSERT_TRUE(showActive(workspace));

    WorkingFolderLock lock(dir.path());
    // This is the program's own shared hold on the folder. The restore host receives this same
    // lock object, and so the restore is not refused as it is when a separate lock holds the
    // folder.
    ASSERT_TRUE(lock.share());
    ASSERT_TRUE(context.start(new BackUp1(std::make_shared<Session>(state))));
    auto *restore = new Backup_Rec(std::make_shared<Session>(state), std::make_unique<FrameRestoreHost>(context, lock));
    ASSERT_TRUE(context.start(restore));
    // Two windows at the start, so there is one for the restore to close besides itself.
    ASSERT_EQ(context.windows().size(), 2u);

    restore->findChild<FieldEdit *>(QStringLiteral("backup"))->setText(outside.path());
    ScriptedMessages script;
    script.expect(QStringLiteral("Recuperar Respaldo"), 1);
    chooseArchive();
    restore->findChild<QPushButton *>(QStringLiteral("recuperar"))->click();
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_TRUE(script.shown()[0].text.startsWith(QStringLiteral("Se recuperó el respaldo del"))) << script.shown()[0].text.toStdString();
    ASSERT_EQ(context.windows().size(), 1u);
    // Compares the pointer, not just the count: the one left must be the window that ran the
    // restore.
    EXPECT_EQ(context.windows()[0], restore);
    EXPECT_EQ(contents(), backedUp);
    EXPECT_TRUE(frame.table(TableId::Dorvika).isOpen());
    // Closes the windows while the context and the lock given to the restore host still exist; at
    // the end of the scope the lock would go before the workspace.
    context.closeAllWindows();
}

// "Recuperar" lists the archives of the chosen folder, the daily backups and
// the safety archives, newest first; the clerk picks one with the keyboard,
// Esc changes nothing, an archive that cannot be read is told and not taken.
TEST_F(BackupWindows, RecuperarListsTheArchivesAndTheClerkPicksOneWithTheKeyboard)
{
    const BackupResult onStick = backupTo(outside.path());
    ASSERT_TRUE(onStick.outcome.isDone());
    // A fixed date makes the row and the final message predictable and puts this archive behind
    // the one made today. Only the manifest changes, so the table data still matches `stickData`.
    rewriteManifest(onStick.archive, [](QJsonObject &root) { root[QStringLiteral("createdAt")] = "2026-03-01T10:00:00"; });
    const auto stickData = contents();
    Session s(state);
    addReceipt(s, TableId::Recibos, 90);
    // The session lives to the end of the test, so its table is closed by hand; no table may be
    // open here when the restore replaces the files.
    s.table(TableId::Recibos).close();
    ASSERT_TRUE(QDir().mkpath(DailyBackup::folder(dir.path())));
    ASSERT_TRUE(DailyBackup::make(source(), nullptr).outcome.isDone());
    Session s2(state);
    // Receipt 91 comes after the daily backup, so no archive holds it yet. The daily one has 30 +
    // 1 = 31 car receipts, the folder now 32.
    addReceipt(s2, TableId::Recibos, 91);
    s2.table(TableId::Recibos).close();
    const auto today = contents();
    {
        QFile broken(QDir(outside.path()).filePath(QStringLiteral("roto.zip")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("PK\x03\x04 not a whole zip");
        // Written out before the time is set, or the write at closing would move the modification
        // time back to now.
        broken.flush();
        // With no readable manifest the list shows the file's own time, and 2020 puts this row
        // last.
        broken.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime);
    }

    auto w = open<Backup_Rec>(std::make_unique<FakeRestoreHost>(dir.path()));
    typeAndTab(w->findChild<FieldEdit *>(QStringLiteral("backup")), outside.path());
    QPushButton *recuperar = w->findChild<QPushButton *>(QStringLiteral("recuperar"));
    ScriptedMessages script;

    // What the list shows, read as it is up; then Esc: nothing changes, nothing is said.
    QStringList rows;
    // Armed before the click and run while the list is up. It must end by closing the dialog, or
    // the click would not return.
    whenModal([&](QWidget *dialog) {
        auto *list = dialog->findChild<QTreeWidget *>(QStringLiteral("archives"));
        for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < 5; ++c)
                cells << list->topLevelItem(i)->text(c);
            rows << cells.join(QLatin1Char('|'));
        }
        QTest::keyClick(list, Qt::Key_Escape);
    });
    recuperar->click();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Respaldo-%1-").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))))
        << rows[0].toStdString();
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral("|7 Registro de prueba|31|12"))) << rows[0].toStdString();
    EXPECT_EQ(rows[1], QStringLiteral("Respaldo.zip|01/03/2026 10:00|7 Registro de prueba|30|12"));
    // The two bars at the end are the empty receipt counts of an archive that could not be read.
    EXPECT_EQ(rows[2], QStringLiteral("roto.zip|01/01/2020 00:00|No se puede usar: no es un archivo zip completo||"));
    EXPECT_TRUE(script.shown().isEmpty());
    EXPECT_EQ(contents(), today);

    // The archive that cannot be read: told, the list stays, then Esc.
    script.expect(QStringLiteral("Elegir el respaldo"), 1);
    // End goes to the last row, roto.zip, Return tries it, and Esc is needed because the list is
    // still up after the message.
    answerChooser({Qt::Key_End, Qt::Key_Return, Qt::Key_Escape});
    recuperar->click();
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_TRUE(script.shown()[0].text.endsWith(QStringLiteral("roto.zip no se puede recuperar: no es un archivo zip completo.")))
        << script.shown()[0].text.toStdString();
    EXPECT_EQ(contents(), today);

    // The second row, the stick's archive.
    script.expect(QStringLiteral("Recuperar Respaldo"), 1);
    // Rows count from 0, so 1 is the second.
    chooseArchive(1);
    recuperar->click();
    ASSERT_EQ(script.shown().size(), 2);
    EXPECT_TRUE(script.shown()[1].text.startsWith(QStringLiteral("Se recuperó el respaldo del 01/03/2026 a las 10:00: 6 archivos, 42 recibos.")))
        << script.shown()[1].text.toStdString();
    EXPECT_EQ(contents(), stickData);

    // The safety archive that restore left is the newest now: Enter brings the day's work back.
    script.expect(QStringLiteral("Recuperar Respaldo"), 1);
    // Emptied because the next callback appends to the same list.
    rows.clear();
    whenModal([&](QWidget *dialog) {
        auto *list = dialog->findChild<QTreeWidget *>(QStringLiteral("archives"));
        // No key has moved the selection, so this is the row the list preselects, and a plain
        // Enter takes it.
        rows << list->currentItem()->text(0);
        QTest::keyClick(list, Qt::Key_Return);
    });
    recuperar->click();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Respaldo-anterior-"))) << rows[0].toStdString();
    // Receipt 91 is back, though it was in neither earlier archive: the safety archive was made
    // from the folder as it stood just before the restore.
    EXPECT_EQ(contents(), today);
}

// The archive of installation 1 restored through "Recuperar" into
// installation 2 of the same registry: only after a question that says what
// changes; another registry's is refused without one.
TEST(RecoveryWindows, RecuperarTakesAnotherInstallationsArchiveOfThisRegistryAfterAQuestion)
{
    QTemporaryDir disk, stick;
    Office first(QDir(disk.path()).filePath(QStringLiteral("Primera")));
    first.install();
    const QString archive = first.backUp(stick.path());
    const auto archived = dataSet::of(first.folder());
    const QString older = QDir(stick.path()).filePath(QStringLiteral("Anterior/Respaldo.zip"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(older).path()));
    // The copy has a folder of its own because both archives are named Respaldo.zip.
    ASSERT_TRUE(QFile::copy(archive, older));
    // Without this entry the manifest cannot tell which installation made the archive.
    rewriteManifest(older, [](QJsonObject &root) { root.remove(QStringLiteral("ownerKey")); });

    // One attempt per case. `answer` is the button pressed on the question, 1 for yes and 2 for
    // no; `told` is null where no message follows, as after a no.
    struct Case {
        const char *name;
        QString folder;
        std::uint16_t registry;
        int answer;             // to the question; 0: none asked
        bool restored;
        const char *told;       // the last message, its start
    };
    const QString question = QStringLiteral("hecho en otra instalación");
    const std::vector<Case> cases = {
        {"the clerk says no", stick.path(), Office::carCode, 2, false, nullptr},
        {"the clerk says yes", stick.path(), Office::carCode, 1, true, "Se recuperó el respaldo del"},
        {"an archive that does not name its key, asked after the check", QFileInfo(older).path(), Office::carCode, 1, true,
         "Se recuperó el respaldo del"},
        {"another registry", stick.path(), 99, 0, false, "No se recuperó el respaldo: El respaldo es del registro 1234"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new installation for each case, Segunda1 to Segunda4, so a restore in one does not
        // change the starting data of the next.
        Office second(QDir(disk.path()).filePath(QStringLiteral("Segunda%1").arg(++n)));
        second.install(2, 1);
        // 99 differs from the archive's registry 1234 and brings on the refusal; the other cases
        // keep the code that matches.
        second.state().setCodReg(c.registry);
        const QString secondKey = ownerKey::read(second.folder());
        const auto before = dataSet::of(second.folder());

        auto w = std::make_unique<Backup_Rec>(std::make_shared<Session>(second.state()),
                                              std::make_unique<FakeRestoreHost>(second.folder()));
        ASSERT_TRUE(w->prepare());
        ASSERT_TRUE(showActive(*w));
        typeAndTab(w->findChild<FieldEdit *>(QStringLiteral("backup")), c.folder);
        ScriptedMessages script;
        // Queued in the order the messages come up: the question first, then the result.
        if (c.answer)
            script.expect(QStringLiteral("Recuperar Respaldo"), c.answer);
        if (c.told)
            script.expect(QStringLiteral("Recuperar Respaldo"), 1);
        chooseArchive();
        w->findChild<QPushButton *>(QStringLiteral("recuperar"))->click();
        // A yes gives 1 + 1 = 2 messages, a no 1 + 0 = 1, and the other registry 0 + 1 = 1, so an
        // unexpected question fails here.
        ASSERT_EQ(script.shown().size(), (c.answer ? 1 : 0) + (c.told ? 1 : 0));
        if (c.answer) {
            const QString asked = script.shown()[0].text;
            EXPECT_TRUE(asked.contains(question)) << asked.toStdString();
            EXPECT_TRUE(asked.contains(QStringLiteral("pasan a abrirse con la clave de esta instalación"))) << asked.toStdString();
        }
        if (c.told) {
            EXPECT_TRUE(script.shown().back().text.startsWith(QString::fromUtf8(c.told))) << script.shown().back().text.toStdString();
        }
        // A declined or refused restore must leave the second installation's data exactly as it
        // was.
        EXPECT_EQ(dataSet::of(second.folder()), c.restored ? archived : before);
        EXPECT_EQ(ownerKey::read(second.folder()), secondKey) << "the installation's key stays";
        second.state().setCodReg(Office::carCode);
        // The restored tables came from the first installation, whose key is another; they must
        // now open with the key of the second.
        EXPECT_TRUE(second.opensWithItsKey());
    }
}
