#include "ArchiveChoice.h"
#include "ModalDriver.h"
#include "OfficeFixture.h"
#include "ScriptedMessages.h"

#include "FirstStartDialog.h"
#include "WindowBehaviour.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <SQLiteCpp/SQLiteCpp.h>

using namespace dvk;

namespace {

class FirstStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The keys as the program has them: Enter moves on, and presses a button.
        installWindowBehaviour(*qApp);
    }

    QString path(const QString &relative) const { return QDir(dir.path()).filePath(relative); }

    static QSpinBox *box(QDialog &d, const char *name) { return d.findChild<QSpinBox *>(QString::fromLatin1(name)); }

    static void key(Qt::Key k)
    {
        QTest::keyClick(QApplication::focusWidget(), k);
        QCoreApplication::processEvents();
    }

    // "mark code year" for each settings record, as stored.
    QStringList stored(const QString &folder) const
    {
        QStringList records;
        SQLite::Database db(QDir(folder).filePath("General/DORVIKA.TPS").toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement q(db, "SELECT DORVIKA, CODIGO, ANO FROM records ORDER BY DORVIKA");
        while (q.executeStep())
            records << QStringLiteral("%1 %2 %3").arg(QString::fromStdString(q.getColumn(0).getString()).trimmed())
                           .arg(q.getColumn(1).getDouble()).arg(q.getColumn(2).getDouble());
        return records;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(FirstStart, OffersTheInstallersDefaultsAndInstallsWhatTheClerkTypes)
{
    FirstStartDialog dialog(path("oficina"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    EXPECT_EQ(box(dialog, "carCode")->value(), 1);
    EXPECT_EQ(box(dialog, "motorcycleCode")->value(), 32001);
    EXPECT_EQ(box(dialog, "year")->value(), QDate::currentDate().year());
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(box(dialog, "carCode")));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "1234");
    key(Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "33000");
    key(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(box(dialog, "year")));
    EXPECT_FALSE(QFileInfo::exists(path("oficina")));
    key(Qt::Key_Return);   // the year kept: Enter in the last field installs

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    const QString year = QString::number(QDate::currentDate().year());
    EXPECT_EQ(stored(path("oficina")), (QStringList{"& 33000 " + year, "* 1234 " + year}));
}

// Typed with the keys alone: a number a box cannot hold stays as typed and is
// refused by name on "Instalar", with the focus on it and nothing made; the
// letters typed into a code never reach it, so the number shown is the one
// installed.
TEST_F(FirstStart, NumbersTheBoxesCannotHoldAreRefusedByNameAndNothingIsInstalled)
{
    FirstStartDialog dialog(path("oficina"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    auto retype = [](const QString &text) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), text);
    };
    ScriptedMessages script;
    qsizetype told = 0;
    auto refused = [&](const char *name, const QString &message) {
        SCOPED_TRACE(name);
        script.expect(dialog.windowTitle(), 1);
        key(Qt::Key_Return);
        ASSERT_EQ(script.shown().size(), ++told);
        EXPECT_EQ(script.shown().back().text, message);
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(box(dialog, name)));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(QFileInfo::exists(path("oficina")));
    };

    retype("abc");
    EXPECT_EQ(box(dialog, "carCode")->text(), "1");
    key(Qt::Key_Return);
    retype("31000");
    key(Qt::Key_Return);
    EXPECT_EQ(box(dialog, "motorcycleCode")->text(), "31000");
    retype("26");
    refused("motorcycleCode", "El código del registro de motos debe ser un número entero de 32001 a 99999.");
    EXPECT_EQ(box(dialog, "motorcycleCode")->text(), "31000");

    retype("33000");
    key(Qt::Key_Return);
    EXPECT_EQ(box(dialog, "year")->text(), "26");
    refused("year", "El año de trabajo debe tener cuatro cifras, de 1900 a 2999.");

    // A code left blank is no code.
    box(dialog, "carCode")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Delete);
    key(Qt::Key_Tab);
    box(dialog, "year")->setFocus();
    retype("2027");
    refused("carCode", "El código del registro de autos debe ser un número entero de 1 a 32000.");

    // A digit too many stays as typed instead of being swallowed.
    retype("40000");
    EXPECT_EQ(box(dialog, "carCode")->text(), "40000");
    box(dialog, "year")->setFocus();
    refused("carCode", "El código del registro de autos debe ser un número entero de 1 a 32000.");

    retype("1234");
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    key(Qt::Key_Return);   // Enter in the last field installs
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(stored(path("oficina")), (QStringList{"& 33000 2027", "* 1234 2027"}));
}

