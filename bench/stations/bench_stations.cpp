// Several stations on one PostgreSQL server: processes saving car receipts
// as the receipt form does (number reserved on opening, filled as a clerk
// does, stored after every check), and one more exporting the year to the
// agency meanwhile. Afterwards: receipts saved, duplicates, acknowledged
// numbers missing, the longest wait of a form, and each export's header
// against its lines.
//
//   bench/stations/run.sh [build [seconds [stations [receipts]]]]   a throw-away server of its own around it
//   bench_stations SERVER [seconds [stations [receipts]]]           default 60 s, 5 stations, 200000 receipts of 2025 first
//
// SERVER is postgresql://USER@HOST:PORT/DB; the tables are laid out there
// afresh (tables with records are refused). Then the anchor: the same run on
// SQLite table files in a temporary working folder. The children are this program:
//   bench_stations station SERVER FOLDER SECONDS INDEX   prints "NUMBER OPEN_MS SAVE_MS" per receipt, "! TEXT" per failure
//   bench_stations exporter SERVER FOLDER SECONDS        prints "E OUTCOME MS RECEIPT_LINES HEADER_COUNT FILE_LINES" per export
#include "AgencyExport.h"
#include "FormClerk.h"
#include "NumberLocale.h"
#include "ProgramState.h"
#include "ReceiptFile.h"
#include "Session.h"
#include "Table.h"
#include "Tables.h"
#include "Timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <vector>

using namespace dvk;
using namespace bench;

