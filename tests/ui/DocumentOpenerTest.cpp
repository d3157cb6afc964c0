/*
 * Runs the document opener against small shell scripts written into a temporary folder and checks
 * whether its callback for a file that was not opened fires. The fixture saves PATH and clears the
 * test opener variable before a test and undoes both afterwards, because the environment belongs
 * to the whole process. One test names the opener program through that variable; the other leaves
 * it unset and points PATH at the folder, where the scripts stand in for xdg-mime and xdg-open.
 */
#include "DocumentOpener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace dvk;

namespace {

class DocumentOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedPath = qgetenv("PATH");
        qunsetenv(DocumentOpener::testOpenerVariable);
    }
    void TearDown() override
    {
        qputenv("PATH", savedPath);
        qunsetenv(DocumentOpener::testOpenerVariable);
    }

    QString script(const char *name, const QString &body)
    {
        QFile f(QDir(dir.path()).filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        // Closed before anything runs it: Linux refuses to execute a file that is still open for
        // writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return f.fileName();
    }

    // Whether `notOpened` ran, waiting until it did or `settled` holds.
    static bool toldNotOpened(const QString &file, const std::function<bool()> &settled = [] { return false; })
    {
        // A wait that runs out also returns false, so a caller expecting false needs its own proof
        // that the program ran. The first test gets it by reading the record afterwards.
        bool told = false;
        DocumentOpener::open(file, [&told] { told = true; });
        if (QTest::qWaitFor([&] { return told || settled(); }, 20000) && !told)
            QTest::qWait(100);   // the program's end, right after what it did
        return told;
    }

    QTemporaryDir dir;
    QByteArray savedPath;
};

} // namespace

TEST_F(DocumentOpenerTest, TestOpenerDecidesByItsExit)
{
    const QString file = QDir(dir.path()).filePath("planilla.xlsx");
    const QString record = QDir(dir.path()).filePath("asked");
    struct Case {
        const char *name;
        QString program;
        bool told;
    };
    const Case cases[] = {
        {"takes it", script("takes", QStringLiteral("printf '%s' \"$1\" > '%1'").arg(record)), false},
        {"refuses it", script("refuses", QStringLiteral("exit 3")), true},
        {"cannot start", QDir(dir.path()).filePath("missing"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qputenv(DocumentOpener::testOpenerVariable, QFile::encodeName(c.program));
        // Taken, it is done once it wrote down what it was given.
        const auto settled = [&] { return !c.told && QFile::exists(record); };
        // The record written by the first case stays on disk for the later ones. That is why
        // settled also asks for !c.told: otherwise "refuses it" would stop waiting at once.
        EXPECT_EQ(toldNotOpened(file, settled), c.told);
    }
    QFile asked(record);
    ASSERT_TRUE(asked.open(QIODevice::ReadOnly));
    EXPECT_EQ(asked.readAll(), file.toUtf8());
}

TEST_F(DocumentOpenerTest, NoProgramRegisteredForTheKindIsToldWithoutOpening)
{
    // A desktop that knows no program for workbooks: xdg-mime answers nothing.
    const QString record = QDir(dir.path()).filePath("query");
    script("xdg-mime", QStringLiteral("echo \"$@\" > '%1'").arg(record));
    script("xdg-open", QStringLiteral("touch '%1.opened'").arg(record));
    // PATH holds nothing but the temporary folder now, so the desktop's own tools cannot answer
    // instead of the scripts.
    qputenv("PATH", QFile::encodeName(dir.path()));
    EXPECT_TRUE(toldNotOpened(QDir(dir.path()).filePath("planilla.xlsx")));
    QFile query(record);
    ASSERT_TRUE(query.open(QIODevice::ReadOnly));
    EXPECT_EQ(query.readAll().trimmed(), "query default application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    EXPECT_FALSE(QFile::exists(record + ".opened"));
}
