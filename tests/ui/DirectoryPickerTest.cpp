/*
 * Checks the choice of a folder in three layers: drives read from a mount table, a FolderWalk that
 * moves through folders without a window, and the DirectoryPicker dialog worked with keys. The
 * FolderTree fixture creates real folders in a temporary place and declares its own drives over
 * them, so those results do not depend on the machine's mounts. A walk starts with open(), which
 * also rewrites the variable it receives; the later moves change only the walk's own position, and
 * the dialog stores its result in the variable when confirmed.
 */
#include "DirectoryPicker.h"
#include "KeyboardNavigation.h"
#include "ModalDriver.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace dvk;

TEST(Drives, KindsComeFromTheMountTable)
{
    // Each line gives device, mount point, type and options, as Linux lists its mounts. A blank
    // inside a path is written there as the octal escape \040, which must come back as a blank in
    // "USB KEY".
    const QByteArray table = "overlay / overlay rw 0 0\n"
                             "proc /proc proc rw 0 0\n"
                             "tmpfs /dev/shm tmpfs rw 0 0\n"
                             "tmpfs /run/user/1000 tmpfs rw 0 0\n"
                             "/dev/sda2 /home ext4 rw 0 0\n"
                             "/dev/sdb1 /media/ana/LLAVE vfat rw 0 0\n"
                             "/dev/sdc1 /run/media/ana/USB\\040KEY vfat rw 0 0\n"
                             "nas:/datos /mnt/nas nfs4 rw 0 0\n"
                             "//srv/compartido /srv/red cifs rw 0 0\n"
                             "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
                             "tmpfs /tmp tmpfs rw 0 0\n"
                             "/dev/sda2 /home ext4 rw 0 0\n";
    const std::vector<Drive> drives = drivesFromMounts(table);
    std::vector<std::pair<QString, Drive::Kind>> got;
    for (const Drive &d : drives)
        got.emplace_back(d.root, d.kind);
    using K = Drive::Kind;
    // Twelve lines give eight drives: proc, /dev/shm and /run/user/1000 are left out, and /home,
    // listed twice, counts once. The roots end in "/" and come sorted by path, not in the table's
    // order.
    const std::vector<std::pair<QString, Drive::Kind>> expected = {
        {"/", K::Fixed},          {"/home/", K::Fixed},   {"/media/ana/LLAVE/", K::Removable},
        {"/media/cdrom/", K::Cd}, {"/mnt/nas/", K::Network}, {"/run/media/ana/USB KEY/", K::Removable},
        {"/srv/red/", K::Network}, {"/tmp/", K::Ram}};
    EXPECT_EQ(got, expected);
    // "/" also contains this path, but the deeper root wins: index 2, the USB key. "/var/lib/"
    // lies under no other root and falls to index 0.
    EXPECT_EQ(driveOf(drives, QStringLiteral("/media/ana/LLAVE/x/")), 2);
    EXPECT_EQ(driveOf(drives, QStringLiteral("/var/lib/")), 0);
    // Even an empty table yields one drive, so a caller has one to start from.
    EXPECT_EQ(drivesFromMounts({}).size(), 1u);
}

class FolderTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // The temporary folder may be reached through a symbolic link; its canonical form is
        // needed because the tests compare paths as strings.
        root = QFileInfo(tmp.path()).canonicalFilePath() + QLatin1Char('/');
        for (const char *sub : {"datos/gamma", "datos/alfa/uno", "datos/Beta", "otro"})
            ASSERT_TRUE(QDir(root).mkpath(QString::fromLatin1(sub)));
        QFile file(root + QStringLiteral("datos/archivo.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The removable drive lies inside the fixed one and comes first. So index 0 is not the
        // fixed drive, and "otro" belongs to both roots, which tests the choice of the deeper one.
        drives = {{root + QStringLiteral("otro/"), Drive::Kind::Removable}, {root, Drive::Kind::Fixed}};
    }

    QTemporaryDir tmp;
    QString root;
    std::vector<Drive> drives;
};

TEST_F(FolderTree, OpeningNormalisesAnExistingFolderAndEmptiesAMissingOne)
{
    struct Case {
        QString variable, expectedVariable, expectedPath;
        int expectedDrive;
    };
    // An existing folder comes back with its ".." resolved and a closing "/". For a missing one
    // the variable is emptied while the walk stands on the root of the fixed drive, index 1 here.
    const std::vector<Case> cases = {
        {root + "datos", root + "datos/", root + "datos/", 1},
        {root + "datos/", root + "datos/", root + "datos/", 1},
        {root + "datos/alfa/../Beta", root + "datos/Beta/", root + "datos/Beta/", 1},
        {root + "otro", root + "otro/", root + "otro/", 0},
        {root + "no-existe", "", root, 1},
        {root + "datos/archivo.txt", "", root, 1},   // a file is not a folder
        {"", "", root, 1},                           // the first fixed drive
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variable.toStdString());
        // open() writes to its argument, so each case works on a copy.
        QString variable = c.variable;
        FolderWalk walk(drives);
        walk.open(variable);
        EXPECT_EQ(variable, c.expectedVariable);
        EXPECT_EQ(walk.currentPath(), c.expectedPath);
        EXPECT_EQ(walk.currentDrive(), c.expectedDrive);
    }
    QString empty;
    // With no fixed drive in the list, the walk starts on the removable one.
    FolderWalk noFixed({drives[0]});
    noFixed.open(empty);
    EXPECT_EQ(noFixed.currentPath(), root + "otro/");
}

