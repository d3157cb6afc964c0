// Times the agency export (both liquidation passes and both writing passes,
// in one transaction, on a session of its own): one week of about 2,000
// receipts of each competence, and a whole year over receipt files of 10,000,
// 100,000 and 200,000 receipts each (cars, and a copy for motorcycles). Of
// 1,000,000 receipts the year's taxable base no longer fits the period's
// field, and the export rightly refuses to store it.
// Each year's figure comes with two anchors measured in the same run:
//  - the sqlite3 command-line tool writing the same bytes from the same
//    files: the header's figures summed in SQL, then every line, charge and
//    copies, formatted in SQL. Its csv mode quotes any field with a blank
//    ("PARTES IGUALES"), so it runs in its plain list mode with ";" and CR LF;
//    its output is compared byte for byte with the export's file;
//  - the floor: reading the same columns of the same rows in-process through
//    SQLite's own interface, plus writing the file's bytes and its fsync.
//
//   bench_export [folder [sizes]]     default <temp>/dvk-bench-export 10000,100000,200000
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

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <unistd.h>

using namespace dvk;
using namespace bench;

namespace {

// The generated receipts spread evenly over 2025: this many put 2,000 in a week.
constexpr std::int64_t weekFileReceipts = 2000 * 365 / 7;
constexpr int weekReps = 30;
// The copies category the export folder's settings records name.
constexpr int copiesCategory = 7;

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
        require(outcome.kind == AgencyExport::Outcome::Kind::Exported,
                "the export failed (outcome " + std::to_string(int(outcome.kind)) + ")");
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

// The agency file's number forms in SQL: an amount in cents, and a real at six decimals, trailing zeros dropped.
std::string amountSql(const std::string &cents)
{
    return "(((" + cents + ") / 100) || CASE WHEN (" + cents + ") % 100 = 0 THEN '' WHEN (" + cents +
           ") % 10 = 0 THEN '.' || ((" + cents + ") % 100 / 10) ELSE '.' || printf('%02d', (" + cents + ") % 100) END)";
}

std::string realSql(const std::string &value)
{
    const std::string m = "CAST(round((" + value + ") * 1000000) AS INTEGER)";
    return "((" + m + " / 1000000) || CASE WHEN " + m + " % 1000000 = 0 THEN '' ELSE '.' || rtrim(printf('%06d', " + m +
           " % 1000000), '0') END)";
}

// As the file holds it with the decimal comma: every point a comma, cut to the width, no trailing blanks.
std::string finishedSql(const std::string &line)
{
    return "rtrim(substr(replace(" + line + ", '.', ','), 1, 120), ' ')";
}

// The script the sqlite3 tool runs on the car file with the motorcycle file attached.
std::string toolScript(const QString &motorcycles, Date from, Date to)
{
    const std::string range = " FECHACOBRO BETWEEN " + std::to_string(from.dayNumber()) + " AND " +
                              std::to_string(to.dayNumber()) + " AND TOTAL <> 0";
    const std::string copies = "(IMPORTEFOJAS <> 0 AND ID_RUBRO <> " + std::to_string(copiesCategory) + ")";
    // Day 4 is 1 January 1801, Julian day 2378861.5.
    const std::string act = "CASE WHEN FECHAACTO = 0 THEN '' ELSE strftime('%d/%m/%Y', 2378857.5 + FECHAACTO) END";
    const std::string shared = "DOMINIO || ';' || CUIT_1 || ';' || " + act + " || ';' || ";
    const std::string end = " || ';' || CONDICION || ';' || CUIT_2";
    const std::string charge = "ID_RUBRO || ';' || " + shared + amountSql("BASEIMPONIBLE") + " || ';' || " +
                               realSql("ALICUOTA") + " || ';' || " + amountSql("SELLADOCALC") + end;
    const std::string copy = "'" + std::to_string(copiesCategory) + ";' || " + shared + "'0;0;' || " +
                             amountSql("IMPORTEFOJAS") + end;
    const std::string lines = "SELECT " + finishedSql(charge) + " || CASE WHEN " + copies + " THEN char(13, 10) || " +
                              finishedSql(copy) + " ELSE '' END FROM %1.records WHERE" + range +
                              " ORDER BY FECHACOBRO, rowid;\n";
    const std::string sums = "SELECT count(*) + sum(" + copies + ") AS rows, sum(BASEIMPONIBLE + IMPORTEFOJAS) AS base, "
                             "sum(TOTAL) AS tax FROM %1.records WHERE" + range;
    const std::string header = "SELECT " + finishedSql("'30712345671;1;2025;24;' || (c.rows + m.rows) || ';' || " +
                                                       amountSql("c.base + m.base") + " || ';' || " +
                                                       amountSql("c.tax + m.tax") + " || ';;'") +
                               " FROM (" + QString::fromStdString(sums).arg("main").toStdString() + ") c, (" +
                               QString::fromStdString(sums).arg("m").toStdString() + ") m;\n";
    std::string attached = motorcycles.toStdString();
    std::string escaped;
    for (char c : attached)
        escaped += c == '\'' ? std::string("''") : std::string(1, c);
    return ".mode list\n.headers off\n.separator \";\" \"\\r\\n\"\nATTACH '" + escaped + "' AS m;\n" + header +
           QString::fromStdString(lines).arg("main").toStdString() + QString::fromStdString(lines).arg("m").toStdString();
}

// The floor, reading: the columns the export uses, of the same rows, in the same order, through SQLite's own interface.
double readFloor(const QString &file, Date from, Date to)
{
    return timeMs([&] {
        sqlite3 *db = nullptr;
        require(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) ==
                    SQLITE_OK,
                "cannot open " + file.toStdString());
        sqlite3_stmt *st = nullptr;
        const char *sql = "SELECT ID_RUBRO, DOMINIO, CUIT_1, FECHAACTO, BASEIMPONIBLE, ALICUOTA, SELLADOCALC, CONDICION, "
                          "CUIT_2, IMPORTEFOJAS, TOTAL FROM records WHERE FECHACOBRO BETWEEN ?1 AND ?2 "
                          "ORDER BY FECHACOBRO, rowid";
        require(sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK, "cannot prepare the floor's read");
        sqlite3_bind_int(st, 1, from.dayNumber());
        sqlite3_bind_int(st, 2, to.dayNumber());
        std::int64_t sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c : {0, 3, 4, 6, 9, 10})
                sum += sqlite3_column_int64(st, c);
            sum += std::int64_t(sqlite3_column_double(st, 5));
            for (int c : {1, 2, 7, 8})
                sum += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) != nullptr);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        require(sum != 0, "the floor read nothing");
    });
}

