#include "FaultRuns.h"
#include "RawFile.h"
#include "StoreFixture.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

using namespace dvk;

namespace {

const QString child = QStringLiteral(DVK_FAULT_CHILD);

void expectNothingLost(const faults::Figures &f)
{
    EXPECT_EQ(f.error, QString());
    EXPECT_GT(f.acknowledged, 0);
    EXPECT_EQ(f.lost, 0);
    EXPECT_EQ(f.duplicates, 0);
    EXPECT_EQ(f.incomplete, 0);
    EXPECT_EQ(f.integrityFailures, 0);
    EXPECT_EQ(f.unjournaled, 0);
    EXPECT_EQ(f.journalBreaks, 0);
}

} // namespace

using Reliability = StoreFixture;

// kill -9 at random moments of a process saving receipts, the file checked
// after every kill: nothing acknowledged is lost, nothing is half stored.
TEST_F(Reliability, KillNineAtTwentyRandomPointsOfASavingProcess)
{
    const std::uint32_t seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const faults::Figures f = faults::killWhileSaving(child, state.fileName(TableId::Recibos), state.ownerKey(), 20, 400, seed);
    EXPECT_EQ(f.kills, 20);
    expectNothingLost(f);
}

// Three processes numbering and saving into one file at once.
TEST_F(Reliability, ThreeConcurrentWritersNeverShareANumber)
{
    const faults::Figures f = faults::concurrentWriters(child, state.fileName(TableId::Recibos), state.ownerKey(), 3, 3000);
    expectNothingLost(f);
}

// A disk that fills up (a file-size limit, with SIGXFSZ ignored as the
// program does): the save that does not fit fails with a reason, the ones
// before it stay, the file stays whole and takes saves again once there is room.
TEST_F(Reliability, AFullDiskFailsTheSaveAndKeepsTheFileWhole)
{
    const QString file = state.fileName(TableId::Recibos);
    {
        Session s(state);
        opened(s, TableId::Recibos);
    }
    QProcess filler;
    filler.start(child, {"fill", file, state.ownerKey(), QString::number(256 * 1024)});
    ASSERT_TRUE(filler.waitForFinished(60000));
    EXPECT_EQ(filler.exitStatus(), QProcess::NormalExit) << "ended by a signal";
    EXPECT_EQ(filler.exitCode(), 0) << filler.readAllStandardError().toStdString();
    QStringList acknowledged;
    for (const QByteArray &line : filler.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            acknowledged << QString::fromLatin1(line.split(' ').front());
    ASSERT_FALSE(acknowledged.isEmpty());
    faults::Figures f;
    faults::check(file, state.ownerKey(), acknowledged, f);
    EXPECT_EQ(f.lost, 0);
    EXPECT_EQ(f.incomplete, 0);
    EXPECT_EQ(f.integrityFailures, 0);
    Session s(state);
    EXPECT_TRUE(opened(s, TableId::Recibos).addAutoNumbered().isDone());
}

// The settings file the start-up reads, damaged every way the probes found:
// each is reported (and the program ends or goes on read-only) and left as
// it was; none is laid out afresh, none crashes or hangs.
TEST_F(Reliability, DamagedStartUpFilesAreReportedAndLeftAsTheyAre)
{
    const QString file = state.fileName(TableId::Dorvika);
    const QString base = path("base.TPS");
    {
        Table t(tableDef(TableId::Dorvika));
        ASSERT_TRUE(t.open(base, state.ownerKey()).opened());
        for (const char *mark : {"*", "&"}) {
            t.clearBuffer();
            t.buffer().setText("DORVIKA", mark);
            t.buffer().setReal("CODIGO", mark[0] == '*' ? 1234 : 33000);
            t.buffer().setReal("ANO", 2026);
            ASSERT_TRUE(t.add().isDone());
        }
    }
    QFile baseFile(base);
    ASSERT_TRUE(baseFile.open(QIODevice::ReadOnly));
    const QByteArray whole = baseFile.readAll();

    enum class Ends { Fatal, ReadOnly, Opens };
    struct Case {
        const char *name;
        QByteArray content;
        const char *sql;          // run on a whole copy instead, when set
        QString key;              // the key the start-up has, when not the installation's
        Ends ends;
        StdMsg message;           // the fatal one, or the first notice
        bool keptAsItWas;
    };
    const Case cases[] = {
        {"zero length", QByteArray(), nullptr, {}, Ends::Fatal, StdMsg::RebuildFailed, true},
        {"not a database", QByteArray(8192, '\x5a'), nullptr, {}, Ends::Fatal, StdMsg::RebuildFailed, true},
        {"cut in half", whole.left(whole.size() / 2), nullptr, {}, Ends::Fatal, StdMsg::RebuildFailed, true},
        {"header only", whole.left(100), nullptr, {}, Ends::Fatal, StdMsg::RebuildFailed, true},
        {"another installation's", whole, nullptr, QStringLiteral("sha256:otra:clave"), Ends::Fatal, StdMsg::OpenError, true},
        {"another table's file", {}, "DELETE FROM dvk_meta WHERE name = 'layout'; INSERT INTO dvk_meta VALUES ('layout', 'Rubros')", {},
         Ends::Fatal, StdMsg::RebuildFailed, true},
        {"a foreign database", {}, "DROP TABLE dvk_meta", {}, Ends::Fatal, StdMsg::RebuildFailed, true},
        {"a trigger added", {}, "CREATE TRIGGER t AFTER UPDATE ON records BEGIN SELECT 1; END", {}, Ends::Fatal,
         StdMsg::RebuildFailed, true},
        {"its key dropped", {}, "DROP INDEX x_Id", {}, Ends::Opens, StdMsg::InvalidKey, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &f : {file, file + "-wal", file + "-shm"})
            QFile::remove(f);
        if (c.sql) {
            ASSERT_TRUE(QFile::copy(base, file));
            RawFile raw(file);
            ASSERT_EQ(raw.exec(c.sql), SQLITE_OK);
        } else {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        QFile before(file);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray content = before.readAll();

        ProgramState startState;
        startState.setOwnerKey(c.key.isEmpty() ? state.ownerKey() : c.key);
        startState.setFileName(TableId::Dorvika, file);
        startState.setWorkingFolder(dir.path());
        const OpenOutcome outcome = control(startState);
        switch (c.ends) {
        case Ends::Fatal:
            ASSERT_TRUE(outcome.fatal.has_value());
            EXPECT_EQ(outcome.fatal->id, c.message);
            EXPECT_EQ(outcome.fatal->file, file);
            break;
        case Ends::ReadOnly:
        case Ends::Opens:
            ASSERT_TRUE(outcome.opened()) << outcome.fatal->errorText.toStdString();
            EXPECT_EQ(outcome.readOnly, c.ends == Ends::ReadOnly);
            ASSERT_FALSE(outcome.messages.empty());
            EXPECT_EQ(outcome.messages.front().id, c.message);
            EXPECT_EQ(startState.codReg(), 1234);
            break;
        }
        QFile after(file);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        if (c.keptAsItWas) {
            EXPECT_EQ(after.readAll(), content);
        }
    }
}
