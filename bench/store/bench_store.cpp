// Times the receipt store on a large generated receipt file: first pages and
// locating a plate, one saved receipt, full scans in key order, with the
// sqlite3 command-line tool on the same file as the reference.
//
//   bench_store [folder [receipts]]     default /tmp/dvk-bench 1000000
//
// The generated file is kept in the folder, so later runs skip generation.
#include "Date.h"
#include "Decimal.h"
#include "Record.h"
#include "Table.h"
#include "Tables.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace dvk;
using Clock = std::chrono::steady_clock;

namespace {

const QString ownerKey = QStringLiteral("sha256:bench:key");
constexpr int reps = 200;
constexpr int pageRows = 25;
constexpr int scanReps = 3;
constexpr int toolReps = 5;

const TableDef &receipts()
{
    return tableDef(TableId::Recibos);
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double timeMs(const std::function<void()> &f)
{
    const auto start = Clock::now();
    f();
    return msSince(start);
}

struct Stats {
    double median = 0, p90 = 0, min = 0, max = 0;
};

Stats stats(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {median, v[std::min(n - 1, size_t(std::ceil(0.9 * double(n))) - 1)], v.front(), v.back()};
}

void printStats(const char *label, const std::vector<double> &samples, double target = 0)
{
    const Stats s = stats(samples);
    std::printf("  %-52s median %9.3f ms  (min %.3f, p90 %.3f, max %.3f; n=%zu)", label, s.median, s.min, s.p90,
                s.max, samples.size());
    if (target > 0)
        std::printf("  %s", s.median < target ? "under target" : "OVER TARGET");
    std::printf("\n");
}

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "bench_store: %s\n", what.c_str());
    std::exit(1);
}

void require(bool ok, const std::string &what)
{
    if (!ok)
        fail(what);
}