TEST_F(FirstStart, AFailedInstallationIsToldAndTheDialogStays)
{
    QFile blocker(path("archivo"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FirstStartDialog dialog(path("archivo/oficina"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    {
        ScriptedMessages script;
        script.expect(dialog.windowTitle(), 1);
        dialog.findChild<QPushButton *>("install")->click();
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_TRUE(script.shown().front().text.contains("No se pudo crear la carpeta"))
            << script.shown().front().text.toStdString();
    }
    EXPECT_TRUE(dialog.isVisible());
    dialog.findChild<QPushButton *>("cancel")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// After a lost disk: the archive on the stick, picked with the directory
// picker and the archive list, makes the working folder, its receipts,
// periods and settings those of the archive and its key the archive's
// installation's. A folder without archives, or a damaged archive, is told;
// nothing is made.
TEST_F(FirstStart, RecuperarUnRespaldoMakesTheWorkingFolderFromAnArchiveOnTheStick)
{
    QTemporaryDir lost, stick;
    Office first(QDir(lost.path()).filePath(QStringLiteral("DorvikaSellado")));
    first.install();
    const QString onStick = QDir(stick.path()).filePath(QStringLiteral("respaldos"));
    ASSERT_TRUE(QDir().mkpath(onStick));
    ASSERT_FALSE(first.backUp(onStick).isEmpty());
    const auto archived = dataSet::of(first.folder());

    FirstStartDialog dialog(path("oficina"));
    dialog.setBackupFolder(stick.path());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    auto *recover = dialog.findChild<QPushButton *>("recover");
    ASSERT_TRUE(recover);
    EXPECT_EQ(recover->text(), QStringLiteral("&Recuperar un respaldo…"));

    // The picker confirmed where it opens, the stick itself: no archive there.
    ScriptedMessages script;
    script.expect(dialog.windowTitle(), 1);
    whenModal([](QWidget *picker) { picker->findChild<QPushButton *>("ok")->click(); });
    recover->click();
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].text, QStringLiteral("No hay respaldos en %1.").arg(stick.path() + QLatin1Char('/')));
    EXPECT_TRUE(dialog.isVisible());

    // A damaged copy beside it, the newer file: refused whole, nothing made, the dialog stays.
    const QString damaged = QDir(onStick).filePath(QStringLiteral("copia.zip"));
    ASSERT_TRUE(QFile::copy(QDir(onStick).filePath(QStringLiteral("Respaldo.zip")), damaged));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(f.size() / 2);
        f.write("XXXXXXXXXXXXXXXX");
    }
    // Into "respaldos" with the keyboard, "&OK", the newest archive.
    script.expect(dialog.windowTitle(), 1).expect(dialog.windowTitle(), 1);
    whenModal([](QWidget *picker) {
        auto *folders = picker->findChild<QTreeWidget *>("folders");
        QTest::keyClick(folders, Qt::Key_Down);
        QTest::keyClick(folders, Qt::Key_Return);
        chooseArchive();
        picker->findChild<QPushButton *>("ok")->click();
    });
    recover->click();
    ASSERT_EQ(script.shown().size(), 3);
    EXPECT_TRUE(script.shown()[1].text.contains(QStringLiteral("copia.zip"))) << script.shown()[1].text.toStdString();
    EXPECT_TRUE(script.shown()[2].text.startsWith(QStringLiteral("No se recuperó el respaldo: El respaldo copia.zip está dañado")))
        << script.shown()[2].text.toStdString();
    EXPECT_TRUE(script.shown()[2].text.endsWith(QStringLiteral("No se creó la carpeta de trabajo.")));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    // The picker opens where it was left: "&OK", the next archive of the list, "&Crea".
    script.expect(dialog.windowTitle(), 1).expect(dialog.windowTitle(), 1);
    whenModal([](QWidget *picker) {
        EXPECT_TRUE(picker->findChild<QLabel *>("currentPath")->text().endsWith(QStringLiteral("/respaldos/")));
        chooseArchive(1);
        picker->findChild<QPushButton *>("ok")->click();
    });
    recover->click();
    ASSERT_EQ(script.shown().size(), 5);
    const QString asked = script.shown()[3].text;
    EXPECT_TRUE(asked.contains(QStringLiteral("del registro 1234 (REGISTRO SECCIONAL PARANÁ 1)"))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral(": 25 recibos de autos y 9 de motos."))) << asked.toStdString();
    EXPECT_TRUE(script.shown()[4].text.startsWith(QStringLiteral("Se creó la carpeta de trabajo %1 con el respaldo del ")
                                                      .arg(path("oficina"))))
        << script.shown()[4].text.toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dataSet::of(path("oficina")), archived);
    EXPECT_EQ(ownerKey::read(path("oficina")), ownerKey::read(first.folder()));
    Office restored(path("oficina"));
    restored.open();
    EXPECT_TRUE(restored.opensWithItsKey());
}
