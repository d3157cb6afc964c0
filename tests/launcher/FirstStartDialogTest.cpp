#include "ScriptedMessages.h"

#include "FirstStartDialog.h"
#include "WindowBehaviour.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QPushButton>
#include <QSpinBox>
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