std::string shellQuoted(const QString &text)
{
    std::string out = "'";
    for (char c : text.toStdString())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string runCapture(const std::string &command)
{
    FILE *p = ::popen(command.c_str(), "r");
    require(p != nullptr, "cannot run: " + command);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    require(::pclose(p) == 0, "failed: " + command);
    return out;
}

double timeCommand(const std::string &command)
{
    int status = 0;
    const double ms = timeMs([&] { status = std::system(command.c_str()); });
    require(status == 0, "failed: " + command);
    return ms;
}

// ---------------------------------------------------------------- generation

struct Generator {
    std::mt19937_64 rng{20260101};

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    char letter() { return char('A' + uniform(0, 25)); }
    char digit() { return char('0' + uniform(0, 9)); }

    // The two plate formats in use: the old ABC123 and the current AB123CD.
    std::string plate()
    {
        std::string p;
        if (uniform(0, 99) < 55) {
            p = {letter(), letter(), letter(), digit(), digit(), digit()};
        } else {
            p = {letter(), letter(), digit(), digit(), digit(), letter(), letter()};
        }
        return p;
    }

    // 11 digits with the modulo-11 check digit, so the values look like real ones.
    std::string cuit()
    {
        static const int prefixes[] = {20, 20, 20, 23, 24, 27, 27, 30, 33};
        std::string c = std::to_string(prefixes[uniform(0, 8)]);
        for (int i = 0; i < 8; ++i)
            c += digit();
        static const int weights[] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
        int sum = 0;
        for (int i = 0; i < 10; ++i)
            sum += (c[size_t(i)] - '0') * weights[i];
        int check = 11 - sum % 11;
        if (check == 11)
            check = 0;
        if (check == 10)
            check = 9;
        return c + char('0' + check);
    }
};

struct Receipt {
    std::int64_t number = 0;
    std::int32_t cobro = 0, acto = 0;
    int category = 0;
    std::string plate, cuit1, cuit2, condition;
    double rate = 0, pages = 0;
    std::int64_t base = 0, stamp = 0, fine = 0, interest = 0, pagesAmount = 0, total = 0;
};

const char *const conditions[] = {"COMPRADOR", "VENDEDOR", "PARTES IGUALES"};
const double rates[] = {0.5, 1.0, 1.2, 1.5, 2.0, 3.0};
constexpr std::int64_t pageFeeCents = 15000;

// Receipt `number` of `count`: numbers follow the collection day through one
// year, as the counter issues them, with a few dated some days back.
Receipt makeReceipt(Generator &g, std::int64_t number, std::int64_t count)
{
    static const std::int32_t firstDay = Date::fromYmd(2025, 1, 1).dayNumber();
    Receipt r;
    r.number = number;
    r.cobro = firstDay + std::int32_t((number - 1) * 365 / std::max<std::int64_t>(count, 1));
    if (g.uniform(0, 99) == 0)
        r.cobro = std::max(firstDay, r.cobro - g.uniform(1, 5));
    r.acto = r.cobro - g.uniform(0, 30);
    r.category = g.uniform(1, 60);
    r.plate = g.plate();
    r.cuit1 = g.cuit();
    r.cuit2 = g.uniform(0, 1) ? g.cuit() : std::string();
    r.condition = conditions[r.category % 3];
    r.rate = rates[r.category % 6];
    // Taxable bases from 100,000.00 to 50,000,000.00, more of the small ones.
    const double logBase = std::uniform_real_distribution<double>(std::log(1e7), std::log(5e9))(g.rng);
    r.base = std::int64_t(std::exp(logBase));
    r.stamp = std::llround(double(r.base) * r.rate / 100.0);
    if (g.uniform(0, 19) == 0) {
        r.fine = r.stamp / 10;
        r.interest = std::llround(double(r.stamp) * 0.03 * g.uniform(1, 12));
    }
    r.pages = g.uniform(1, 4);
    r.pagesAmount = std::int64_t(r.pages) * pageFeeCents;
    r.total = r.stamp + r.fine + r.interest + r.pagesAmount;
    return r;
}

void fillBuffer(Record &b, const Receipt &r)
{
    b.setDate("FECHACOBRO", Date::fromDayNumber(r.cobro));
    b.setDate("FECHAACTO", Date::fromDayNumber(r.acto));
    b.setInteger("ID_RUBRO", r.category);
    b.setText("DOMINIO", QString::fromStdString(r.plate));
    b.setText("CUIT_1", QString::fromStdString(r.cuit1));
    b.setText("CUIT_2", QString::fromStdString(r.cuit2));
    b.setText("CONDICION", QString::fromStdString(r.condition));
    b.setReal("ALICUOTA", r.rate);
    b.setDecimal("BASEIMPONIBLE", Decimal::fromCents(r.base));
    b.setDecimal("SELLADO", Decimal::fromCents(r.stamp));
    b.setDecimal("MULTA", Decimal::fromCents(r.fine));
    b.setDecimal("INTERESES", Decimal::fromCents(r.interest));
    b.setReal("FOJAS", r.pages);
    b.setDecimal("IMPORTEFOJAS", Decimal::fromCents(r.pagesAmount));
    b.setDecimal("TOTAL", Decimal::fromCents(r.total));
}

void removeFile(const QString &file)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

// The cached file is usable when the table layer opens it and it holds
// exactly receipts 1..count. Receipts left by an interrupted add run are dropped.
bool cachedFileUsable(const QString &file, std::int64_t count)
{
    if (!QFileInfo::exists(file))
        return false;
    {
        Table t(receipts());
        if (!t.open(file, ownerKey).opened())
            return false;
    }
    try {
        SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Statement del(db, "DELETE FROM records WHERE NRORECIBO > ?");
        del.bind(1, static_cast<std::int64_t>(count));
        del.exec();
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        SQLite::Statement st(db, "SELECT count(*), min(NRORECIBO), max(NRORECIBO) FROM records");
        st.executeStep();
        return st.getColumn(0).getInt64() == count && st.getColumn(1).getInt64() == 1
               && st.getColumn(2).getInt64() == count;
    } catch (const std::exception &) {
        return false;
    }
}

void generate(const QString &file, std::int64_t count)
{
    removeFile(file);
    {
        // The table layer lays the file out, so it is exactly what the program opens.
        Table t(receipts());
        const OpenOutcome o = t.open(file, ownerKey);
        require(o.opened(), "the table layer cannot create " + file.toStdString());
    }
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
    // Generation only: a crash here just means generating again.
    db.exec("PRAGMA journal_mode = DELETE");
    db.exec("PRAGMA synchronous = OFF");
    db.exec("PRAGMA cache_size = -524288");
    db.exec("PRAGMA threads = 4");

    // Building the indexes once after the rows is much faster than keeping
    // five of them up to date row by row; they are rebuilt from their own SQL.
    std::vector<std::pair<std::string, std::string>> indexes;
    {
        SQLite::Statement st(db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'records' "
                                 "AND sql IS NOT NULL");
        while (st.executeStep())
            indexes.emplace_back(st.getColumn(0).getString(), st.getColumn(1).getString());
    }
    for (const auto &idx : indexes)
        db.exec("DROP INDEX \"" + idx.first + "\"");

    QStringList cols, marks;
    for (const FieldDef &f : receipts().fields) {
        cols << QLatin1Char('"') + f.name + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    SQLite::Statement insert(db, QStringLiteral("INSERT INTO records (%1) VALUES (%2)")
                                     .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                                     .toStdString());
    Generator g;
    constexpr std::int64_t batch = 200000;
    for (std::int64_t first = 1; first <= count; first += batch) {
        SQLite::Transaction tx(db);
        for (std::int64_t n = first; n < first + batch && n <= count; ++n) {
            const Receipt r = makeReceipt(g, n, count);
            int i = 1;
            insert.bind(i++, r.number);
            insert.bind(i++, r.cobro);
            insert.bind(i++, r.acto);
            insert.bind(i++, r.category);
            insert.bind(i++, r.plate);
            insert.bind(i++, r.cuit1);
            insert.bind(i++, r.cuit2);
            insert.bind(i++, r.condition);
            insert.bind(i++, r.rate);
            insert.bind(i++, r.base);
            insert.bind(i++, r.stamp);
            insert.bind(i++, r.fine);
            insert.bind(i++, r.interest);
            insert.bind(i++, r.pages);
            insert.bind(i++, r.pagesAmount);
            insert.bind(i++, r.total);
            insert.bind(i++, r.stamp);   // SELLADOCALC: the computed stamp, equal unless changed by hand
            insert.exec();
            insert.reset();
        }
        tx.commit();
    }
    for (const auto &idx : indexes)
        db.exec(idx.second);
    db.exec("PRAGMA journal_mode = WAL");
}

// ---------------------------------------------------------------- helpers

std::vector<QString> existingPlates(const QString &file, std::int64_t count, int howMany)
{
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement st(db, "SELECT DOMINIO FROM records WHERE rowid = ?");
    std::mt19937_64 rng(7);
    std::vector<QString> plates;
    while (int(plates.size()) < howMany) {
        st.bind(1, static_cast<std::int64_t>(std::uniform_int_distribution<std::int64_t>(1, count)(rng)));
        if (st.executeStep())
            plates.push_back(QString::fromStdString(st.getColumn(0).getString()));
        st.reset();
    }
    return plates;
}

std::string planOf(SQLite::Database &db, const std::string &sql)
{
    SQLite::Statement st(db, "EXPLAIN QUERY PLAN " + sql);
    std::string out;
    while (st.executeStep())
        out += std::string(out.empty() ? "" : " | ") + st.getColumn(3).getString();
    return out;
}

std::string cpuModel()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0)
            return line.substr(line.find(':') + 2);
    return "unknown";
}

} // namespace

