// A restore killed at each of its steps in turn, and the start after it
// killed while it settles: the folder is always the old data set or the
// archive's, whole.
#include "BackupFixture.h"
#include "InterruptedRestore.h"
#include "RankIndex.h"
#include "RestoreJournal.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace dvk;

namespace {

struct ChildRun {
    bool killed = false;
    QString out;
};

ChildRun runChild(const QStringList &args)
{
    QProcess child;
    child.start(QStringLiteral(DVK_RESTORE_CHILD), args);
    child.waitForFinished(60000);
    return {child.exitStatus() == QProcess::CrashExit, QString::fromUtf8(child.readAllStandardOutput()).trimmed()};
}

} // namespace

class RestoreCrash : public BackupFixture {
protected:
    void SetUp() override
    {
        BackupFixture::SetUp();
        const BackupResult r = backupTo(outside.path());
        ASSERT_TRUE(r.outcome.isDone()) << r.outcome.error.toStdString();
        archive = r.archive;
        archived = contents();
        {
            Session s(state);
            addReceipt(s, TableId::Recibos, 500);
            // A year the archive has no file of, and a file lost since the backup.
            Table periods(tableDef(TableId::Periodos));
            ASSERT_TRUE(periods.open(path(QStringLiteral("General/Peri2027.DVK")), state.ownerKey()).opened());
        }
        // No connection of this process left on a file: the folder is copied as a stopped program leaves it.
        RankIndex::releaseIdleFiles();
        ASSERT_TRUE(QFile::remove(path(QStringLiteral("General/BaseCuit.DVK"))));
        ASSERT_TRUE(before.isValid() && killedState.isValid());
        ASSERT_TRUE(dataSet::copy(dir.path(), before.path()));
        // Read from a copy: reading leaves -wal and -shm files.
        ASSERT_TRUE(dataSet::copy(before.path(), killedState.path()));
        old = dataSet::of(killedState.path());
        ASSERT_NE(old, archived);
    }

    ChildRun restoreKilledAt(int step)
    {
        return runChild({QStringLiteral("restore"), dir.path(), archive, state.ownerKey(), QString::number(step)});
    }

    // After the start's settlement: all of one data set, nothing of the restore left behind.
    void expectWholeSet(const Settlement &s, bool &isArchived)
    {
        EXPECT_NE(s.kind, Settlement::Kind::Failed) << s.text.toStdString();
        EXPECT_FALSE(RestoreJournal::pending(dir.path()));
        EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("General/DORVIKA.TPS"))));
        const auto now = contents();
        isArchived = now == archived;
        EXPECT_TRUE(isArchived || now == old) << "a mix of the old data and the archive's";
        if (s.kind == Settlement::Kind::Completed) {
            EXPECT_TRUE(isArchived);
        }
        if (s.kind == Settlement::Kind::Undone) {
            EXPECT_FALSE(isArchived);
        }
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral(".recuperando-*")}, QDir::Dirs | QDir::Hidden).isEmpty()
                    || s.kind == Settlement::Kind::Nothing);
    }

    QString archive;
    std::map<QString, QStringList> archived, old;
    QTemporaryDir before, killedState;
};

TEST_F(RestoreCrash, KilledBeforeAnyStepTheNextStartHasTheOldDataOrTheArchivesWhole)
{
    int steps = 0;
    bool wentForward = false;
    for (int k = 1;; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(dataSet::copy(before.path(), dir.path()));
        const ChildRun run = restoreKilledAt(k);
        if (!run.killed) {
            ASSERT_EQ(run.out, QStringLiteral("ok"));
            steps = k - 1;
            EXPECT_EQ(contents(), archived);
            break;
        }
        const bool journal = RestoreJournal::pending(dir.path());
        const Settlement s = settleInterruptedRestore(dir.path());
        EXPECT_EQ(s.kind == Settlement::Kind::Nothing, !journal);
        bool isArchived = false;
        expectWholeSet(s, isArchived);
        // Back only until every archive file is in; forward from there on.
        if (wentForward) {
            EXPECT_TRUE(isArchived);
        }
        wentForward = wentForward || isArchived;
        if (s.kind == Settlement::Kind::Completed) {
            EXPECT_TRUE(s.text.startsWith(QStringLiteral("Se completó la recuperación interrumpida del "))) << s.text.toStdString();
        }
        if (s.kind == Settlement::Kind::Undone) {
            EXPECT_TRUE(s.text.startsWith(QStringLiteral("Se deshizo la recuperación interrumpida del "))) << s.text.toStdString();
        }
        if (s.kind == Settlement::Kind::Completed) {
            EXPECT_TRUE(s.text.contains(QStringLiteral("General/Peri2027.DVK"))) << "the file the archive lacks is named";
        }
    }
    // The journal, five files set aside and six put in, the year the archive lacks set aside, the journal's
    // removal and the unpacked folder's.
    EXPECT_EQ(steps, 15);
    EXPECT_TRUE(wentForward);
}

TEST_F(RestoreCrash, AStartKilledWhileSettlingIsSettledByTheNext)
{
    // Killed midway through the renames (settled backward) and after the last file put in (forward).
    for (int k : {6, 13}) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(dataSet::copy(before.path(), dir.path()));
        ASSERT_TRUE(restoreKilledAt(k).killed);
        ASSERT_TRUE(RestoreJournal::pending(dir.path()));
        QTemporaryDir afterKill;
        ASSERT_TRUE(dataSet::copy(dir.path(), afterKill.path()));
        std::optional<bool> settledTo;
        for (int j = 1;; ++j) {
            SCOPED_TRACE(j);
            ASSERT_TRUE(dataSet::copy(afterKill.path(), dir.path()));
            const ChildRun settling = runChild({QStringLiteral("settle"), dir.path(), QString::number(j)});
            const Settlement s = settleInterruptedRestore(dir.path());
            bool isArchived = false;
            expectWholeSet(s, isArchived);
            // Every start after the crash takes the same way.
            if (!settledTo)
                settledTo = isArchived;
            EXPECT_EQ(*settledTo, isArchived);
            if (!settling.killed) {
                EXPECT_EQ(s.kind, Settlement::Kind::Nothing);
                break;
            }
        }
        EXPECT_EQ(*settledTo, k == 13);
    }
}

// Only a restore's own journal is acted on: one that cannot be read stops the start with a word, nothing moved.
TEST_F(RestoreCrash, AJournalThatCannotBeReadIsReportedAndNothingMoves)
{
    QFile journal(path(RestoreJournal::fileName()));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write(R"({"program": "Dorvika Sellado", "staging": "../fuera", "steps": []})");
    journal.close();
    const auto files = digests();
    const Settlement s = settleInterruptedRestore(dir.path());
    EXPECT_EQ(s.kind, Settlement::Kind::Failed);
    EXPECT_TRUE(s.text.contains(QStringLiteral("no es un diario de recuperación"))) << s.text.toStdString();
    EXPECT_EQ(digests(), files);
}
