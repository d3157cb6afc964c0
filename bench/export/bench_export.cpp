// Times the agency export (both liquidation passes and both writing passes,
// in one transaction, on a session of its own) for one week of about 2,000
// receipts of each competence and for a whole year of 200,000 receipts of
// each, with the sqlite3 command-line tool selecting the same rows and
// columns from the same files as the reference for the year.
//
//   bench_export [folder]     default /tmp/dvk-bench-export
//
// The generated receipt files are kept in the folder, so later runs skip generation.
#include "AgencyExport.h"
#include "ExportFolder.h"
#include "Progress.h"
#include "ReceiptFile.h"
#include "Session.h"
#include "Timing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <map>
#include <cstdio>

using namespace dvk;
using namespace bench;

namespace {

constexpr std::int64_t yearReceipts = 200000;
// The generated receipts spread evenly over 2025: this many put 2,000 in a week.
constexpr std::int64_t weekFileReceipts = 2000 * 365 / 7;
constexpr int weekReps = 30;
constexpr int yearReps = 5;

// What a progress window's tracker costs the passes.
struct Tracker : Progress {
    std::atomic<std::int64_t> total{0}, done{0};
    void setTotal(std::int64_t t) override { total.store(t, std::memory_order_relaxed); }
    bool advance(std::int64_t d) override
    {
        done.store(d, std::memory_order_relaxed);
        return true;
    }
};

// The time of each pass, by procedure name, over the runs.
std::map<QString, std::vector<double>> passTimes;

// One export as the dialog runs it, on a new session with its own connections.
double exportOnce(ProgramState &state)
{
    return timeMs([&] {
        Session session(state);
        const AgencyExport::Outcome outcome = AgencyExport::run(
            session, ExportParameters::fromState(state), [](const QString &procedure, const AgencyExport::Pass &pass) {
                Tracker tracker;
                bool completed = false;
                passTimes[procedure].push_back(timeMs([&] { completed = pass(&tracker).isCompleted(); }));
                return completed;
            });
        require(outcome.kind == AgencyExport::Outcome::Kind::Exported, "the export failed");
    });
}

void printPasses()
{
    for (const char *procedure : {"exportar_cabecera", "exportar_cabeceram", "exportar", "exportarm"})
        printStats(qPrintable(QStringLiteral("  pass %1").arg(QString::fromLatin1(procedure))), passTimes[QString::fromLatin1(procedure)]);
    passTimes.clear();
}

std::int64_t taken(ProgramState &state)
{
    Session s(state);
    require(s.open(TableId::Periodos).opened(), "cannot open the periods");
    Table &t = s.table(TableId::Periodos);
    t.buffer().setReal("ANIO", 2025);
    t.buffer().setInteger("SEMANA", 24);
    require(t.fetch("x_Anio_Semana").isDone(), "the period was not stored");
    return std::int64_t(t.buffer().real("FILAS"));
}

std::string sqliteCommand(const QString &file, Date from, Date to, const QString &out)
{
    const std::string sql =
        "SELECT ID_RUBRO, DOMINIO, CUIT_1, FECHAACTO, BASEIMPONIBLE, ALICUOTA, SELLADOCALC, CONDICION, CUIT_2, "
        "IMPORTEFOJAS, TOTAL FROM records WHERE FECHACOBRO BETWEEN " + std::to_string(from.dayNumber()) + " AND " +
        std::to_string(to.dayNumber()) + " ORDER BY FECHACOBRO, rowid";
    return "sqlite3 -csv " + shellQuoted(file) + " " + shellQuoted(QString::fromStdString(sql)) + " >> " + shellQuoted(out);
}

} // namespace

int main(int argc, char **argv)
{
    setProgramName("bench_export");
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/dvk-bench-export");
    require(QDir().mkpath(base), "cannot create " + base.toStdString());
    std::printf("bench_export: agency export in %s\n", qPrintable(base));
    printMachine();

    // ------------------------------------------------------------ one week
    {
        const ExportFolder f = prepareExportFolder(base, weekFileReceipts);
        ProgramState state;
        pointState(state, f, Date::fromYmd(2025, 6, 9), Date::fromYmd(2025, 6, 15));
        warmFileCache(f.cars);
        warmFileCache(f.motorcycles);
        exportOnce(state);
        passTimes.clear();
        std::vector<double> samples;
        for (int i = 0; i < weekReps; ++i)
            samples.push_back(exportOnce(state));
        std::printf("one week, 9 to 15 June 2025: %lld lines of receipts, file %.0f kB\n",
                    static_cast<long long>(taken(state)), double(QFileInfo(state.fileName(TableId::Exportar)).size()) / 1e3);
        printStats("liquidation + export, week of ~2,000 + ~2,000", samples, 100);
        printPasses();
    }

    // ------------------------------------------------------------ a year
    {
        const ExportFolder f = prepareExportFolder(base, yearReceipts);
        ProgramState state;
        const Date from = Date::fromYmd(2025, 1, 1);
        const Date to = Date::fromYmd(2025, 12, 31);
        pointState(state, f, from, to);
        warmFileCache(f.cars);
        warmFileCache(f.motorcycles);
        const QString csv = f.file(QStringLiteral("ATER/sqlite3.csv"));
        const std::string cars = sqliteCommand(f.cars, from, to, csv);
        const std::string motorcycles = sqliteCommand(f.motorcycles, from, to, csv);
        const auto tool = [&] {
            QFile::remove(csv);
            return timeMs([&] {
                timeCommand(cars);
                timeCommand(motorcycles);
            });
        };
        exportOnce(state);
        tool();
        passTimes.clear();
        std::vector<double> ours, theirs, ratios;
        for (int i = 0; i < yearReps; ++i) {
            ours.push_back(exportOnce(state));
            theirs.push_back(tool());
            ratios.push_back(ours.back() / theirs.back());
        }
        std::printf("whole year 2025: %lld lines of receipts, file %.1f MB; sqlite3 output %.1f MB\n",
                    static_cast<long long>(taken(state)), double(QFileInfo(state.fileName(TableId::Exportar)).size()) / 1e6,
                    double(QFileInfo(csv).size()) / 1e6);
        printStats("liquidation + export, year of 200,000 + 200,000", ours);
        printPasses();
        printStats("sqlite3 -csv, the same rows and columns", theirs);
        const Stats r = stats(ratios);
        std::printf("  ratio to sqlite3 (per run): median %.2f (min %.2f, max %.2f)  %s\n", r.median, r.min, r.max,
                    r.median <= 3 ? "within 3 times" : "MORE THAN 3 TIMES");
        QFile::remove(csv);
    }
    return 0;
}
