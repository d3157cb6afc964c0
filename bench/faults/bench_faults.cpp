// The store's fault probes at scale: kill -9 at random moments of a saving
// process (200 times by default), then three processes saving into one file
// at once (60 s by default), then restores killed before each of their steps
// and at random moments (200 by default, and 200 more among its renames,
// over 20,000 car receipts). Prints
// kills, acknowledged saves, lost, duplicates, integrity failures and the
// longest wait for a save; for the restores how each start settled them and
// the folders left mixed or with a file missing. Given a PostgreSQL server
// (an empty database), the kills and the three writers run on it too, into
// its tables (bench/stations/run.sh shows how to start a throw-away one).
//   bench_faults [kills] [seconds of three writers] [restore kills] [receipts] [postgresql://USER@HOST:PORT/DB]
#include "FaultRuns.h"
#include "NumberLocale.h"
#include "OwnerKey.h"
#include "RestoreKills.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

using namespace dvk;

namespace {

void print(const char *run, const faults::Figures &f)
{
    std::printf("%-22s kills %4d  acknowledged %7d  lost %d  duplicates %d  incomplete %d  integrity failures %d  "
                "longest wait %lld ms%s%s\n",
                run, f.kills, f.acknowledged, f.lost, f.duplicates, f.incomplete, f.integrityFailures,
                static_cast<long long>(f.longestWaitMs), f.error.isEmpty() ? "" : "  error: ", qPrintable(f.error));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Qt has just set the C library's locale from the desktop's: numbers keep their point.
    dvk::keepNumbersInC();
    const int kills = argc > 1 ? std::atoi(argv[1]) : 200;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    const QString child = QStringLiteral(DVK_FAULT_CHILD);
    const QString key = ownerKey::derive(QStringLiteral("bench"));
    QTemporaryDir dir;

    const std::uint32_t seed = QRandomGenerator::global()->generate();
    const faults::Figures killed = faults::killWhileSaving(child, QDir(dir.path()).filePath("kill.DVK"), key, kills, 400, seed);
    print("kill -9 while saving", killed);
    const faults::Figures writers = faults::concurrentWriters(child, QDir(dir.path()).filePath("writers.DVK"), key, 3, seconds * 1000);
    print("three writers", writers);
    const int restoreKills = argc > 3 ? std::atoi(argv[3]) : 200;
    const int receipts = argc > 4 ? std::atoi(argv[4]) : 20000;
    QTemporaryDir working;
    const faults::RestoreFigures restored =
        faults::killWhileRestoring(QStringLiteral(DVK_RESTORE_CHILD), working.path(), receipts, restoreKills, seed);
    std::printf("%-22s runs %4d  nothing to settle %d  undone %d  completed %d  finished %d  mixed %d  missing %d  "
                "failed settlements %d  (a restore %d ms, its renames %d us)%s%s\n",
                "kill -9 while restoring", restored.runs, restored.nothingToSettle, restored.undone, restored.completed,
                restored.finished, restored.mixed, restored.missing, restored.failedSettlements, restored.wholeMs,
                restored.renamesUs,
                restored.error.isEmpty() ? "" : "  error: ", qPrintable(restored.error));
    faults::Figures onServer;
    if (argc > 5) {
        const QString server = QString::fromLocal8Bit(argv[5]);
        const faults::Figures serverKilled =
            faults::killWhileSaving(child, server + QStringLiteral("#AUTOS/SELLADOS/REC2001.DVK"), key, kills, 400, seed);
        print("server: kill -9", serverKilled);
        const faults::Figures serverWriters =
            faults::concurrentWriters(child, server + QStringLiteral("#AUTOS/SELLADOS/REC2002.DVK"), key, 3, seconds * 1000);
        print("server: three writers", serverWriters);
        onServer += serverKilled;
        onServer += serverWriters;
    }
    std::printf("seed %u\n", seed);
    const bool sound = onServer.lost + onServer.duplicates + onServer.incomplete + onServer.integrityFailures + killed.lost + killed.duplicates + killed.incomplete + killed.integrityFailures + writers.lost
                           + writers.duplicates + writers.incomplete + writers.integrityFailures + restored.mixed
                           + restored.missing + restored.failedSettlements
                       == 0;
    return sound && killed.error.isEmpty() && writers.error.isEmpty() && restored.error.isEmpty() && onServer.error.isEmpty() ? 0 : 1;
}