int main(int argc, char **argv)
{
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/dvk-bench");
    const std::int64_t count = argc > 2 ? std::atoll(argv[2]) : 1000000;
    require(count >= 1000, "at least 1000 receipts");
    require(QDir().mkpath(folder), "cannot create " + folder.toStdString());
    const QString file = QDir(folder).filePath(QStringLiteral("REC-%1.DVK").arg(count));
    const std::string fileArg = shellQuoted(file);
    const std::string sqlSelectAll = "SELECT * FROM records ORDER BY FECHACOBRO, rowid";

    std::printf("bench_store: %lld receipts in %s\n", static_cast<long long>(count), qPrintable(file));
    std::string nproc = runCapture("nproc");
    while (!nproc.empty() && nproc.back() == '\n')
        nproc.pop_back();
    std::printf("machine: nproc %s (%u hardware threads), %s; SQLite library %s\n", nproc.c_str(),
                std::thread::hardware_concurrency(), cpuModel().c_str(), sqlite3_libversion());

    // ------------------------------------------------------------ file
    if (cachedFileUsable(file, count)) {
        std::printf("generation: skipped, cached file reused\n");
    } else {
        const double ms = timeMs([&] { generate(file, count); });
        require(cachedFileUsable(file, count), "the generated file does not check out");
        std::printf("generation: %.1f s\n", ms / 1000.0);
    }
    std::printf("file size: %.1f MB\n", double(QFileInfo(file).size()) / 1e6);

    Table t(receipts());
    {
        const OpenOutcome o = t.open(file, ownerKey);
        require(o.opened() && o.messages.empty() && !o.readOnly, "cannot open the receipt file");
    }
    const KeyDef &byDate = *t.def().key("x_FechaCobro");
    const KeyDef &byPlate = *t.def().key("x_Dominio");
    const std::vector<QString> plates = existingPlates(file, count, reps);

    // Reads the whole file once so that every figure, the first one included,
    // comes from the operating system's cache and not from the disk.
    {
        std::ifstream in(file.toStdString(), std::ios::binary);
        std::vector<char> chunk(1 << 20);
        while (in.read(chunk.data(), std::streamsize(chunk.size())) || in.gcount() > 0) {
        }
    }

    // ------------------------------------------------------------ first pages
    std::printf("\nfirst page of %d rows and locating a plate, %d reps each, target < 2 ms\n", pageRows, reps);
    auto locate = [&](Table &table, const QString &plate) {
        table.clearBuffer();
        table.buffer().setText("DOMINIO", plate);
        table.setAtBuffer("x_Dominio");
        require(table.next().isDone() && table.buffer().text("DOMINIO").compare(plate, Qt::CaseInsensitive) == 0,
                "plate not found: " + plate.toStdString());
    };
    auto firstPage = [&](Table &table, const KeyDef &key) {
        const std::vector<Record> rows = table.page(key, Direction::Forward, Bound::edge(), pageRows);
        require(int(rows.size()) == pageRows, "short first page");
    };
    {
        // A new Table per repetition: the statement is prepared and the
        // connection's page cache is empty, as when a window is opened.
        std::vector<double> open, date, plate, find;
        for (int i = 0; i < reps; ++i) {
            for (int which = 0; which < 3; ++which) {
                Table f(receipts());
                open.push_back(timeMs([&] { require(f.open(file, ownerKey).opened(), "open failed"); }));
                if (which == 0)
                    date.push_back(timeMs([&] { firstPage(f, byDate); }));
                else if (which == 1)
                    plate.push_back(timeMs([&] { firstPage(f, byPlate); }));
                else
                    find.push_back(timeMs([&] { locate(f, plates[size_t(i)]); }));
            }
        }
        std::printf(" fresh Table (new connection and statement) per rep:\n");
        printStats("open of the receipt file (not in the figures below)", open);
        printStats("first page by x_FechaCobro", date, 2.0);
        printStats("first page by x_Dominio", plate, 2.0);
        printStats("locate first receipt of a plate (x_Dominio)", find, 2.0);
    }
    {
        // The same Table again and again: its prepared statement is reused,
        // as when a window pages through its list.
        std::vector<double> date, plate, find;
        for (int i = 0; i < reps; ++i) {
            date.push_back(timeMs([&] { firstPage(t, byDate); }));
            plate.push_back(timeMs([&] { firstPage(t, byPlate); }));
            find.push_back(timeMs([&] { locate(t, plates[size_t(i)]); }));
        }
        std::printf(" one open Table, statements reused:\n");
        printStats("first page by x_FechaCobro", date, 2.0);
        printStats("first page by x_Dominio", plate, 2.0);
        printStats("locate first receipt of a plate (x_Dominio)", find, 2.0);
    }

    // ------------------------------------------------------------ page after a row
    // About count/365 receipts share each collection day, so where the bound
    // row sits inside its day matters when the index seeks on the day alone.
    auto rawDb = std::make_unique<SQLite::Database>(file.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Database &raw = *rawDb;
    auto rowAt = [&](const std::string &sql, std::int64_t param) {
        SQLite::Statement st(raw, sql);
        st.bind(1, param);
        require(st.executeStep(), "no row for " + sql);
        Record r(receipts());
        r.setRowId(st.getColumn(0).getInt64());
        r.setDate("FECHACOBRO", Date::fromDayNumber(st.getColumn(1).getInt()));
        return r;
    };
    const Record middle = rowAt("SELECT rowid, FECHACOBRO FROM records ORDER BY FECHACOBRO, rowid LIMIT 1 OFFSET ?",
                                count / 2 - 1);
    const std::int64_t midDay = middle.date("FECHACOBRO").dayNumber();
    const Record dayFirst =
        rowAt("SELECT rowid, FECHACOBRO FROM records WHERE FECHACOBRO = ? ORDER BY rowid LIMIT 1", midDay);
    const Record dayLast =
        rowAt("SELECT rowid, FECHACOBRO FROM records WHERE FECHACOBRO = ? ORDER BY rowid DESC LIMIT 1", midDay);
    auto scalar = [&](const std::string &sql, std::int64_t a, std::int64_t b) {
        SQLite::Statement st(raw, sql);
        st.bind(1, a);
        if (st.getBindParameterCount() > 1)
            st.bind(2, b);
        st.executeStep();
        return st.getColumn(0).getInt64();
    };
    const std::int64_t sameDay = scalar("SELECT count(*) FROM records WHERE FECHACOBRO = ?", midDay, 0);
    const std::int64_t before =
        scalar("SELECT count(*) FROM records WHERE FECHACOBRO = ? AND rowid <= ?", midDay, middle.rowId());
    std::printf("\npage of %d rows after a row, x_FechaCobro order\n", pageRows);
    std::printf("  row %lld by date: rowid %lld, %s; %lld receipts that day, this one is number %lld of them\n",
                static_cast<long long>(count / 2), static_cast<long long>(middle.rowId()),
                qPrintable(middle.date("FECHACOBRO").toDisplayText()), static_cast<long long>(sameDay),
                static_cast<long long>(before));
    {
        struct Case {
            const char *label;
            Direction direction;
            Bound bound;
        };
        const std::vector<Case> cases = {
            {"Table::page Forward after row N/2 (Bound::row)", Direction::Forward, Bound::row(middle)},
            {"Table::page Forward after the day's last row", Direction::Forward, Bound::row(dayLast)},
            {"Table::page Backward before row N/2", Direction::Backward, Bound::row(middle)},
            {"Table::page Backward before the day's first row", Direction::Backward, Bound::row(dayFirst)},
            {"Table::page Forward from the date (Bound::key)", Direction::Forward, Bound::key(middle)},
        };
        for (const Case &c : cases) {
            std::vector<double> samples;
            for (int i = 0; i < reps; ++i)
                samples.push_back(timeMs([&] {
                    require(int(t.page(byDate, c.direction, c.bound, pageRows).size()) == pageRows, "short page");
                }));
            printStats(c.label, samples, 2.0);
        }
    }
    {
        // A list scrolled to the middle asks for the position by offset and
        // for the count before a row: both walk the index up to that point.
        std::vector<double> at, before;
        for (int i = 0; i < 20; ++i) {
            at.push_back(timeMs([&] {
                const std::optional<Record> r = t.keyAt(byDate, count / 2 - 1);
                require(r && r->rowId() == middle.rowId(), "keyAt found another row");
            }));
            before.push_back(timeMs([&] {
                require(t.countBefore(byDate, Bound::row(middle, true)) == count / 2 - 1, "countBefore miscounts");
            }));
        }
        printStats("Table::keyAt(x_FechaCobro, N/2 - 1)", at);
        printStats("Table::countBefore(x_FechaCobro, row N/2 inclusive)", before);
        const std::string split = R"(SELECT (SELECT count(*) FROM records WHERE "FECHACOBRO" < ?1) + )"
                                  R"((SELECT count(*) FROM records WHERE "FECHACOBRO" = ?1 AND rowid < ?2))";
        SQLite::Statement st(raw, split);
        std::vector<double> samples;
        for (int i = 0; i < 20; ++i)
            samples.push_back(timeMs([&] {
                st.reset();
                st.bind(1, midDay);
                st.bind(2, static_cast<std::int64_t>(middle.rowId()));
                require(st.executeStep() && st.getColumn(0).getInt64() == count / 2 - 1, "split count miscounts");
            }));
        printStats("  the same count as two seeks (raw SQLite)", samples);
    }
    const std::string cols = [&] {
        QStringList c{QStringLiteral("rowid")};
        for (const FieldDef &f : receipts().fields)
            c << QLatin1Char('"') + f.name + QLatin1Char('"');
        return c.join(QStringLiteral(", ")).toStdString();
    }();
    const std::string order = R"( ORDER BY "FECHACOBRO", rowid LIMIT ?3)";
    // Each shape runs on statements prepared once, as the table layer keeps its own.
    struct Shape {
        const char *name;
        std::vector<std::string> sql;   // ?1 the bound row's date, ?2 its rowid, ?3 the rows wanted
    };
    const std::string rest = R"( FROM records WHERE "FECHACOBRO" = ?1 AND rowid > ?2 ORDER BY "FECHACOBRO", rowid LIMIT ?3)";
    const std::string later = R"( FROM records WHERE "FECHACOBRO" > ?1 ORDER BY "FECHACOBRO", rowid LIMIT ?3)";
    const std::vector<Shape> shapes = {
        {"row value, as Table::page sends it",
         {"SELECT " + cols + R"( FROM records WHERE ("FECHACOBRO", rowid) > (?1, ?2))" + order}},
        {"OR of the two comparisons",
         {"SELECT " + cols + R"( FROM records WHERE "FECHACOBRO" > ?1 OR ("FECHACOBRO" = ?1 AND rowid > ?2))" + order}},
        {"range on the date and the row value",
         {"SELECT " + cols + R"( FROM records WHERE "FECHACOBRO" >= ?1 AND ("FECHACOBRO", rowid) > (?1, ?2))" + order}},
        {"one statement, UNION ALL of the rest of the day and the later days",
         {"SELECT * FROM (SELECT " + cols + rest + ") UNION ALL SELECT * FROM (SELECT " + cols + later + ")" +
          R"( ORDER BY "FECHACOBRO", rowid LIMIT ?3)"}},
        {"two statements: the rest of the day, then the later days if short",
         {"SELECT " + cols + rest, "SELECT " + cols + later}},
    };
    // The (rowid, date) of up to `limit` rows after the bound, every column read.
    using Rows = std::vector<std::pair<std::int64_t, std::int64_t>>;
    auto rawRows = [&](std::vector<std::unique_ptr<SQLite::Statement>> &sts, std::int64_t day, std::int64_t rowid,
                       int limit) {
        Rows rows;
        for (auto &st : sts) {
            st->reset();
            st->clearBindings();
            st->bind(1, day);
            st->bind(2, rowid);
            st->bind(3, limit - int(rows.size()));
            while (st->executeStep()) {
                for (int c = 0; c < st->getColumnCount(); ++c)
                    (void)st->getColumn(c).getText();
                rows.emplace_back(st->getColumn(0).getInt64(), st->getColumn(2).getInt64());
            }
            if (int(rows.size()) >= limit)
                break;
        }
        return rows;
    };
    auto prepare = [&](const Shape &s) {
        std::vector<std::unique_ptr<SQLite::Statement>> sts;
        for (const std::string &sql : s.sql)
            sts.push_back(std::make_unique<SQLite::Statement>(raw, sql));
        return sts;
    };
    for (const Shape &s : shapes) {
        std::printf("  shape: %s\n", s.name);
        for (const std::string &sql : s.sql)
            std::printf("    plan: %s\n", planOf(raw, sql).c_str());
        auto sts = prepare(s);
        for (const Record *bound : {&middle, &dayLast}) {
            const std::int64_t day = bound->date("FECHACOBRO").dayNumber();
            Rows expected;
            for (const Record &r : t.page(byDate, Direction::Forward, Bound::row(*bound), pageRows))
                expected.emplace_back(r.rowId(), r.date("FECHACOBRO").dayNumber());
            require(rawRows(sts, day, bound->rowId(), pageRows) == expected,
                    std::string("shape returns other rows: ") + s.name);
            std::vector<double> samples;
            for (int i = 0; i < reps; ++i)
                samples.push_back(timeMs([&] { (void)rawRows(sts, day, bound->rowId(), pageRows); }));
            printStats(bound == &middle ? "    raw SQLite, after row N/2" : "    raw SQLite, after the day's last row",
                       samples);
        }
    }
    {
        const std::string sql = R"(EXPLAIN QUERY PLAN SELECT * FROM records WHERE ("FECHACOBRO", rowid) > ()" +
                                std::to_string(midDay) + ", " + std::to_string(middle.rowId()) +
                                R"() ORDER BY "FECHACOBRO", rowid LIMIT 25;)";
        std::printf("  sqlite3 tool: %s\n%s", sql.c_str(),
                    runCapture("sqlite3 " + fileArg + " " + shellQuoted(QString::fromStdString(sql))).c_str());
        const std::string byKey = R"(EXPLAIN QUERY PLAN SELECT * FROM records WHERE ("DOMINIO") >= ('AB123CD') )"
                                  R"(ORDER BY "DOMINIO", rowid LIMIT 64;)";
        std::printf("  sqlite3 tool: %s\n%s", byKey.c_str(),
                    runCapture("sqlite3 " + fileArg + " " + shellQuoted(QString::fromStdString(byKey))).c_str());
    }

    // ------------------------------------------------------------ full scans
    std::printf("\nfull scan in x_FechaCobro order, %d reps each (median)\n", scanReps);
    std::vector<double> scanNext, scanPage, toolCount, toolAll, toolStart, rawCount, rawAll;
    for (int i = 0; i < scanReps; ++i) {
        scanNext.push_back(timeMs([&] {
            std::int64_t n = 0;
            t.setToStart("x_FechaCobro");
            Result r = Result::done();
            while ((r = t.next()).isDone())
                ++n;
            require(r.isMissing() && n == count, "scan by next() saw " + std::to_string(n) + " receipts");
        }));
        scanPage.push_back(timeMs([&] {
            std::int64_t n = 0;
            Bound bound = Bound::edge();
            for (;;) {
                Result error = Result::done();
                std::vector<Record> rows = t.page(byDate, Direction::Forward, bound, 500, &error);
                require(!error.isFailed(), "page failed");
                n += std::int64_t(rows.size());
                if (rows.size() < 500)
                    break;
                bound = Bound::row(rows.back());
            }
            require(n == count, "scan by page() saw " + std::to_string(n) + " receipts");
        }));
    }
    const std::string expected = std::to_string(count) + "\n";
    require(runCapture("sqlite3 " + fileArg + " 'SELECT count(*) FROM records;'") == expected,
            "sqlite3 counts another number of receipts");
    for (int i = 0; i < toolReps; ++i) {
        toolStart.push_back(timeCommand("sqlite3 " + fileArg + " 'SELECT 1;' >/dev/null"));
        toolCount.push_back(timeCommand("sqlite3 " + fileArg + " 'SELECT count(*) FROM records;' >/dev/null"));
        toolAll.push_back(timeCommand("sqlite3 " + fileArg + " '" + sqlSelectAll + ";' >/dev/null"));
        rawCount.push_back(timeMs([&] {
            SQLite::Statement st(raw, "SELECT count(*) FROM records");
            require(st.executeStep() && st.getColumn(0).getInt64() == count, "count");
        }));
        rawAll.push_back(timeMs([&] {
            SQLite::Statement st(raw, "SELECT " + cols + " FROM records ORDER BY FECHACOBRO, rowid");
            std::int64_t n = 0;
            while (st.executeStep()) {
                for (int c = 0; c < st.getColumnCount(); ++c)
                    (void)st.getColumn(c).getText();
                ++n;
            }
            require(n == count, "raw scan");
        }));
    }
    printStats("Table setToStart + next() until Missing", scanNext);
    printStats("Table::page in pages of 500 (Bound::row)", scanPage);
    printStats("sqlite3 tool: SELECT 1 (process start only)", toolStart);
    printStats("sqlite3 tool: SELECT count(*) FROM records", toolCount);
    printStats("sqlite3 tool: SELECT * ... ORDER BY FECHACOBRO, rowid", toolAll);
    printStats("in process, SQLiteCpp: SELECT count(*)", rawCount);
    printStats("in process, SQLiteCpp: all columns in date order", rawAll);
    // The same walk as next() (pages of 64 after the last row read) without the
    // table layer, once with its row value and once with the two-statement shape.
    for (const size_t which : {size_t(0), shapes.size() - 1}) {
        auto sts = prepare(shapes[which]);
        std::vector<double> samples;
        for (int i = 0; i < scanReps; ++i)
            samples.push_back(timeMs([&] {
                std::int64_t n = 0;
                Rows rows = rawRows(sts, 0, 0, 64);   // before the first day: from the start
                while (!rows.empty()) {
                    n += std::int64_t(rows.size());
                    if (rows.size() < 64)
                        break;
                    rows = rawRows(sts, rows.back().second, rows.back().first, 64);
                }
                require(n == count, "raw page walk saw " + std::to_string(n) + " receipts");
            }));
        printStats(which == 0 ? "in process, pages of 64, row value (as next())"
                              : "in process, pages of 64, two statements",
                   samples);
    }
    const double mNext = stats(scanNext).median, mPage = stats(scanPage).median;
    const double mCount = stats(toolCount).median, mAll = stats(toolAll).median, mRaw = stats(rawAll).median;
    std::printf("  ratios             %18s %18s %18s\n", "/ tool count(*)", "/ tool SELECT *", "/ in-process *");
    std::printf("  next() scan        %18.1f %18.2f %18.2f\n", mNext / mCount, mNext / mAll, mNext / mRaw);
    std::printf("  page(500) scan     %18.1f %18.2f %18.2f\n", mPage / mCount, mPage / mAll, mPage / mRaw);
    std::printf("  (the tool's count(*) less its process start: %.3f ms)\n", mCount - stats(toolStart).median);
    std::printf("  rows per second: next() %.0f, page(500) %.0f\n", double(count) / mNext * 1000.0,
                double(count) / mPage * 1000.0);

    // ------------------------------------------------------------ saving
    std::printf("\none receipt saved as one committed transaction (reserve, then store), %d adds\n", reps);
    std::printf("  synchronous = FULL in WAL mode: every commit waits for an fsync of the log\n");
    {
        std::vector<double> whole, reserve, store, commit;
        Generator g;
        g.rng.seed(99);
        for (int i = 0; i < reps; ++i) {
            const Receipt r = makeReceipt(g, count, count);
            const auto start = Clock::now();
            Table::Transaction tx(t);
            require(tx.started().isDone(), "transaction not started");
            t.clearBuffer();
            fillBuffer(t.buffer(), r);
            const auto a = Clock::now();
            require(t.addAutoNumbered().isDone(), "addAutoNumbered failed");
            const auto b = Clock::now();
            t.buffer().setDecimal("SELLADOCALC", Decimal::fromCents(r.stamp));
            require(t.put().isDone(), "put failed");
            const auto c = Clock::now();
            require(tx.commit().isDone(), "commit failed");
            whole.push_back(msSince(start));
            reserve.push_back(std::chrono::duration<double, std::milli>(b - a).count());
            store.push_back(std::chrono::duration<double, std::milli>(c - b).count());
            commit.push_back(msSince(c));
            require(t.buffer().integer("NRORECIBO") == count + 1 + i, "unexpected receipt number");
        }
        printStats("whole save (begin .. commit)", whole);
        printStats("  of it addAutoNumbered (reserve the number)", reserve);
        printStats("  of it put (store the rest)", store);
        printStats("  of it commit", commit);
    }
    t.close();
    rawDb.reset();   // so the clean-up's checkpoint is not held back by a reader
    require(cachedFileUsable(file, count), "cannot remove the receipts added by the benchmark");
    std::printf("\nthe receipts added by the saving figures were removed; the file is ready for the next run\n");
    return 0;
}
