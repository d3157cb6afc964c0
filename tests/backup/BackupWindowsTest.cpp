#include "ActiveWindow.h"
#include "BackupFixture.h"
#include "ScriptedMessages.h"
#include "TypeInto.h"

#include "AppContext.h"
#include "BackUp1.h"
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

// The program around a restore: windows that close or stay, the frame's tables.
class FakeHost : public RestoreHost {
public:
    explicit FakeHost(const QString &folder) : lock(folder) { lock.share(); }
    QStringList stayOpen;
    int framesClosed = 0, framesReopened = 0;
    WorkingFolderLock lock;

    QStringList closeOtherWindows(QWidget *) override { return stayOpen; }
    void closeFrameTables() override { ++framesClosed; }
    bool reopenFrameTables() override
    {
        ++framesReopened;
        return true;
    }
    WorkingFolderLock &folderLock() override { return lock; }
    void endProgram() override { ADD_FAILURE() << "the program was ended"; }
};

class BackupWindows : public BackupFixture {
protected:
    void SetUp() override
    {
        BackupFixture::SetUp();
        state.setWorkingFolder(dir.path());
        state.setCodReg(registryCode);
        state.setNombreRegistro(QStringLiteral("Registro de prueba"));
        state.setVersionText(QStringLiteral(" 2.021-test"));
    }

    template <class W, class... Args> std::unique_ptr<W> open(Args &&...args)
    {
        auto w = std::make_unique<W>(std::make_shared<Session>(state), std::forward<Args>(args)...);
        EXPECT_TRUE(w->prepare());
        EXPECT_TRUE(showActive(*w));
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
    typeAndTab(entry, outside.path());   // no final separator
    EXPECT_EQ(QApplication::focusWidget(), w->findChild<QToolButton *>(QStringLiteral("selectDirectory")));
    EXPECT_EQ(QApplication::focusWidget()->toolTip(), QStringLiteral("Elegir carpeta"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QPushButton *respaldar = w->findChild<QPushButton *>(QStringLiteral("respaldar"));
    EXPECT_EQ(QApplication::focusWidget(), respaldar);

    ScriptedMessages script;
    script.expect(QStringLiteral("Generar Respaldo"), 1);
    respaldar->click();
    ASSERT_EQ(script.shown().size(), 1);
    const QString said = script.shown()[0].text;
    EXPECT_TRUE(said.startsWith(QStringLiteral("El respaldo quedó en %1/Respaldo.zip y fue verificado.").arg(outside.path())))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Contiene 6 archivos y 42 recibos."))) << said.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(outside.path()).filePath(QStringLiteral("Respaldo.zip"))));

    // A missing folder: told exactly, nothing written.
    typeAndTab(entry, outside.path() + QStringLiteral("/falta"));
    script.expect(QStringLiteral("Generar Respaldo"), 1);
    respaldar->click();
    ASSERT_EQ(script.shown().size(), 2);
    EXPECT_EQ(script.shown()[1].text,
              QStringLiteral("No se generó el respaldo.\nNo existe la carpeta %1/falta").arg(outside.path()));
    w->close();
    w.reset();
    EXPECT_EQ(state.backup(), QString()) << "closing the window empties GLO:BACKUP";
}

TEST_F(BackupWindows, RecuperarPutsTheBackupBackOnlyWhenEveryOtherWindowClosed)
{
    ASSERT_TRUE(backupTo(outside.path()).outcome.isDone());
    const auto backedUp = contents();
    {
        Session s(state);
        addReceipt(s, TableId::Recibos, 77);
        // A year begun after the backup: the archive has no file of it.
        Table next(tableDef(TableId::Periodos));
        ASSERT_TRUE(next.open(path(QStringLiteral("General/Peri2027.DVK")), state.ownerKey()).opened());
    }
    const auto changed = contents();
    auto owned = std::make_unique<FakeHost>(dir.path());
    FakeHost &host = *owned;
    auto w = open<Backup_Rec>(std::unique_ptr<RestoreHost>(std::move(owned)));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("RECUPERAR  Respaldo"));
    auto *entry = w->findChild<FieldEdit *>(QStringLiteral("backup"));
    typeAndTab(entry, outside.path() + QLatin1Char('/'));
    QPushButton *recuperar = w->findChild<QPushButton *>(QStringLiteral("recuperar"));
    ScriptedMessages script;

    // A window that kept itself open: refused, nothing touched.
    host.stayOpen = {QStringLiteral("Actualizando Sellados")};
    script.expect(QStringLiteral("Recuperar Respaldo"), 1);
    recuperar->click();
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_TRUE(script.shown()[0].text.startsWith(
        QStringLiteral("Cierre las demás ventanas antes de recuperar el respaldo: Actualizando Sellados.")));
    EXPECT_EQ(contents(), changed);

    // Another copy of the program on the folder: refused, nothing touched.
    host.stayOpen.clear();
    {
        WorkingFolderLock other(dir.path());
        ASSERT_TRUE(other.share());
        script.expect(QStringLiteral("Recuperar Respaldo"), 1);
        recuperar->click();
        ASSERT_EQ(script.shown().size(), 2);
        EXPECT_TRUE(script.shown()[1].text.startsWith(QStringLiteral("Otra copia del programa está usando la carpeta de trabajo")));
        EXPECT_EQ(contents(), changed);
        EXPECT_EQ(host.framesClosed, 0);
    }

    // Alone: restored, the frame's tables closed around it, the clerk told the backup's date.
    script.expect(QStringLiteral("Recuperar Respaldo"), 1);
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
    EXPECT_EQ(contents(), backedUp);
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
    context.setFrameSession(&frame, {TableId::Dorvika});
    ASSERT_TRUE(showActive(workspace));

    WorkingFolderLock lock(dir.path());
    ASSERT_TRUE(lock.share());
    ASSERT_TRUE(context.start(new BackUp1(std::make_shared<Session>(state))));
    auto *restore = new Backup_Rec(std::make_shared<Session>(state), std::make_unique<FrameRestoreHost>(context, lock));
    ASSERT_TRUE(context.start(restore));
    ASSERT_EQ(context.windows().size(), 2u);

    restore->findChild<FieldEdit *>(QStringLiteral("backup"))->setText(outside.path());
    ScriptedMessages script;
    script.expect(QStringLiteral("Recuperar Respaldo"), 1);
    restore->findChild<QPushButton *>(QStringLiteral("recuperar"))->click();
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_TRUE(script.shown()[0].text.startsWith(QStringLiteral("Se recuperó el respaldo del"))) << script.shown()[0].text.toStdString();
    ASSERT_EQ(context.windows().size(), 1u);
    EXPECT_EQ(context.windows()[0], restore);
    EXPECT_EQ(contents(), backedUp);
    EXPECT_TRUE(frame.table(TableId::Dorvika).isOpen());
    context.closeAllWindows();
}
