// Times the spreadsheet export of a whole year of one competence (200,000
// car receipts) next to the agency export of the same receipts (the
// motorcycle file left empty), in the same run, each on a session of its
// own as the dialogs run them; and the peak memory of each, against the
// spreadsheet of one week, to show that a year does not grow it.
//
//   bench_spreadsheet [folder]     default /tmp/dvk-bench-spreadsheet
//
// The generated receipt file is kept in the folder, so later runs skip generation.
#include "AgencyExport.h"
#include "ExportFolder.h"
#include "Progress.h"
#include "ReceiptFile.h"
#include "Session.h"
#include "SpreadsheetExport.h"
#include "Timing.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <string>
#include <unistd.h>

using namespace dvk;
using namespace bench;

namespace {

constexpr std::int64_t yearReceipts = 200000;
constexpr int reps = 5;

struct Tracker : Progress {
    void setTotal(std::int64_t) override {}
    bool advance(std::int64_t) override { return true; }
};

struct Run {
    double ms = 0;
};

template <class F> Run measured(F &&f) { return {timeMs(f)}; }

Run agencyExport(ProgramState &state)
{
    return measured([&] {
        Session session(state);
        const AgencyExport::Outcome outcome = AgencyExport::run(
            session, ExportParameters::fromState(state), [](const QString &, const AgencyExport::Pass &pass) {
                Tracker tracker;
                return pass(&tracker).isCompleted();
            });
        require(outcome.kind == AgencyExport::Outcome::Kind::Exported, "the agency export failed");
    });
}

Run spreadsheet(ProgramState &state, Date from, Date to, std::int64_t *rows = nullptr)
{
    const QString file = SpreadsheetExport::fileName(state.workingFolder(), Competence::Cars, from, to);
    return measured([&] {
        Session session(state);
        Tracker tracker;
        const SpreadsheetExport::Outcome outcome = SpreadsheetExport::Excel_exp().run(session, from, to, file, true, &tracker);
        require(outcome.kind == SpreadsheetExport::Outcome::Kind::Written,
                "the spreadsheet export failed: " + outcome.writeFailure.toStdString());
        if (rows)
            *rows = outcome.rows;
    });
}

void print(const char *label, const std::vector<Run> &runs)
{
    std::vector<double> ms;
    for (const Run &r : runs)
        ms.push_back(r.ms);
    printStats(label, ms);
}

// The peak memory of one export, alone in a fresh process of this program.
double peakOf(const char *which, const QString &base)
{
    std::string out = runCapture("/proc/" + std::to_string(::getpid()) + "/exe --peak " + which + " " + shellQuoted(base));
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return std::stod(out.substr(out.rfind('\n') + 1));
}

} // namespace

int main(int argc, char **argv)
{
    setProgramName("bench_spreadsheet");
    // --peak agency|year|week FOLDER: one export, then its peak memory.
    const bool peakRun = argc > 3 && std::string(argv[1]) == "--peak";
    const QString base = argc > (peakRun ? 3 : 1) ? QString::fromLocal8Bit(argv[peakRun ? 3 : 1])
                                                  : QStringLiteral("/tmp/dvk-bench-spreadsheet");
    require(QDir().mkpath(base), "cannot create " + base.toStdString());
    if (!peakRun) {
        std::printf("bench_spreadsheet: spreadsheet and agency export in %s\n", qPrintable(base));
        printMachine();
    }

    const ExportFolder f = prepareExportFolder(base, yearReceipts, false);
    ProgramState state;
    const Date from = Date::fromYmd(2025, 1, 1);
    const Date to = Date::fromYmd(2025, 12, 31);
    const Date weekFrom = Date::fromYmd(2025, 6, 9);
    const Date weekTo = Date::fromYmd(2025, 6, 15);
    pointState(state, f, from, to);
    if (peakRun) {
        const std::string which = argv[2];
        if (which == "agency")
            agencyExport(state);
        else if (which == "year")
            spreadsheet(state, from, to);
        else
            spreadsheet(state, weekFrom, weekTo);
        std::printf("%.1f\n", peakResidentMb());
        return 0;
    }
    warmFileCache(f.cars);

    // Once each before measuring, so that every figure finds the same caches.
    agencyExport(state);
    spreadsheet(state, from, to);
    spreadsheet(state, weekFrom, weekTo);

    std::vector<Run> agency, year, week;
    std::vector<double> ratios;
    std::int64_t yearRows = 0, weekRows = 0;
    for (int i = 0; i < reps; ++i) {
        agency.push_back(agencyExport(state));
        year.push_back(spreadsheet(state, from, to, &yearRows));
        week.push_back(spreadsheet(state, weekFrom, weekTo, &weekRows));
        ratios.push_back(year.back().ms / agency.back().ms);
    }
    const QString yearFile = SpreadsheetExport::fileName(f.root, Competence::Cars, from, to);
    std::printf("whole year 2025 of cars, 200,000 receipts: workbook of %lld rows, %.1f MB; agency file %.1f MB\n",
                static_cast<long long>(yearRows), double(QFileInfo(yearFile).size()) / 1e6,
                double(QFileInfo(state.fileName(TableId::Exportar)).size()) / 1e6);
    print("agency export (liquidation + file), the year's receipts", agency);
    print("spreadsheet, the year's receipts", year);
    std::printf("one week, 9 to 15 June 2025: workbook of %lld rows\n", static_cast<long long>(weekRows));
    print("spreadsheet, one week", week);
    std::printf("peak resident memory of the whole process, one export alone: agency export of the year %.1f MB; "
                "spreadsheet of the year %.1f MB, of one week %.1f MB\n",
                peakOf("agency", base), peakOf("year", base), peakOf("week", base));
    const Stats r = stats(ratios);
    std::printf("  spreadsheet to agency export (per run): median %.2f (min %.2f, max %.2f)  %s\n", r.median, r.min,
                r.max, r.median <= 3 ? "within 3 times" : "MORE THAN 3 TIMES");
    return 0;
}