TEST_F(FolderTree, FoldersInNameOrderAsOnDiskAndPreviousLevel)
{
    QString variable = root + "datos";
    FolderWalk walk(drives);
    walk.open(variable);
    // Order ignores case: by character codes "Beta" would come before "alfa".
    EXPECT_EQ(walk.folders(), (QStringList{"alfa", "Beta", "gamma"}));
    EXPECT_EQ(walk.currentRow(), root + "datos");
    // Row 0 is the current folder itself, so the folders start at row 1 and choose(1) enters
    // "alfa", the first of them.
    walk.choose(1);
    EXPECT_EQ(walk.currentPath(), root + "datos/alfa/");
    EXPECT_EQ(walk.folders(), QStringList{"uno"});
    walk.previousLevel();
    EXPECT_EQ(walk.currentPath(), root + "datos/");
    walk.previousLevel();
    EXPECT_EQ(walk.currentPath(), root);
    EXPECT_EQ(walk.currentRow(), root);   // a drive's root keeps its "/"
    walk.previousLevel();
    EXPECT_EQ(walk.currentPath(), root) << "previous level on a drive root stays";
    // "otro" has a parent on disk, but as a drive's root it is the top of its drive, so going up
    // from it stays there too.
    walk.chooseDrive(0);
    EXPECT_EQ(walk.currentPath(), root + "otro/");
    walk.previousLevel();
    EXPECT_EQ(walk.currentPath(), root + "otro/");
}

TEST_F(FolderTree, WindowWalksWithTheKeyboardAndCancelKeepsWhatTheOpeningLeft)
{
    // With the application's keys: Enter in the list chooses the row, not the next control.
    KeyboardNavigation navigation;
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm);
        QString variable = root + "datos";
        bool confirmed = false;
        // This must be set up before pick(), which returns only once the dialog has closed; the
        // steps run from a timer inside the dialog's own event loop. The captured references stay
        // valid because pick() is still running then.
        whenModal([&](QWidget *w) {
            w->activateWindow();
            QApplication::setActiveWindow(w);
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            auto *tree = w->findChild<QTreeWidget *>(QStringLiteral("folders"));
            EXPECT_EQ(w->focusWidget(), tree);
            QTest::keyClick(tree, Qt::Key_Down);   // "alfa"
            QTest::keyClick(tree, Qt::Key_Return);
            EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("currentPath"))->text(), root + "datos/alfa/");
            // Entering "alfa" puts the selection back on the first row, so one Down reaches "uno".
            // Return enters it, and Return on its first row goes up again, leaving "alfa" as the
            // current folder.
            QTest::keyClick(tree, Qt::Key_Down);   // "uno"
            QTest::keyClick(tree, Qt::Key_Return);
            QTest::keyClick(tree, Qt::Key_Return);   // the first row: up one level
            EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("currentPath"))->text(), root + "datos/alfa/");
            EXPECT_TRUE(w->isVisible()) << "Enter in the list is not \"&Aceptar\"";
            if (confirm)
                QTest::keyClick(w, Qt::Key_A, Qt::AltModifier);   // "&Aceptar"
            else
                QTest::keyClick(tree, Qt::Key_Escape);
        });
        confirmed = DirectoryPicker::pick(variable, 0, nullptr, drives);
        EXPECT_EQ(confirmed, confirm);
        // Confirming stores the folder reached. Cancelling leaves "datos/" and not the "datos"
        // passed in, because opening had already added the "/".
        EXPECT_EQ(variable, confirm ? root + "datos/alfa/" : root + "datos/");
    }
}

// The dialog is only constructed, never run, and its controls are found by object name; renaming
// one of them breaks these lookups.
TEST_F(FolderTree, ItsTextsAreSpanish)
{
    QString variable = root;
    DirectoryPicker picker(variable, drives);
    EXPECT_EQ(picker.windowTitle().toStdString(), "Elegir carpeta");
    const std::vector<std::pair<const char *, const char *>> tips = {{"previousLevel", "Nivel anterior"},
                                                                      {"drives", "Elegir unidad"}};
    for (const auto &[name, tip] : tips)
        EXPECT_EQ(picker.findChild<QWidget *>(QString::fromLatin1(name))->toolTip().toStdString(), tip) << name;
    // The "&" makes Alt+A press this button, the key the keyboard test confirms with.
    EXPECT_EQ(picker.findChild<QPushButton *>(QStringLiteral("ok"))->text().toStdString(), "&Aceptar");
    EXPECT_EQ(picker.findChild<QPushButton *>(QStringLiteral("cancel"))->text().toStdString(), "Cancelar");
}