namespace {

constexpr int directoryEntries = 2000;
// The stations' receipts are collected on the last day of the exported year.
const Date today = Date::fromYmd(2025, 12, 31);
constexpr std::uint16_t registry = 1234;

// `place`: a server's database, or empty for table files in the working folder itself.
void placeTables(ProgramState &state, const QString &place, const QString &folder)
{
    state.setOwnerKey(ownerKey);
    state.setWorkingFolder(folder);
    state.setCodReg(registry);
    state.setWorkingYear(2025);
    const auto at = [&](const char *file) {
        return place.isEmpty() ? QDir(folder).filePath(QLatin1String(file)) : place + QLatin1Char('#') + QLatin1String(file);
    };
    state.setFileName(TableId::Recibos, at("AUTOS/SELLADOS/REC2025.DVK"));
    state.setFileName(TableId::RecibosM, at("MOTOS/SELLADOS/REC2025.DVK"));
    state.setFileName(TableId::Rubros, at("General/Rubros.DVK"));
    state.setFileName(TableId::RubrosM, at("General/Rubros.DVK"));
    state.setFileName(TableId::BaseCuit, at("General/BaseCuit.DVK"));
    state.setFileName(TableId::Dorvika, at("General/DORVIKA.TPS"));
    state.setFileName(TableId::Periodos, at("General/Peri2025.DVK"));
}

// The directory's CUITs, the same in every process.
std::vector<std::string> directoryCuits()
{
    Generator g;
    g.rng.seed(555);
    std::vector<std::string> cuits;
    for (int i = 0; i < directoryEntries; ++i)
        cuits.push_back(g.cuit());
    return cuits;
}

Table &openedTable(Session &session, TableId id)
{
    const OpenOutcome o = session.open(id);
    require(o.opened() && !o.readOnly, "cannot open " + tableDef(id).name.toStdString()
                                           + (o.fatal ? ": " + o.fatal->errorText.toStdString() : std::string()));
    return session.table(id);
}

// The tables on the server: categories, both settings records, the
// directory, and a year of car receipts written in one transaction.
void layOut(ProgramState &state, std::int64_t receipts)
{
    Session s(state);
    for (TableId id : allTables) {
        if (id == TableId::Exportar)
            continue;
        Table &t = openedTable(s, id);
        require(t.count() == 0, "the server already holds " + tableDef(id).name.toStdString() + ": give an empty database");
    }
    {
        Table &t = s.table(TableId::Rubros);
        Table::Transaction tx(t);
        Generator g;
        for (int n = 1; n <= receiptCategories; ++n) {
            t.clearBuffer();
            fillBuffer(t.buffer(), makeCategory(g, n));
            require(t.add().isDone(), "cannot add a category");
        }
        require(tx.commit().isDone(), "cannot store the categories");
    }
    {
        Table &t = s.table(TableId::Dorvika);
        for (const auto &[mark, code, copyCents] : {std::tuple{"*", 1234.0, 15000}, std::tuple{"&", 23000.0, 20000}}) {
            t.clearBuffer();
            t.buffer().setText("DORVIKA", QString::fromLatin1(mark));
            t.buffer().setReal("CODIGO", code);
            t.buffer().setText("REGISTRO", QStringLiteral("REGISTRO DE PRUEBA"));
            t.buffer().setText("CUIT", QStringLiteral("30712345671"));
            t.buffer().setReal("REGIMEN", 1);
            t.buffer().setInteger("ID_RUBRO_COPIAS", 99);
            t.buffer().setDecimal("VALORFOJA", Decimal::fromCents(copyCents));
            t.buffer().setReal("ANO", 2025);
            require(t.add().isDone(), "cannot add a settings record");
        }
    }
    {
        Table &t = s.table(TableId::BaseCuit);
        Table::Transaction tx(t);
        int n = 0;
        for (const std::string &cuit : directoryCuits()) {
            t.clearBuffer();
            t.buffer().setText("CUIT", QString::fromStdString(cuit));
            t.buffer().setText("NOMBRE", QStringLiteral("CONTRIBUYENTE %1").arg(++n));
            require(t.add().isDone(), "cannot add a directory entry");
        }
        require(tx.commit().isDone(), "cannot store the directory");
    }
    // The year before the stations start, without journal entries, as a migrated year stands.
    TableDef plain = tableDef(TableId::Recibos);
    plain.journaled = false;
    Table t(plain);
    require(t.open(state.fileName(TableId::Recibos), ownerKey).opened(), "cannot open the receipts");
    const double ms = timeMs([&] {
        Table::Transaction tx(t);
        Generator g;
        for (std::int64_t n = 1; n <= receipts; ++n) {
            t.clearBuffer();
            const Receipt r = makeReceipt(g, n, receipts);
            fillBuffer(t.buffer(), r);
            t.buffer().setInteger("NRORECIBO", r.number);
            const Result added = t.add();
            require(added.isDone(), "cannot add receipt " + std::to_string(n) + ": " + (added.isFailed() ? added.error().errorText.toStdString() : std::string()));
        }
        require(tx.commit().isDone(), "cannot store the receipts");
    });
    std::printf("laid out: %d categories, %d directory entries, %lld receipts of 2025 (%.1f s)\n",
                receiptCategories, directoryEntries, static_cast<long long>(receipts), ms / 1000.0);
}

int station(const QString &place, const QString &folder, double seconds, int index)
{
    ProgramState state;
    placeTables(state, place, folder);
    const std::vector<std::string> known = directoryCuits();
    BenchWindow window;
    Session session(state);
    Generator g;
    g.rng.seed(7000 + index);
    const auto start = Clock::now();
    for (int i = 0; msSince(start) < seconds * 1000; ++i) {
        const Typed typed = typedReceipt(g, known, i, 200000);
        const auto opening = Clock::now();
        ReceiptRules rules(session, Competence::Cars, window);
        rules.setClock([] { return today; });
        if (const Result opened = rules.open(Request::Insert); !opened.isDone()) {
            std::printf("! %s\n", qPrintable(opened.isFailed() ? opened.error().errorText : QStringLiteral("no abrió")));
            std::fflush(stdout);
            QThread::msleep(100);
            continue;
        }
        const double openMs = msSince(opening);
        const std::int64_t number = rules.receipt().integer("NRORECIBO");
        fillAsClerk(rules, typed);
        const auto saving = Clock::now();
        const ReceiptRules::SaveOutcome outcome = rules.save();
        const double saveMs = msSince(saving);
        if (outcome.kind != ReceiptRules::SaveOutcome::Kind::Stored) {
            std::printf("! el recibo %lld no se guardó (%d)\n", static_cast<long long>(number), int(outcome.kind));
            std::fflush(stdout);
            rules.cancel();
            continue;
        }
        std::printf("%lld %.3f %.3f\n", static_cast<long long>(number), openMs, saveMs);
        std::fflush(stdout);
    }
    return 0;
}

// The year as one period, exported a third into the run and again every 10 s after the last one ended.
int exporter(const QString &place, const QString &folder, double seconds)
{
    ProgramState state;
    placeTables(state, place, folder);
    state.setAnioExp(2025);
    state.setPeriodo(53);
    state.setFechaDesde(Date::fromYmd(2025, 1, 1));
    state.setFechaHasta(Date::fromYmd(2025, 12, 31));
    state.setFechaDeposito(Date::fromYmd(2026, 1, 5));
    state.setFileName(TableId::Exportar, AgencyExport::fileName(folder, registry, 2025, 53));
    const auto start = Clock::now();
    QThread::msleep(unsigned(seconds * 1000 / 3));
    while (msSince(start) < seconds * 1000) {
        Session s(state);
        AgencyExport::Outcome outcome;
        const double ms = timeMs([&] { outcome = AgencyExport::run(s, ExportParameters::fromState(state)); });
        long long header = -1, lines = 0;
        QFile file(state.fileName(TableId::Exportar));
        if (outcome.kind == AgencyExport::Outcome::Kind::Exported && file.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> all = file.readAll().split('\n');
            for (const QByteArray &line : all)
                lines += line.trimmed().isEmpty() ? 0 : 1;
            header = all.front().split(';').value(4).toLongLong();
        } else if (outcome.message) {
            std::fprintf(stderr, "export: %s\n", qPrintable(outcome.message->errorText));
        }
        std::printf("E %d %.1f %lld %lld %lld\n", int(outcome.kind), ms, static_cast<long long>(outcome.receiptLines), header,
                    lines - 1);
        std::fflush(stdout);
        QThread::msleep(10000);
    }
    return 0;
}

struct Export {
    int kind = 0;
    double ms = 0;
    long long receiptLines = 0, header = 0, lines = 0;
};

// One run on `place` (see placeTables): the tables laid out, the stations
// and the exporter started, their figures and the table checked. False when
// a receipt was lost or numbered twice, or an export failed or disagreed.
bool runOn(const QString &place, double seconds, int stations, std::int64_t receipts)
{
    QTemporaryDir folder;
    require(folder.isValid(), "cannot make the working folder");
    for (const char *sub : {"ATER", "General", "AUTOS/SELLADOS", "MOTOS/SELLADOS"})
        require(QDir(folder.path()).mkpath(QLatin1String(sub)), "cannot make the working folder");
    std::printf("\n%d stations saving car receipts for %.0f s and one exporting 2025, on %s\n", stations, seconds,
                place.isEmpty() ? "SQLite table files in one working folder" : qPrintable(place));
    ProgramState state;
    placeTables(state, place, folder.path());
    layOut(state, receipts);
    std::vector<std::unique_ptr<QProcess>> children;
    const auto spawn = [&](const QStringList &arguments) {
        children.push_back(std::make_unique<QProcess>());
        children.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        children.back()->start(QCoreApplication::applicationFilePath(), arguments);
        require(children.back()->waitForStarted(30000), "a station did not start");
    };
    for (int i = 0; i < stations; ++i)
        spawn({QStringLiteral("station"), place, folder.path(), QString::number(seconds), QString::number(i)});
    spawn({QStringLiteral("exporter"), place, folder.path(), QString::number(seconds)});

    std::vector<std::int64_t> acknowledged;
    std::vector<double> opens, saves, waits;
    std::vector<Export> exports;
    std::map<QString, int> failures;
    for (auto &child : children) {
        require(child->waitForFinished(int(seconds * 1000) + 300000) && child->exitCode() == 0, "a station failed");
        for (const QByteArray &line : child->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            if (line.trimmed().isEmpty())
                continue;
            if (parts[0] == "!") {
                ++failures[QString::fromUtf8(line.mid(2))];
            } else if (parts[0] == "E" && parts.size() == 6) {
                exports.push_back({parts[1].toInt(), parts[2].toDouble(), parts[3].toLongLong(), parts[4].toLongLong(),
                                   parts[5].toLongLong()});
            } else if (parts.size() == 3) {
                acknowledged.push_back(parts[0].toLongLong());
                opens.push_back(parts[1].toDouble());
                saves.push_back(parts[2].toDouble());
                waits.push_back(std::max(opens.back(), saves.back()));
            }
        }
    }

    // Every acknowledged number once, with its receipt whole.
    Session s(state);
    Table &t = openedTable(s, TableId::Recibos);
    std::multiset<std::int64_t> stored;
    int unfinished = 0;
    t.setToStart(QStringLiteral("x_Recibo"));
    while (t.next().isDone()) {
        const std::int64_t n = t.buffer().integer("NRORECIBO");
        stored.insert(n);
        if (n > receipts && t.buffer().decimal("TOTAL").isZero())
            ++unfinished;
    }
    int duplicates = 0, lost = 0;
    for (auto it = stored.begin(); it != stored.end(); it = stored.upper_bound(*it))
        duplicates += int(stored.count(*it)) - 1;
    for (std::int64_t n : acknowledged)
        lost += stored.count(n) ? 0 : 1;
    const std::set<std::int64_t> distinct(acknowledged.begin(), acknowledged.end());

    std::printf("receipts saved: %zu by %d stations in %.0f s (%.1f a second); stored after the run: %zu\n",
                acknowledged.size(), stations, seconds, double(acknowledged.size()) / seconds,
                stored.size() - size_t(receipts));
    std::printf("duplicates: %d in the table, %zu among the acknowledged numbers; lost: %d; reserved, never filled: %d\n",
                duplicates, acknowledged.size() - distinct.size(), lost, unfinished);
    int failed = 0;
    for (const auto &[text, n] : failures) {
        std::printf("failed %d times: %s\n", n, qPrintable(text));
        failed += n;
    }
    std::printf("failed forms: %d\n", failed);
    printStats("open(Insert): the number reserved", opens, 0, true);
    printStats("save(): checks, directory, store", saves, 0, true);
    printStats("a form's wait (open or save, the longer)", waits, 0, true);
    const double longest = waits.empty() ? 0 : *std::max_element(waits.begin(), waits.end());
    std::printf("longest wait of a form: %.0f ms (goal under 1000 ms: %s)\n", longest, longest < 1000 ? "met" : "NOT met");
    for (const Export &e : exports)
        std::printf("export of 2025 (outcome %d) in %.0f ms: %lld receipt lines, the header counts %lld, the file has %lld%s\n",
                    e.kind, e.ms, e.receiptLines, e.header, e.lines,
                    e.header == e.lines && e.lines == e.receiptLines ? "" : "  <-- DIFFER");
    const bool exportsAgree = !exports.empty() && std::all_of(exports.begin(), exports.end(), [](const Export &e) {
        return e.kind == 0 && e.header == e.lines && e.lines == e.receiptLines;
    });
    return duplicates == 0 && lost == 0 && acknowledged.size() == distinct.size() && exportsAgree;
}

} // namespace

