// Stations on one PostgreSQL server: the server stopped and started again
// while a station saves, a station killed holding its table, stations
// saving at once. Each station is a child process saving as the receipt
// form does.
#include "FaultRuns.h"
#include "StoreFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <random>
#include <set>

using namespace dvk;

namespace {

const QString child = QStringLiteral(DVK_FAULT_CHILD);

void expectNothingLost(const faults::Figures &f)
{
    EXPECT_EQ(f.error.toStdString(), "");
    EXPECT_GT(f.acknowledged, 0);
    EXPECT_EQ(f.lost, 0);
    EXPECT_EQ(f.duplicates, 0);
    EXPECT_EQ(f.incomplete, 0);
    EXPECT_EQ(f.integrityFailures, 0);
    EXPECT_EQ(f.unjournaled, 0);
    EXPECT_EQ(f.journalBreaks, 0);
}

// What a station printed so far, line by line: acknowledged numbers and failed saves.
struct StationOutput {
    QStringList acknowledged;
    QStringList failures;   // "MESSAGE_ID TEXT"
    QByteArray pending;

    void read(QProcess &station)
    {
        pending += station.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line.startsWith("! "))
                failures << QString::fromUtf8(line.mid(2));
            else if (!line.isEmpty())
                acknowledged << QString::fromLatin1(line.split(' ').front());
        }
    }

    // Reads until `done` holds; false when the station ended or a minute passed first.
    bool waitFor(QProcess &station, const std::function<bool()> &done)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (station.state() != QProcess::Running || waited.elapsed() > 60000)
                return false;
            station.waitForReadyRead(200);
            read(station);
        }
        return true;
    }
};

} // namespace

// The shared test server, one fresh database per test.
class ServerStations : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        location = pgtest::freshDatabase() + QStringLiteral("#AUTOS/SELLADOS/REC2026.DVK");
    }
    void TearDown() override { Table::setLockWait(10000); }

    QString location;
};

// Stations numbering and saving into one table at once: none takes a number
// another took, none loses an acknowledged receipt.
TEST_F(ServerStations, StationsSavingAtOnceNeverTakeTheSameNumber)
{
    const faults::Figures f = faults::concurrentWriters(child, location, state.ownerKey(), 4, 3000);
    expectNothingLost(f);
}

// kill -9 at random moments of a saving station: the server rolls back its
// open transaction, nothing acknowledged is lost, nothing is half stored.
TEST_F(ServerStations, AStationKilledWhileSavingLeavesNothingHalfStored)
{
    const std::uint32_t seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const faults::Figures f = faults::killWhileSaving(child, location, state.ownerKey(), 10, 400, seed);
    EXPECT_EQ(f.kills, 10);
    expectNothingLost(f);
}

// A station killed inside its transaction, holding the table's write lock:
// the server ends its session and drops the lock, so another station's
// write goes on within the lock wait, and takes the number the dead one had reserved.
TEST_F(ServerStations, AStationKilledHoldingTheTableLeavesNoLockBehind)
{
    state.setFileName(TableId::Recibos, location);
    {
        Session s(state);
        Table &t = opened(s, TableId::Recibos);
        t.clearBuffer();
        ASSERT_TRUE(t.addAutoNumbered().isDone());
    }
    QProcess holder;
    holder.start(child, {QStringLiteral("hold"), location, state.ownerKey()});
    ASSERT_TRUE(holder.waitForStarted(30000));
    StationOutput out;
    ASSERT_TRUE(out.waitFor(holder, [&] { return !out.acknowledged.isEmpty(); }))
        << holder.readAllStandardError().toStdString();
    EXPECT_EQ(out.acknowledged, QStringList({"2"}));

    Session s(state);
    Table &t = opened(s, TableId::Recibos);
    // While it lives, its lock holds the other stations' writes out.
    Table::setLockWait(300);
    t.clearBuffer();
    const Result held = t.addAutoNumbered();
    ASSERT_TRUE(held.isFailed());
    EXPECT_TRUE(held.error().errorText.contains(QStringLiteral("en uso"))) << held.error().errorText.toStdString();

    ::kill(pid_t(holder.processId()), SIGKILL);
    ASSERT_TRUE(holder.waitForFinished(30000));
    Table::setLockWait(10000);
    t.clearBuffer();
    const Result after = t.addAutoNumbered();
    ASSERT_TRUE(after.isDone()) << after.error().errorText.toStdString();
    EXPECT_EQ(t.buffer().integer("NRORECIBO"), 2);
    EXPECT_EQ(t.count(), 2);
}

