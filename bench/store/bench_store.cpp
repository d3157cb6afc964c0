// Times the receipt store on a large generated receipt file: first pages and
// locating a plate, one saved receipt, full scans in key order, with the
// sqlite3 command-line tool on the same file as the reference.
//
//   bench_store [folder [receipts]]     default /tmp/dvk-bench 1000000
//
// The generated file is kept in the folder, so later runs skip generation.
#include "Date.h"
#include "Decimal.h"
#include "ReceiptFile.h"
#include "Record.h"
#include "Table.h"
#include "Tables.h"
#include "Timing.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace dvk;
using namespace bench;

namespace {

// Counts the samples of each page and locate figure and the receipts saved at the end. It is also
// the number of plates asked for, so that each repetition has its own plate.
constexpr int reps = 200;
constexpr int pageRows = 25;
constexpr int scanReps = 3;
constexpr int toolReps = 5;

// One definition serves each Table and Record made here, so keys, field names and column lists
// agree between the table layer and the raw SQL.
const TableDef &receipts()
{
    return tableDef(TableId::Recibos);
}

// Returns SQLite's plan for a statement as one line. The statement is only explained, so its ?1,
// ?2 and ?3 can stay unbound.
std::string planOf(SQLite::Database &db, const std::string &sql)
{
    SQLite::Statement st(db, "EXPLAIN QUERY PLAN " + sql);
    std::string out;
    // Column 3 of a plan row holds its readable text. Two rows "A" and "B" come out as "A | B",
    // and a single row has no separator.
    while (st.executeStep())
        out += std::string(out.empty() ? "" : " | ") + st.getColumn(3).getString();
    return out;
}

} // namespace