// The floor, writing: the file's bytes written in large blocks, then brought to the disk.
double writeFloor(const QByteArray &bytes, const QString &file)
{
    return timeMs([&] {
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        require(fd >= 0, "cannot create " + file.toStdString());
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.constData() + at, size_t(std::min<qsizetype>(bytes.size() - at, 1 << 20)));
            require(n > 0, "cannot write " + file.toStdString());
            at += n;
        }
        require(::fsync(fd) == 0 && ::close(fd) == 0, "cannot complete " + file.toStdString());
    });
}

QByteArray readAll(const QString &file)
{
    QFile f(file);
    require(f.open(QIODevice::ReadOnly), "cannot read " + file.toStdString());
    return f.readAll();
}

} // namespace

int main(int argc, char **argv)
{
    setProgramName("bench_export");
    const QString base =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir(QDir::tempPath()).filePath(QStringLiteral("dvk-bench-export"));
    std::vector<std::int64_t> sizes;
    for (const QString &size : (argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("10000,100000,200000"))
                                   .split(QLatin1Char(','), Qt::SkipEmptyParts))
        sizes.push_back(size.toLongLong());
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
    std::vector<std::string> summary;
    for (const std::int64_t size : sizes) {
        const ExportFolder f = prepareExportFolder(base, size);
        ProgramState state;
        const Date from = Date::fromYmd(2025, 1, 1);
        const Date to = Date::fromYmd(2025, 12, 31);
        pointState(state, f, from, to);
        warmFileCache(f.cars);
        warmFileCache(f.motorcycles);
        const QString script = f.file(QStringLiteral("ATER/sqlite3.sql"));
        const QString csv = f.file(QStringLiteral("ATER/sqlite3.csv"));
        const QString floorFile = f.file(QStringLiteral("ATER/floor.csv"));
        {
            QFile out(script);
            require(out.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the tool's script");
            out.write(QByteArray::fromStdString(toolScript(f.motorcycles, from, to)));
        }
        const std::string tool = "sqlite3 -batch " + shellQuoted(f.cars) + " < " + shellQuoted(script) + " > " + shellQuoted(csv);
        const int reps = size >= 1000000 ? 3 : 5;
        exportOnce(state);
        timeCommand(tool);
        const QByteArray exported = readAll(state.fileName(TableId::Exportar));
        require(readAll(csv) == exported, "the sqlite3 tool did not write the same bytes as the export");
        passTimes.clear();
        std::vector<double> ours, theirs, reads, writes, toTool, toFloor;
        for (int i = 0; i < reps; ++i) {
            ours.push_back(exportOnce(state));
            theirs.push_back(timeCommand(tool));
            reads.push_back(readFloor(f.cars, from, to) + readFloor(f.motorcycles, from, to));
            writes.push_back(writeFloor(exported, floorFile));
            toTool.push_back(ours.back() / theirs.back());
            toFloor.push_back(ours.back() / (reads.back() + writes.back()));
        }
        std::printf("\nwhole year 2025 over %lld + %lld receipts: %lld lines of receipts, file %.1f MB, "
                    "the same bytes as the sqlite3 tool's\n",
                    static_cast<long long>(size), static_cast<long long>(size), static_cast<long long>(taken(state)),
                    double(exported.size()) / 1e6);
        printStats("liquidation + export", ours);
        printPasses();
        printStats("sqlite3 tool writing the same bytes", theirs);
        printStats("floor: reading the same columns", reads);
        printStats("floor: writing the bytes, fsync", writes);
        const Stats t = stats(toTool), fl = stats(toFloor);
        std::printf("  ratio to the sqlite3 tool (per run): median %.2f (min %.2f, max %.2f)  %s\n", t.median, t.min,
                    t.max, t.median <= 1.5 ? "within 1.5 times" : "MORE THAN 1.5 TIMES");
        std::printf("  ratio to the floor (per run): median %.2f (min %.2f, max %.2f)  %s\n", fl.median, fl.min, fl.max,
                    fl.median <= 2.5 ? "within 2.5 times" : "MORE THAN 2.5 TIMES");
        char line[256];
        std::snprintf(line, sizeof line, "| %lld + %lld | %.0f ms | %.0f ms | %.2f | %.0f + %.0f ms | %.2f |",
                      static_cast<long long>(size), static_cast<long long>(size), stats(ours).median,
                      stats(theirs).median, t.median, stats(reads).median, stats(writes).median, fl.median);
        summary.push_back(line);
        for (const QString &file : {script, csv, floorFile})
            QFile::remove(file);
    }
    std::printf("\n| receipts (cars + motorcycles) | export | sqlite3 tool | ratio | floor (read + write) | ratio |\n"
                "|---|---|---|---|---|---|\n");
    for (const std::string &line : summary)
        std::printf("%s\n", line.c_str());
    return 0;
}