// A throw-away server of the test's own, since it is stopped and started
// again under the other tests' feet otherwise.
class ServerStopped : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        ASSERT_TRUE(stateDir.isValid());
        ASSERT_TRUE(cluster(QStringLiteral("start")));
        QFile port(stateDir.filePath(QStringLiteral("port")));
        ASSERT_TRUE(port.open(QIODevice::ReadOnly));
        location = QStringLiteral("postgresql://dvk@127.0.0.1:%1/postgres#AUTOS/SELLADOS/REC2026.DVK")
                       .arg(QString::fromLatin1(port.readAll().trimmed()));
    }
    void TearDown() override { cluster(QStringLiteral("stop")); }

    bool cluster(const QString &mode)
    {
        QProcess script;
        script.start(QStringLiteral("bash"), {QStringLiteral(DVK_PG_CLUSTER), mode, stateDir.path()});
        const bool ended = script.waitForFinished(90000);
        EXPECT_TRUE(ended && script.exitCode() == 0) << mode.toStdString() << ": " << script.readAllStandardError().toStdString();
        return ended && script.exitCode() == 0;
    }

    QTemporaryDir stateDir;
    QString location;
};

// The server stopped at once (a power cut of the server's machine) while a
// station saves, then started again: the saves meanwhile fail with the
// standard message naming the server, no acknowledged receipt is lost, and
// the station's next save connects again by itself.
TEST_F(ServerStopped, SavesFailWhileItIsDownAndTheNextOneReconnects)
{
    QProcess station;
    station.start(child, {QStringLiteral("keepsaving"), location, state.ownerKey(), QStringLiteral("100000")});
    ASSERT_TRUE(station.waitForStarted(30000));
    StationOutput out;
    std::mt19937 random(QRandomGenerator::global()->generate());
    for (int stop = 0; stop < 3; ++stop) {
        SCOPED_TRACE(stop);
        const qsizetype before = out.acknowledged.size();
        // A few saves, then the cut at a moment of the next one.
        ASSERT_TRUE(out.waitFor(station, [&] { return out.acknowledged.size() >= before + 20; }))
            << station.readAllStandardError().toStdString();
        QThread::usleep(std::uniform_int_distribution<int>(0, 3000)(random));
        ASSERT_TRUE(cluster(QStringLiteral("halt")));
        const qsizetype failed = out.failures.size();
        ASSERT_TRUE(out.waitFor(station, [&] { return out.failures.size() > failed; }));
        ASSERT_TRUE(cluster(QStringLiteral("resume")));
        const qsizetype acknowledgedThen = out.acknowledged.size();
        ASSERT_TRUE(out.waitFor(station, [&] { return out.acknowledged.size() > acknowledgedThen + 5; }))
            << "no save after the server came back";
    }
    ::kill(pid_t(station.processId()), SIGKILL);
    station.waitForFinished(30000);
    out.read(station);


    // Every failure is a standard message of a save, saying why.
    const std::set<int> saveMessages{int(StdMsg::AddError), int(StdMsg::UpdateError), int(StdMsg::AutoNumberFailed),
                                     int(StdMsg::TransactionCancelled), int(StdMsg::RecordLocked)};
    for (const QString &failure : out.failures) {
        SCOPED_TRACE(failure.toStdString());
        EXPECT_TRUE(saveMessages.count(failure.section(QLatin1Char(' '), 0, 0).toInt()));
        EXPECT_TRUE(failure.contains(QStringLiteral("servidor")));
    }
    faults::Figures f;
    faults::check(location, state.ownerKey(), out.acknowledged, f);
    f.acknowledged = int(out.acknowledged.size());
    expectNothingLost(f);
}