// The reading sections run first because they check their results against count. The saving
// section adds two receipts per repetition, so it has to come last and be followed by the
// clean-up.
int main(int argc, char **argv)
{
    setProgramName("bench_store");
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/dvk-bench");
    // atoll gives 0 for text that is not a number, which the check on the next line then refuses.
    const std::int64_t count = argc > 2 ? std::atoll(argv[2]) : 1000000;
    require(count >= 1000, "at least 1000 receipts");
    require(QDir().mkpath(folder), "cannot create " + folder.toStdString());
    const QString file = receiptFileName(folder, count);
    const std::string fileArg = shellQuoted(file);
    // Goes between single quotes on a shell command line further down, so it must not contain a
    // single quote itself. The rowid settles the order of receipts with the same date.
    const std::string sqlSelectAll = "SELECT * FROM records ORDER BY FECHACOBRO, rowid";

    std::printf("bench_store: %lld receipts in %s\n", static_cast<long long>(count), qPrintable(file));
    printMachine();

    // ------------------------------------------------------------ file
    ensureReceiptFile(file, count);
    std::printf("file size: %.1f MB\n", double(QFileInfo(file).size()) / 1e6);
    // Every figure, the first one included, comes from the operating system's
    // cache. Read before any connection: closing another descriptor of the
    // file drops the process's locks on it, and a sqlite3 tool run later would
    // take itself for the file's last user and remove its log.
    warmFileCache(file);

    // Stays open until the clean-up and serves the reused-statement figures, the scans and the
    // saving. A read-only opening is refused below because the last section writes through it.
    Table t(receipts());
    {
        const OpenOutcome o = t.open(file, ownerKey);
        require(o.opened() && o.messages.empty() && !o.readOnly, "cannot open the receipt file");
    }
    // These keys are taken from t's definition but are also passed to the fresh tables below,
    // which are built on the same receipts() definition.
    const KeyDef &byDate = *t.def().key("x_FechaCobro");
    const KeyDef &byPlate = *t.def().key("x_Dominio");
    const std::vector<QString> plates = existingPlates(file, count, reps);

    // ------------------------------------------------------------ first pages
    std::printf("\nfirst page of %d rows and locating a plate, %d reps each, target < 2 ms\n", pageRows, reps);
    // Finds a plate through the buffer: the key field is set, setAtBuffer takes the position from
    // it and next() reads the row there. The plate is compared afterwards because a successful
    // next() alone does not prove that the row carries the plate asked for.
    auto locate = [&](Table &table, const QString &plate) {
        table.clearBuffer();
        table.buffer().setText("DOMINIO", plate);
        table.setAtBuffer("x_Dominio");
        require(table.next().isDone() && table.buffer().text("DOMINIO").compare(plate, Qt::CaseInsensitive) == 0,
                "plate not found: " + plate.toStdString());
    };
    // At least 1000 receipts are required at the start, so a first page with fewer than 25 rows
    // means that reading went wrong, not that the table is small.
    auto firstPage = [&](Table &table, const KeyDef &key) {
        const std::vector<Record> rows = table.page(key, Direction::Forward, Bound::edge(), pageRows);
        require(int(rows.size()) == pageRows, "short first page");
    };
    {
        // A new Table per repetition: the statement is prepared and the
        // connection's page cache is empty, as when a window is opened.
        std::vector<double> open, date, plate, find;
        for (int i = 0; i < reps; ++i) {
            // Each of the three figures needs its own fresh Table, since the first read would warm
            // the connection for the second. The open times therefore get 600 samples and the
            // other figures 200 each.
            for (int which = 0; which < 3; ++which) {
                // Declared outside the timed calls, so neither building the Table nor destroying
                // it at the end of the pass is part of a sample.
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
        // The last argument is the 2 ms target named in the heading. The opening time above is
        // printed without one.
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
    // The owner is a unique_ptr so that this connection can be closed before main ends. Statements
    // on it must be gone by then, which is why they live in inner blocks and lambdas.
    SQLite::Database &raw = *rawDb;
    // The query must take one parameter and return rowid and FECHACOBRO in that order. The Record
    // gets only these two values, which is what a position in date order consists of; its other
    // fields are not filled.
    auto rowAt = [&](const std::string &sql, std::int64_t param) {
        SQLite::Statement st(raw, sql);
        st.bind(1, param);
        require(st.executeStep(), "no row for " + sql);
        Record r(receipts());
        r.setRowId(st.getColumn(0).getInt64());
        // Dates are stored as whole day numbers, which is why the queries below can compare and
        // bind them as integers.
        r.setDate("FECHACOBRO", Date::fromDayNumber(st.getColumn(1).getInt()));
        return r;
    };
    // OFFSET counts from zero: with 1000000 receipts it skips 499999 rows and returns the
    // 500000th, the row called N/2 in the printed labels.
    const Record middle = rowAt("SELECT rowid, FECHACOBRO FROM records ORDER BY FECHACOBRO, rowid LIMIT 1 OFFSET ?",
                                count / 2 - 1);
    const std::int64_t midDay = middle.date("FECHACOBRO").dayNumber();
    // The lowest and highest rowid of the middle row's day are the two ends of that day in key
    // order. A page forward from the last one has to begin on a later day, and a page backward
    // from the first one on an earlier day.
    const Record dayFirst =
        rowAt("SELECT rowid, FECHACOBRO FROM records WHERE FECHACOBRO = ? ORDER BY rowid LIMIT 1", midDay);
    const Record dayLast =
        rowAt("SELECT rowid, FECHACOBRO FROM records WHERE FECHACOBRO = ? ORDER BY rowid DESC LIMIT 1", midDay);
    // Runs a query that yields one number. The second value is bound only if the SQL has a place
    // for it, as SQLite rejects an index beyond the last parameter. The step's result is not
    // tested because a count(*) without GROUP BY returns exactly one row.
    auto scalar = [&](const std::string &sql, std::int64_t a, std::int64_t b) {
        SQLite::Statement st(raw, sql);
        st.bind(1, a);
        if (st.getBindParameterCount() > 1)
            st.bind(2, b);
        st.executeStep();
        return st.getColumn(0).getInt64();
    };
    const std::int64_t sameDay = scalar("SELECT count(*) FROM records WHERE FECHACOBRO = ?", midDay, 0);
    // The comparison includes the row itself, so this is its place within the day counted from 1:
    // the day's first receipt gives 1 and the last gives the same number as sameDay.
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
        // A short page stops the run, so each bound needs 25 rows on its side. The middle row has
        // plenty: even with the minimum of 1000 receipts there are 499 before it and 500 after it.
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
                // keyAt counts from zero like the OFFSET that found middle, so the same number
                // must lead to the same rowid.
                const std::optional<Record> r = t.keyAt(byDate, count / 2 - 1);
                require(r && r->rowId() == middle.rowId(), "keyAt found another row");
            }));
            before.push_back(timeMs([&] {
                // Although the bound is inclusive, the expected number leaves the row itself out:
                // 499999 for the 500000th of 1000000 receipts.
                require(t.countBefore(byDate, Bound::row(middle, true)) == count / 2 - 1, "countBefore miscounts");
            }));
        }
        printStats("Table::keyAt(x_FechaCobro, N/2 - 1)", at);
        printStats("Table::countBefore(x_FechaCobro, row N/2 inclusive)", before);
        // In date order the rows before a given one are those of earlier days plus those of its
        // own day with a smaller rowid. The two groups cannot overlap, so their counts add up. ?1
        // appears twice but needs one binding.
        const std::string split = R"(SELECT (SELECT count(*) FROM records WHERE "FECHACOBRO" < ?1) + )"
                                  R"((SELECT count(*) FROM records WHERE "FECHACOBRO" = ?1 AND rowid < ?2))";
        SQLite::Statement st(raw, split);
        std::vector<double> samples;
        for (int i = 0; i < 20; ++i)
            samples.push_back(timeMs([&] {
                // The previous run stopped on its single row, and SQLite refuses new bindings
                // until the statement is reset.
                st.reset();
                st.bind(1, midDay);
                st.bind(2, static_cast<std::int64_t>(middle.rowId()));
                require(st.executeStep() && st.getColumn(0).getInt64() == count / 2 - 1, "split count miscounts");
            }));
        printStats("  the same count as two seeks (raw SQLite)", samples);
    }
    // Puts rowid in front of the fields in definition order. rawRows reads by position and depends
    // on this: column 0 is the rowid and column 2, the second field, must be FECHACOBRO. Changing
    // the order of the definition's fields would break it.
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
    // First half of the split: what is left of the bound row's own day. It returns nothing when
    // the bound is the day's last row.
    const std::string rest = R"( FROM records WHERE "FECHACOBRO" = ?1 AND rowid > ?2 ORDER BY "FECHACOBRO", rowid LIMIT ?3)";
    // Second half: the later days. ?2 is not used here, but ?3 still gives the statement three
    // parameters, so rawRows can bind all three without a special case.
    const std::string later = R"( FROM records WHERE "FECHACOBRO" > ?1 ORDER BY "FECHACOBRO", rowid LIMIT ?3)";
    // All shapes must give the rows after (?1, ?2) in date and rowid order. After day 100, rowid
    // 7, both (100, 8) and (101, 1) qualify, while (99, 50) does not. The page walk further down
    // picks the first and last entries by position, so the row value must stay first and the two
    // statements last. In the UNION ALL each half sits in its own subquery because SQLite allows
    // ORDER BY and LIMIT only after the last member of a compound.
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
    // Runs the statements one after another and appends their rows without sorting, so they must
    // cover separate ranges in ascending order. Each executed statement is stepped to its end,
    // which leaves no read open between calls.
    auto rawRows = [&](std::vector<std::unique_ptr<SQLite::Statement>> &sts, std::int64_t day, std::int64_t rowid,
                       int limit) {
        Rows rows;
        for (auto &st : sts) {
            st->reset();
            st->clearBindings();
            st->bind(1, day);
            st->bind(2, rowid);
            // Asks only for what is still lacking: with a limit of 25 and 10 rows left in the day,
            // the second statement is run for 15.
            st->bind(3, limit - int(rows.size()));
            while (st->executeStep()) {
                // Fetching each column as text makes the sample include the cost of decoding the
                // row, not just of finding it.
                for (int c = 0; c < st->getColumnCount(); ++c)
                    (void)st->getColumn(c).getText();
                rows.emplace_back(st->getColumn(0).getInt64(), st->getColumn(2).getInt64());
            }
            // A day with enough rows left fills the page alone, and the query for the later days
            // is then not run.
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
        // The two bounds exercise both halves of the split: after the middle row the rest of the
        // day may supply rows, while after the day's last row the first statement finds nothing
        // and the second must deliver the whole page.
        for (const Record *bound : {&middle, &dayLast}) {
            const std::int64_t day = bound->date("FECHACOBRO").dayNumber();
            Rows expected;
            for (const Record &r : t.page(byDate, Direction::Forward, Bound::row(*bound), pageRows))
                expected.emplace_back(r.rowId(), r.date("FECHACOBRO").dayNumber());
            // Compares rowids and dates in sequence, so a shape with the right rows in the wrong
            // order is refused too. This is done before timing, so only shapes that agree with
            // Table::page get a figure.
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
        // The tool gets the values as literals in place of parameters. The first raw string ends
        // with an opening parenthesis and the last begins with the closing one, giving a pair such
        // as (100, 7).
        const std::string sql = R"(EXPLAIN QUERY PLAN SELECT * FROM records WHERE ("FECHACOBRO", rowid) > ()" +
                                std::to_string(midDay) + ", " + std::to_string(middle.rowId()) +
                                R"() ORDER BY "FECHACOBRO", rowid LIMIT 25;)";
        std::printf("  sqlite3 tool: %s\n%s", sql.c_str(),
                    runCapture("sqlite3 " + fileArg + " " + shellQuoted(QString::fromStdString(sql))).c_str());
        // This text contains both double and single quotes, so it has to pass through shellQuoted
        // and could not simply be put between single quotes.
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
            // next() also stops being done when a read fails, so the scan counts as complete only
            // if it ended with Missing and saw each receipt.
            require(r.isMissing() && n == count, "scan by next() saw " + std::to_string(n) + " receipts");
        }));
        scanPage.push_back(timeMs([&] {
            std::int64_t n = 0;
            Bound bound = Bound::edge();
            for (;;) {
                Result error = Result::done();
                std::vector<Record> rows = t.page(byDate, Direction::Forward, bound, 500, &error);
                // Checked before the size, because a failed read could otherwise pass for the
                // short page that ends the scan.
                require(!error.isFailed(), "page failed");
                n += std::int64_t(rows.size());
                // Only a full page leads to another read, so rows.back() is never taken from an
                // empty page. With 1000000 receipts there are 2000 full pages, and a further empty
                // one ends the loop.
                if (rows.size() < 500)
                    break;
                bound = Bound::row(rows.back());
            }
            require(n == count, "scan by page() saw " + std::to_string(n) + " receipts");
        }));
    }
    // The tool prints the number followed by a line break. Comparing it here confirms, before the
    // tool is timed, that it reads the same receipts.
    const std::string expected = std::to_string(count) + "\n";
    require(runCapture("sqlite3 " + fileArg + " 'SELECT count(*) FROM records;'") == expected,
            "sqlite3 counts another number of receipts");
    for (int i = 0; i < toolReps; ++i) {
        // Measures a run that reads no receipts. Its median is later subtracted from that of
        // count(*), which is tiny enough for the process start to matter.
        toolStart.push_back(timeCommand("sqlite3 " + fileArg + " 'SELECT 1;' >/dev/null"));
        toolCount.push_back(timeCommand("sqlite3 " + fileArg + " 'SELECT count(*) FROM records;' >/dev/null"));
        toolAll.push_back(timeCommand("sqlite3 " + fileArg + " '" + sqlSelectAll + ";' >/dev/null"));
        rawCount.push_back(timeMs([&] {
            // The statement is prepared inside the sample, since the tool also has to prepare its
            // own on each run.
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
                // A short page ends the walk early, and an empty one ends it here. With 1000000
                // receipts the 15625th page is full at 64 rows, so one more call, returning
                // nothing, is needed to stop.
                while (!rows.empty()) {
                    n += std::int64_t(rows.size());
                    if (rows.size() < 64)
                        break;
                    // The pairs hold (rowid, date) but rawRows takes the day first, hence second
                    // before first. Both values are copied into the arguments before rows is
                    // replaced.
                    rows = rawRows(sts, rows.back().second, rows.back().first, 64);
                }
                require(n == count, "raw page walk saw " + std::to_string(n) + " receipts");
            }));
        printStats(which == 0 ? "in process, pages of 64, row value (as next())"
                              : "in process, pages of 64, two statements",
                   samples);
    }
    // All of these are milliseconds, so the ratios have no unit. The rates below multiply by 1000:
    // 1000000 receipts in 2000 ms are 500000 per second.
    const double mNext = stats(scanNext).median, mPage = stats(scanPage).median;
    const double mCount = stats(toolCount).median, mAll = stats(toolAll).median, mRaw = stats(rawAll).median;
    std::printf("  ratios             %18s %18s %18s\n", "/ tool count(*)", "/ tool SELECT *", "/ in-process *");
    std::printf("  next() scan        %18.1f %18.2f %18.2f\n", mNext / mCount, mNext / mAll, mNext / mRaw);
    std::printf("  page(500) scan     %18.1f %18.2f %18.2f\n", mPage / mCount, mPage / mAll, mPage / mRaw);
    std::printf("  (the tool's count(*) less its process start: %.3f ms)\n", mCount - stats(toolStart).median);
    std::printf("  rows per second: next() %.0f, page(500) %.0f\n", double(count) / mNext * 1000.0,
                double(count) / mPage * 1000.0);

    // ------------------------------------------------------------ saving
    // As the program saves a receipt: the form reserves its number when it
    // opens (a committed transaction of its own), the clerk fills it, and the
    // store writes the rest over the reserved record (another). The anchor is
    // SQLite alone adding one whole receipt and committing, on its own
    // connection to the same file with the same settings.
    std::printf("\none receipt saved as the program does it, %d receipts\n", reps);
    std::printf("  synchronous = FULL in WAL mode: every commit waits for an fsync of the log\n");
    {
        std::vector<double> reserve, store, insert;
        SQLite::Database anchor(file.toStdString(), SQLite::OPEN_READWRITE);
        // SQLite keeps this setting per connection, so it must be given again here. WAL mode is
        // recorded in the file and needs no such line.
        anchor.exec("PRAGMA synchronous = FULL");
        SQLite::Statement add(anchor, insertSql(receipts()));
        Generator g;
        // A fixed seed makes the random draws repeat, so runs can be compared on the same
        // sequence.
        g.rng.seed(99);
        Record filled(receipts());
        for (int i = 0; i < reps; ++i) {
            const Receipt r = makeReceipt(g, count, count);
            const auto start = Clock::now();
            t.clearBuffer();
            require(t.addAutoNumbered().isDone(), "addAutoNumbered failed");
            const auto reserved = Clock::now();
            // The reserved number and rowid are kept aside while fillBuffer writes the generated
            // receipt into the buffer, then put back. Without them put() would no longer be aimed
            // at the reserved record.
            const std::int64_t number = t.buffer().integer("NRORECIBO");
            const std::int64_t row = t.buffer().rowId();
            fillBuffer(t.buffer(), r);
            t.buffer().setInteger("NRORECIBO", number);
            t.buffer().setRowId(row);
            // Starts a second clock reading, so that filling the buffer, the clerk's part, counts
            // neither as reserving nor as storing.
            const auto filledAt = Clock::now();
            require(t.put().isDone(), "put failed");
            reserve.push_back(msBetween(start, reserved));
            store.push_back(msSince(filledAt));
            // Each pass uses two numbers, one for the program and one for the anchor. With 1000000
            // receipts the program gets 1000001, 1000003 and so on, and the anchor 1000002,
            // 1000004. Any other number means that the file held extra receipts or that a save was
            // lost.
            require(number == count + 1 + 2 * i, "unexpected receipt number");

            // The anchor's receipt takes the next number, so the clean-up finds it.
            fillBuffer(filled, r);
            filled.setInteger("NRORECIBO", number + 1);
            insert.push_back(timeMs([&] {
                // Takes the write lock at the start instead of at the first insert. The program's
                // own transaction must already be committed, since SQLite allows one writer at a
                // time.
                anchor.exec("BEGIN IMMEDIATE");
                bindRecord(add, filled);
                add.exec();
                // Ends the insert before the commit and readies the statement for the next pass,
                // where bindRecord gives it new values.
                add.reset();
                anchor.exec("COMMIT");
            }));
        }
        printStats("number reserved (addAutoNumbered, committed)", reserve);
        printStats("receipt stored over it (put, committed)", store);
        printStats("anchor: SQLite's INSERT + COMMIT of one receipt", insert);
        std::printf("  ratio store / anchor: median %.2f; reserve + store / anchor: %.2f\n",
                    stats(store).median / stats(insert).median,
                    (stats(reserve).median + stats(store).median) / stats(insert).median);
    }
    // The anchor's connection closed with its block, so after these two lines none of the
    // connections opened in main is left when the clean-up runs.
    t.close();
    rawDb.reset();   // so the clean-up's checkpoint is not held back by a reader
    // Called for its effect as well as its answer: the file now holds 400 receipts above count,
    // two for each of the 200 passes, and the next run relies on finding exactly count again.
    require(cachedFileUsable(file, count), "cannot remove the receipts added by the benchmark");
    std::printf("\nthe receipts added by the saving figures were removed; the file is ready for the next run\n");
    return 0;
}
