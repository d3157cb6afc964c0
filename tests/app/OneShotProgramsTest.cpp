/*
 * Checks how runOneShotPrograms() treats the files of a folder, using small shell scripts in a
 * temporary folder as the programs. The scripts append to a log there, so its text shows what ran
 * and in which order, and the files left show what was deleted.
 */
#include "OneShotPrograms.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dvk;

namespace {

class OneShotProgramsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef Q_OS_WIN
        // Skipping in SetUp() also keeps the test body from running.
        GTEST_SKIP() << "the stand-in programs are shell scripts";
#endif
        ASSERT_TRUE(dir.isValid());
    }

    // A stand-in for an installation program; it logs into its working folder.
    void script(const QString &name, const QByteArray &body, bool executable = true)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        f.close();
        auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (executable)
            perms |= QFileDevice::ExeOwner;
        ASSERT_TRUE(f.setPermissions(perms));
    }

    QByteArray log() const
    {
        // A missing log reads as empty, so "" means that no script wrote a line.
        QFile f(dir.filePath(QStringLiteral("log.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // True for a folder as well as a file, which the last test relies on.
    bool present(const char *name) const { return QFile::exists(dir.filePath(QString::fromLatin1(name))); }

    QTemporaryDir dir;
};

TEST_F(OneShotProgramsTest, EachRunsOnceInOrderInItsFolderAndIsDeleted)
{
    // The pause makes a caller that does not wait miss the line.
    script(QStringLiteral("actualiz2.exe"), "sleep 1\necho a >> log.txt\n");
    // If the first program were still there, the log would read a, actualiz2-still-there, b.
    script(QStringLiteral("serie_b.exe"),
           "[ -e actualiz2.exe ] && echo actualiz2-still-there >> log.txt\necho b >> log.txt\n");

    runOneShotPrograms(QDir(dir.path()));
    EXPECT_EQ(log(), "a\nb\n");
    EXPECT_FALSE(present("actualiz2.exe"));
    EXPECT_FALSE(present("serie_b.exe"));

    // With both files gone, a second run must add nothing to the log.
    runOneShotPrograms(QDir(dir.path()));
    EXPECT_EQ(log(), "a\nb\n");
}

TEST_F(OneShotProgramsTest, AFailingProgramIsDeletedAndTheNextStillRuns)
{
    script(QStringLiteral("actualiz2.exe"), "exit 3\n");
    script(QStringLiteral("serie_b.exe"), "echo b >> log.txt\n");
    runOneShotPrograms(QDir(dir.path()));
    EXPECT_EQ(log(), "b\n");
    EXPECT_FALSE(present("actualiz2.exe"));
    EXPECT_FALSE(present("serie_b.exe"));
}

TEST_F(OneShotProgramsTest, ANonExecutableFileIsDeletedWithoutRunning)
{
    // Written without the execute permission, so it cannot start, yet it must still be deleted.
    script(QStringLiteral("actualiz2.exe"), "echo a >> log.txt\n", false);
    runOneShotPrograms(QDir(dir.path()));
    EXPECT_EQ(log(), "");
    EXPECT_FALSE(present("actualiz2.exe"));
}

TEST_F(OneShotProgramsTest, OtherFilesAreLeftAlone)
{
    // This one is executable, so only its name can keep it from running.
    script(QStringLiteral("actualiz3.exe"), "echo x >> log.txt\n");
    // A folder bearing a program's name must be neither run nor removed.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("serie_b.exe")));
    runOneShotPrograms(QDir(dir.path()));
    EXPECT_EQ(log(), "");
    EXPECT_TRUE(present("actualiz3.exe"));
    EXPECT_TRUE(present("serie_b.exe"));
}

} // namespace
