#include "BackupFixture.h"
#include "Leftovers.h"
#include "ProcessOwner.h"
#include "WorkingFolderLock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

using namespace dvk;

namespace {

// A process of this machine that has ended: its pid names no one now.
qint64 endedPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Another copy of the program at work, for as long as the object lives.
class RunningCopy {
public:
    RunningCopy() : m_pid(::fork())
    {
        if (m_pid == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    ~RunningCopy()
    {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    QString mark() const { return processOwner::markOf(m_pid); }

private:
    pid_t m_pid;
};

QString machine()
{
    return processOwner::mark().section(QLatin1Char('-'), 2, 2);
}

void touch(const QString &file, int daysOld = 0)
{
    if (!QFileInfo(file).isDir()) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    if (daysOld > 0) {
        const time_t when = QDateTime::currentDateTime().addDays(-daysOld).toSecsSinceEpoch();
        const utimbuf times{when, when};
        ::utime(QFile::encodeName(file).constData(), &times);
    }
}

// The system's temporary folder, one of the test's own for as long as it lives.
class OwnTemporaryFolder {
public:
    OwnTemporaryFolder() : m_saved(qgetenv("TMPDIR")) { qputenv("TMPDIR", QFile::encodeName(m_dir.path())); }
    ~OwnTemporaryFolder() { qputenv("TMPDIR", m_saved); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

} // namespace

// Killed runs' temporary files go; a running copy's, another machine's and
// the office's own files stay, in the destination and in the temporary folder.
TEST_F(BackupFixture, ALeftoverGoesOnlyOnceItsOwnerIsGone)
{
    const OwnTemporaryFolder temp;
    const RunningCopy other;
    ASSERT_FALSE(other.mark().isEmpty());
    const QString dead = QStringLiteral("%1-4242-%2").arg(endedPid()).arg(machine());
    const QString reused = other.mark().section(QLatin1Char('-'), 0, 0) + QStringLiteral("-1-") + machine();
    const QString elsewhere = QStringLiteral("%1-4242-%2").arg(endedPid()).arg(machine() == QLatin1String("00000000") ? "11111111" : "00000000");
    struct Case {
        QString name;
        int daysOld;
        bool goes;
    };
    const std::vector<Case> cases{
        {QStringLiteral("Respaldo.zip.%1-1a2b.tmp").arg(dead), 0, true},
        {QStringLiteral("Respaldo.zip.%1-1a2b.tmp.Ab12Cd").arg(dead), 0, true},        // libzip's own, inside
        {QStringLiteral("1-2026-3.txt.%1-ff.tmp.anterior").arg(dead), 0, true},        // a replaced file kept for revert
        {QStringLiteral("Respaldo.zip.%1-3c4d.tmp").arg(reused), 0, true},             // its pid now another process's
        {QStringLiteral("Respaldo.zip.%1-5e6f.tmp").arg(processOwner::mark()), 0, false},
        {QStringLiteral("Respaldo.zip.%1-7a8b.tmp").arg(other.mark()), 0, false},
        {QStringLiteral("Respaldo.zip.%1-9c0d.tmp").arg(elsewhere), 0, false},         // a station sharing the folder
        {QStringLiteral("Respaldo.zip.a1b2c3.tmp"), 2, true},                          // made before owners were named
        {QStringLiteral("Respaldo.zip.a1b2c3.tmp.Xy34Zw"), 2, true},
        {QStringLiteral("Respaldo.zip.d4e5f6.tmp"), 0, false},
        {QStringLiteral("notas.tmp"), 2, false},
        {QStringLiteral("Respaldo.zip"), 2, false},
    };
    for (const Case &c : cases)
        touch(QDir(outside.path()).filePath(c.name), c.daysOld);
    const QString deadCopies = QDir(temp.path()).filePath(QStringLiteral("dorvika-%1-Qw12Er").arg(dead));
    const QString liveCopies = QDir(temp.path()).filePath(QStringLiteral("dorvika-%1-Ty34Ui").arg(other.mark()));
    // Made before owners were named: judged by their age.
    const QString oldCopies = QDir(temp.path()).filePath(QCoreApplication::applicationName() + QStringLiteral("-Op56As"));
    const QString recentCopies = QDir(temp.path()).filePath(QCoreApplication::applicationName() + QStringLiteral("-Df78Gh"));
    for (const QString &copies : {deadCopies, liveCopies, oldCopies, recentCopies}) {
        ASSERT_TRUE(QDir().mkpath(copies + QStringLiteral("/General")));
        touch(copies + QStringLiteral("/General/DORVIKA.TPS"));
    }
    touch(oldCopies, 2);

    // Before a backup into that folder: the new archive is made and the rest judged.
    const BackupResult r = BackupRun::make(source(), outside.path(), QString::fromLatin1(BackupRun::archiveName), nullptr);
    ASSERT_TRUE(r.outcome.isDone()) << r.outcome.error.toStdString();
    for (const Case &c : cases)
        EXPECT_EQ(QFile::exists(QDir(outside.path()).filePath(c.name)), !c.goes) << c.name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(deadCopies));
    EXPECT_FALSE(QFileInfo::exists(oldCopies));
    EXPECT_TRUE(QFileInfo::exists(liveCopies + QStringLiteral("/General/DORVIKA.TPS")));
    // The backup's own copies went with it.
    QStringList left = QDir(temp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    left.sort();
    QStringList expected{QFileInfo(liveCopies).fileName(), QFileInfo(recentCopies).fileName()};
    expected.sort();
    EXPECT_EQ(left, expected);
}

// At start: the outputs' folders of the working folder, a restore's unpacked
// folder once no other copy works there, and the newest five safety archives.
TEST_F(BackupFixture, AtStartTheWorkingFolderIsClearedOfWhatKilledRunsLeft)
{
    const OwnTemporaryFolder temp;
    const QString dead = QStringLiteral("%1-4242-%2").arg(endedPid()).arg(machine());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Planillas")));
    const QStringList gone{path(QStringLiteral("ATER/1-2026-3.txt.%1-ab.tmp").arg(dead)),
                           path(QStringLiteral("Planillas/Autos.xlsx.%1-cd.tmp").arg(dead)),
                           path(QStringLiteral("Respaldo-anterior-20261214-180000.zip.%1-ef.tmp").arg(dead)),
                           path(QStringLiteral("General/Peri2027.DVK.nuevo-%1-0").arg(dead))};
    const QStringList kept{path(QStringLiteral("ATER/1-2026-3.txt.%1-12.tmp").arg(processOwner::mark())),
                           path(QStringLiteral("General/Peri2027.DVK.nuevo-%1-1").arg(processOwner::mark())),
                           path(QStringLiteral("ATER/1-2026-3.txt"))};
    for (const QString &f : gone + kept)
        touch(f);
    QStringList safety;
    for (int day = 10; day <= 16; ++day) {
        safety << path(QStringLiteral("Respaldo-anterior-202612%1-120000.zip").arg(day));
        touch(safety.back());
    }
    const QString staging = path(QStringLiteral(".recuperando-Ab12Cd"));
    ASSERT_TRUE(QDir().mkpath(staging + QStringLiteral("/General")));
    touch(staging + QStringLiteral("/General/DORVIKA.TPS"));

    {
        // Another copy checking an archive there holds the folder shared: its folder stays.
        WorkingFolderLock other(dir.path());
        ASSERT_TRUE(other.share());
        leftovers::removeAt(dir.path());
        EXPECT_TRUE(QFileInfo::exists(staging + QStringLiteral("/General/DORVIKA.TPS")));
    }
    leftovers::removeAt(dir.path());
    EXPECT_FALSE(QFileInfo::exists(staging));
    for (const QString &f : gone)
        EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
    for (const QString &f : kept)
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
    for (int i = 0; i < safety.size(); ++i)
        EXPECT_EQ(QFile::exists(safety[i]), i >= safety.size() - leftovers::safetyArchivesKept) << safety[i].toStdString();
}

// Backups killed while copying, packing and reading back leave their
// temporary archive and copies; the next backup clears them all away.
TEST_F(BackupFixture, WhatAKilledBackupLeftGoesBeforeTheNextOne)
{
    const OwnTemporaryFolder temp;
    const auto leftIn = [](const QString &folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(QLatin1Char(' ')).toStdString();
    };
    for (const char *at : {"200", "500", "850"}) {
        SCOPED_TRACE(at);
        QProcess child;
        child.start(QStringLiteral(DVK_BACKUP_CHILD), {dir.path(), outside.path(), QString::fromLatin1(at)});
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
        EXPECT_FALSE(leftIn(outside.path()).empty() && leftIn(temp.path()).empty()) << "the kill left nothing to clear";
    }
    const BackupResult r = BackupRun::make(source(), outside.path(), QString::fromLatin1(BackupRun::archiveName), nullptr);
    ASSERT_TRUE(r.outcome.isDone()) << r.outcome.error.toStdString();
    EXPECT_EQ(leftIn(outside.path()), BackupRun::archiveName);
    EXPECT_EQ(leftIn(temp.path()), "");
}