int main(int argc, char **argv)
{
    setProgramName("bench_stations");
    QCoreApplication app(argc, argv);
    // Qt has just set the C library's locale from the desktop's: numbers keep their point.
    dvk::keepNumbersInC();
    const QStringList args = app.arguments();
    // A child's place is passed even when empty.
    if (args.value(1) == QLatin1String("station"))
        return station(args.value(2), args.value(3), args.value(4).toDouble(), args.value(5).toInt());
    if (args.value(1) == QLatin1String("exporter"))
        return exporter(args.value(2), args.value(3), args.value(4).toDouble());
    require(args.value(1).startsWith(QLatin1String("postgresql://")),
            "usage: bench_stations postgresql://USER@HOST:PORT/DB [seconds [stations [receipts]]]");
    const QString server = args.value(1);
    const double seconds = args.size() > 2 ? args.value(2).toDouble() : 60;
    const int stations = args.size() > 3 ? args.value(3).toInt() : 5;
    const std::int64_t receipts = args.size() > 4 ? args.value(4).toLongLong() : 200000;
    require(seconds > 0 && stations > 0 && receipts >= 0, "seconds and stations above 0");
    printMachine();
    const bool onServer = runOn(server, seconds, stations, receipts);
    // The anchor: the same work on SQLite table files, one working folder on this machine's disk.
    const bool onFiles = runOn(QString(), seconds, stations, receipts);
    require(onServer && onFiles, "a receipt lost or numbered twice, or an export failed or disagreed");
    return 0;
}
