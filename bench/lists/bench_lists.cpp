// Times the category list and the receipt list over large generated files.
// First the receipt list as a window shows it: each repetition a new window
// (its own Table, so nothing remembered from before), its model in the list
// view of the list windows on the offscreen platform, painted once after each
// step: opening, its first locate by date, a tab switch to the plate order
// (the highlighted receipt kept) and a first locate there, the switch back,
// and the list back after a form. Each with its anchor measured in the same
// run: one index seek, or count(*), through SQLite's own interface. Then, on
// the models without painting: opening a list up to its first page being
// ready, locating a value up to the located rows being ready, and jumping to
// the middle and to the end.
//
//   bench_lists [--servidor URI] [folder [records [reps]]]     default <temp>/dvk-bench 1000000 50
//
// The generated files are kept in the folder, so later runs skip generation;
// the receipt file is the one bench_store uses. With --servidor (or
// DVK_BENCH_PG) the lists are on a PostgreSQL server: the files' records are
// copied into it first (bench/lists/on_server.sh starts a throw-away one),
// and the anchors are the server's own.
#include "CategoryNames.h"
#include "Date.h"
#include "ListBench.h"
#include "ListView.h"
#include "NumberLocale.h"
#include "PagedTableModel.h"
#include "ReceiptFile.h"
#include "Record.h"
#include "ServerCopy.h"
#include "Table.h"
#include "Tables.h"
#include "Timing.h"
#include "postgres/PgLocation.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPixmap>
#include <QTableView>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace dvk;
using namespace bench;

namespace {

// Milliseconds, handed to printStats with the measures on the bare models. The window's measures
// pass tighter limits of their own, 5 and 1.
constexpr double target = 50.0;

// One list as its window opens it: the table, the first tab's key and the
// columns (with the names the receipt list looks up).
struct List {
    const char *name;
    TableId id;
    // A path, or with a server the location serverCopy returned; openTables hands either to
    // Table::open.
    QString file;
    QString key;
    // Takes the category names because the receipt columns need them; the category list's function
    // ignores its argument.
    std::function<std::vector<ListColumn>(std::shared_ptr<CategoryNames>)> columns;
    // Decides whether openTables opens the category file too. When false, the names stay a null
    // pointer.
    bool looksUpNames;
};

// What a list holds open besides its model: its table and, for the receipt
// list, the category names.
struct Opened {
    // Held by pointer, so the Table stays at the same address when an Opened is returned or moved,
    // and a model made on it keeps a good reference.
    std::unique_ptr<Table> table;
    std::shared_ptr<CategoryNames> names;
};

// Opens a new Table at each call, so the caller chooses whether that cost falls inside its clock.
// The category file is passed apart, since it may be a server location as well.
Opened openTables(const List &list, const QString &categoryFile)
{
    Opened o{std::make_unique<Table>(tableDef(list.id)), {}};
    require(o.table->open(list.file, ownerKey).opened(), "cannot open " + list.file.toStdString());
    if (list.looksUpNames) {
        o.names = std::make_shared<CategoryNames>(TableId::Rubros);
        require(o.names->open(categoryFile, ownerKey), "cannot open the category names");
    }
    return o;
}

// The model is made on the table inside `o`, so `o` has to outlive it. The callers declare the
// Opened first, which destroys the model before the table.
std::unique_ptr<PagedTableModel> model(const List &list, Opened &o)
{
    return makeList(*o.table, list.columns(o.names), o.names);
}

// A probe for locating: the key field of the list's key set to `value`.
using Probe = std::function<Record(int rep)>;

// The anchors: the engine alone, on a connection of its own, through its own interface.
class Anchor {
public:
    // The anchors are held as unique_ptr<Anchor>, so deleting one through the base must reach the
    // derived destructor that closes its connection.
    virtual ~Anchor() = default;
    virtual double seekDate(int day) = 0;
    virtual double seekPlate(const QByteArray &plate) = 0;
    virtual double count() = 0;
};

class FileAnchor final : public Anchor {
public:
    explicit FileAnchor(const QString &file)
    {
        // Read-only, so measuring cannot change the file. NOMUTEX leaves out SQLite's locking of
        // the connection, which therefore must not be used by two threads at once.
        require(sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) ==
                    SQLITE_OK,
                "cannot open " + file.toStdString());
    }
    ~FileAnchor() override { sqlite3_close(m_db); }

    double seekDate(int day) override
    {
        // Asks for the first record at or after the day, equal days ordered by rowid. LIMIT 1 ends
        // the scan there, so with an index on the date this costs one descent.
        return time("SELECT rowid FROM records WHERE FECHACOBRO >= ?1 ORDER BY FECHACOBRO, rowid LIMIT 1",
                    [&](sqlite3_stmt *st) { sqlite3_bind_int(st, 1, day); });
    }
    double seekPlate(const QByteArray &plate) override
    {
        return time("SELECT rowid FROM records WHERE DOMINIO >= ?1 ORDER BY DOMINIO, rowid LIMIT 1", [&](sqlite3_stmt *st) {
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the statement does not
            // depend on how long `plate` lives.
            sqlite3_bind_text(st, 1, plate.constData(), int(plate.size()), SQLITE_TRANSIENT);
        });
    }
    double count() override
    {
        // This statement has no parameter, so its bind function does nothing.
        return time("SELECT count(*) FROM records", [](sqlite3_stmt *) {});
    }

private:
    // The time of one run of `sql` to its end, its one parameter bound by `bind`.
    double time(const char *sql, const std::function<void(sqlite3_stmt *)> &bind)
    {
        // The clock covers preparing, binding, stepping and finalizing, since a single use of the
        // engine pays for all four.
        return timeMs([&] {
            sqlite3_stmt *st = nullptr;
            require(sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) == SQLITE_OK, std::string("cannot prepare ") + sql);
            bind(st);
            int steps = 0;
            // Stepping goes on until no row is left, and the count is checked after the finalize.
            // A query without rows is thus an error, not a very fast sample.
            while (sqlite3_step(st) == SQLITE_ROW)
                ++steps;
            sqlite3_finalize(st);
            require(steps > 0, std::string("no row from ") + sql);
        });
    }

    sqlite3 *m_db = nullptr;
};

// The server alone, as the engine orders the keys (its expression indexes):
// each statement sent with its parameter and read to its end.
class ServerAnchor final : public Anchor {
public:
    // The table name is put in double quotes once, here. PostgreSQL would otherwise fold it to
    // lower case and reject characters such as a slash.
    ServerAnchor(const QString &server, const QString &table)
        : m_conn(PQconnectdb(server.toUtf8().constData())), m_table('"' + table.toStdString() + '"')
    {
        // PQconnectdb hands back a connection object even when connecting failed, so success has
        // to be read from its status, and the reason from the same object.
        require(PQstatus(m_conn) == CONNECTION_OK, std::string("cannot connect: ") + PQerrorMessage(m_conn));
    }
    ~ServerAnchor() override { PQfinish(m_conn); }

    double seekDate(int day) override
    {
        // The day travels as text with no type given, so the cast makes the server compare it as a
        // number.
        return time("SELECT rowid FROM " + m_table + " WHERE \"FECHACOBRO\" >= $1::bigint ORDER BY \"FECHACOBRO\", rowid LIMIT 1",
                    QByteArray::number(day));
    }
    double seekPlate(const QByteArray &plate) override
    {
        // Lowers the ASCII letters and compares by bytes, so AB123CD and ab123cd are the same key
        // whatever the database's own collation. It has to match the expression of the index, or
        // the server cannot use that index for the seek.
        const std::string folded = "translate(%1, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz') COLLATE \"C\"";
        // Puts a term in place of %1. The column in WHERE, the parameter and the column in ORDER
        // BY all go through it, so the three cannot drift apart.
        const auto fold = [&](const std::string &term) { return QString::fromStdString(folded).arg(QString::fromStdString(term)).toStdString(); };
        return time("SELECT rowid FROM " + m_table + " WHERE " + fold("\"DOMINIO\"") + " >= " + fold("$1::text") + " ORDER BY "
                        + fold("\"DOMINIO\"") + ", rowid LIMIT 1",
                    plate);
    }
    // Without a parameter, `time` sends a parameter count of 0 and the server ignores the null
    // entry in its array.
    double count() override { return time("SELECT count(*) FROM " + m_table, std::nullopt); }

private:
    double time(const std::string &sql, const std::optional<QByteArray> &parameter)
    {
        return timeMs([&] {
            // Just points into `parameter`, which the caller keeps alive until the call returns.
            const char *values[] = {parameter ? parameter->constData() : nullptr};
            // Waits for the whole result, so the time includes the round trip and the reading of
            // the rows. The null types let the server take them from the casts, and the final 0
            // asks for text results.
            PGresult *r = PQexecParams(m_conn, sql.c_str(), parameter ? 1 : 0, nullptr, values, nullptr, nullptr, 0);
            // Judged before PQclear frees the result; the check itself comes after, so a failed
            // statement does not skip the release.
            const bool rows = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0;
            PQclear(r);
            require(rows, "no row from " + sql);
        });
    }

    PGconn *m_conn;
    const std::string m_table;
};

// One painting of the view, as the window's first show or its next frame.
void paint(QWidget &view)
{
    // grab() renders into a pixmap before it returns, so the painting falls inside the caller's
    // clock without an event loop running.
    const QPixmap shot = view.grab();
    require(!shot.isNull(), "the list view did not paint");
}

// Divides median by median, so a few slow samples on either side hardly move it: 0.300 ms over an
// anchor of 0.010 ms prints 30.0.
void printRatio(const char *label, const std::vector<double> &ours, const std::vector<double> &anchor)
{
    std::printf("    %-48s %.1f (median %.3f ms / anchor %.3f ms)\n", label, stats(ours).median / stats(anchor).median,
                stats(ours).median, stats(anchor).median);
}

// Shows how far down the list the located rows were, to read the times of the jumps beside it. The
// rows become doubles because `stats` works on those.
void printRowSpread(const std::vector<int> &rows)
{
    std::vector<double> v(rows.begin(), rows.end());
    const Stats s = stats(v);
    std::printf("    (located rows: min %.0f, median %.0f, max %.0f)\n", s.min, s.median, s.max);
}

} // namespace

int main(int argc, char **argv)
{
    setProgramName("bench_lists");
    // Before Qt sees the arguments.
    QString server = qEnvironmentVariable("DVK_BENCH_PG");
    if (argc > 2 && std::string(argv[1]) == "--servidor") {
        server = QString::fromLocal8Bit(argv[2]);
        // The program's name moves to where the shifted array will begin. From "prog --servidor
        // URI folder 5000" remains "prog folder 5000", so the positions read below are the same
        // with and without the option.
        argv[2] = argv[0];
        argc -= 2;
        argv += 2;
    }
    // Has to be set before the QApplication is made, which chooses its platform then. A platform
    // already named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Qt has just set the C library's locale from the desktop's: numbers keep their point.
    dvk::keepNumbersInC();
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir(QDir::tempPath()).filePath(QStringLiteral("dvk-bench"));
    // atoll gives 0 for text that is no number, which the check of at least 1000 then refuses; the
    // repetitions are caught by their own check in the same way.
    const std::int64_t count = argc > 2 ? std::atoll(argv[2]) : 1000000;
    const int reps = argc > 3 ? std::atoi(argv[3]) : 50;
    require(count >= 1000, "at least 1000 records");
    require(reps >= 1, "at least one repetition");
    require(QDir().mkpath(folder), "cannot create " + folder.toStdString());
    const QString receiptFile = receiptFileName(folder, count);
    const QString categoryFile = categoryFileName(folder, count);

    std::printf("bench_lists: %lld records per list in %s, %d reps per measure\n", static_cast<long long>(count),
                qPrintable(folder), reps);
    printMachine();
    ensureReceiptFile(receiptFile, count, "receipt file");
    ensureCategoryFile(categoryFile, count, "category file");
    std::printf("file sizes: receipts %.1f MB, categories %.1f MB\n", double(QFileInfo(receiptFile).size()) / 1e6,
                double(QFileInfo(categoryFile).size()) / 1e6);
    warmFileCache(receiptFile);
    warmFileCache(categoryFile);
    // The lists' locations: the files themselves, or their tables on the server.
    const QString receiptList = server.isEmpty() ? receiptFile : serverCopy(receiptFile, tableDef(TableId::Recibos), count, server);
    const QString categoryList =
        server.isEmpty() ? categoryFile : serverCopy(categoryFile, tableDef(TableId::Rubros), count, server);
    if (!server.isEmpty())
        std::printf("on the PostgreSQL server: anchors are the server's own statements\n");
    // The file anchor opens the generated file; the server anchor takes the table's name out of
    // the list's location, so it queries the very table the list shows.
    const auto anchorOf = [&]() -> std::unique_ptr<Anchor> {
        if (server.isEmpty())
            return std::make_unique<FileAnchor>(receiptFile);
        QString error;
        return std::make_unique<ServerAnchor>(server, PgLocation::parse(receiptList, error)->table);
    };

    const List categories{"category list", TableId::Rubros, categoryList, QStringLiteral("x_Descrip"),
                          [](std::shared_ptr<CategoryNames>) { return categoryListColumns(); }, false};
    const List receipts{"receipt list", TableId::Recibos, receiptList, QStringLiteral("x_FechaCobro"),
                        [](std::shared_ptr<CategoryNames> names) { return receiptListColumns(std::move(names)); },
                        true};
    // The models number their rows with int, so the row arithmetic below uses this and not the
    // 64-bit count.
    const int rowCount = int(count);

    // ------------------------------------------------------------ a window
    std::printf("\nthe receipt list as a new window shows it: its own Table, the list view painted once when it\n"
                "opens, then each step with the view following the model (its paints timed apart)\n");
    {
        // The values sought are drawn before the loop, one per repetition, so choosing them falls
        // in no measure. The dates come as the text of their day numbers.
        const std::vector<QString> plates = existingPlates(receiptFile, count, reps);
        const std::vector<QString> days = existingTexts(receiptFile, "FECHACOBRO", count, reps, 13);
        // One connection serves all repetitions and is opened outside the clocks, so the anchors
        // time statements and not connecting.
        const std::unique_ptr<Anchor> anchor = anchorOf();
        std::vector<double> opening, openingTables, openingModel, openingView, firstPaint, byDate, toPlates, byPlate, toDates, back, repaint;
        std::vector<double> seekDate, seekPlate, counting;
        std::vector<double> locateDate, locatePlate;
        int sampledAtOpening = 0;
        int lastUnsampled = -1;
        for (int i = 0; i < reps; ++i) {
            // Both probes are ready before the clock starts. Only the key field is set, which is
            // what the list is asked to find.
            Record dateProbe(tableDef(TableId::Recibos));
            dateProbe.setDate("FECHACOBRO", Date::fromDayNumber(std::int32_t(days[size_t(i)].toInt())));
            Record plateProbe(tableDef(TableId::Recibos));
            plateProbe.setText("DOMINIO", plates[size_t(i)]);

            auto start = Clock::now();
            Opened o = openTables(receipts, categoryList);
            // These instants split the opening into tables, model and view; the three parts add up
            // to the whole but for the time spent storing the samples.
            const auto tablesOpen = Clock::now();
            auto m = model(receipts, o);
            m->setKey(QStringLiteral("x_FechaCobro"));
            const auto keyed = Clock::now();
            openingTables.push_back(msBetween(start, tablesOpen));
            openingModel.push_back(msBetween(tablesOpen, keyed));
            // Declared after the model it is given, so it is destroyed before it at the end of the
            // repetition.
            std::unique_ptr<ListView> view = std::make_unique<ListView>(m.get());
            // Sized before anything is highlighted or painted, so that the view has its real
            // number of rows to show. If visibleRows were 30 and a row 24 pixels, the height would
            // be 31 times 24, or 744.
            view->resize(view->columnsWidth() + 40, (visibleRows + 1) * view->table()->verticalHeader()->defaultSectionSize());
            view->highlightRow(0);
            opening.push_back(msSince(start));
            openingView.push_back(msSince(keyed));
            // Timed apart from the opening, whose sample has already been stored.
            firstPaint.push_back(timeMs([&] { paint(*view); }));
            require(m->rowCount() == rowCount, "the list counts another number of records");

            // `into` gets the time until the row is highlighted, and a second vector the model's
            // share of it. That second vector is chosen by the address of `into`: byDate goes with
            // locateDate, and another vector would land in locatePlate.
            const auto located = [&](const Record &probe, std::vector<double> &into) {
                const auto from = Clock::now();
                const int row = m->locate(probe);
                const auto found = Clock::now();
                view->highlightRow(row);
                into.push_back(msSince(from));
                (&into == &byDate ? locateDate : locatePlate).push_back(msBetween(from, found));
            };
            // As the window switches its tab: the new order, the highlighted receipt found again in it.
            const auto switched = [&](const char *key, std::vector<double> &into) {
                const auto from = Clock::now();
                // The record is copied before setKey, because the pointer from recordAt belongs to
                // the model, which is about to change its order.
                const std::optional<Record> current = [&]() -> std::optional<Record> {
                    const Record *r = m->recordAt(view->highlightedRow());
                    return r ? std::optional<Record>(*r) : std::nullopt;
                }();
                m->setKey(QString::fromLatin1(key));
                // A receipt not found in the new order, or none highlighted before, falls back to
                // row 0.
                view->highlightRow(current ? std::max(0, m->rowOf(*current)) : 0);
                into.push_back(msSince(from));
            };
            // Whether the samples of the windows before serve this one from its start.
            const KeyDef &byDateKey = *o.table->def().key(QStringLiteral("x_FechaCobro"));
            const KeyDef &byPlateKey = *o.table->def().key(QStringLiteral("x_Dominio"));
            // Asked before this window's first locate, so the answer shows what earlier windows
            // left behind and not what this one is about to cause.
            if (o.table->positionsSampled(byDateKey) && o.table->positionsSampled(byPlateKey))
                ++sampledAtOpening;
            else
                lastUnsampled = i;
            located(dateProbe, byDate);
            // Compares just the date, since many receipts can share one and locating promises a
            // record with that value. The check comes after the sample is stored.
            require(m->recordAt(view->highlightedRow())->date("FECHACOBRO") == dateProbe.date("FECHACOBRO"),
                    "located another date");
            switched("x_Dominio", toPlates);
            located(plateProbe, byPlate);
            require(m->recordAt(view->highlightedRow())->text("DOMINIO").compare(plates[size_t(i)], Qt::CaseInsensitive) == 0,
                    "located another plate");
            switched("x_FechaCobro", toDates);
            // Back from a form: the list counts again and highlights the receipt the form had.
            {
                // Copied for the same reason as in the tab switch: the reload may drop the page
                // the pointer leads into.
                const Record written = *m->recordAt(view->highlightedRow());
                const auto from = Clock::now();
                m->reload();
                view->highlightRow(m->rowOf(written));
                back.push_back(msSince(from));
            }
            repaint.push_back(timeMs([&] { paint(*view); }));

            // The anchors seek the same date and plate as the window did, but after it, so they
            // cannot have brought those pages into memory for its locates in this repetition.
            seekDate.push_back(anchor->seekDate(dateProbe.date("FECHACOBRO").dayNumber()));
            seekPlate.push_back(anchor->seekPlate(plates[size_t(i)].toUtf8()));
            counting.push_back(anchor->count());
        }
        std::printf("  windows whose both orders were sampled when they opened: %d of %d", sampledAtOpening, reps);
        // -1 means that no window lacked its samples. The index is printed counted from one, so 0
        // reads as window 1.
        if (lastUnsampled >= 0)
            std::printf(" (the last one not: window %d)", lastUnsampled + 1);
        std::printf("\n");
        // The first samples are shown apart because medians would hide them; at least one
        // repetition is required, so the vectors are not empty.
        std::printf("  the first window of the process: first locate by date %.2f ms, by plate %.2f ms, tab switch %.2f ms\n",
                    byDate.front(), byPlate.front(), toPlates.front());
        printStats("opening: Table, model, count, view, first row", opening, 5, true);
        printStats("  of it the Table and the category names opened", openingTables);
        printStats("  of it the model and setKey (counts the records)", openingModel);
        printStats("  of it the list view made, its first row highlighted", openingView);
        printStats("its first paint (grab)", firstPaint);
        printStats("first locate by date, highlighted", byDate, 1, true);
        printStats("  of it the model's locate (count, page read)", locateDate);
        printStats("tab switch to x_Dominio, receipt kept", toPlates, 5, true);
        printStats("first locate by plate, highlighted", byPlate, 1, true);
        printStats("  of it the model's locate (count, page read)", locatePlate);
        printStats("tab switch back to x_FechaCobro", toDates, 5, true);
        printStats("back after a form: count, receipt highlighted", back, 5, true);
        printStats("a later paint of the view (grab)", repaint);
        printStats("anchor: one index seek by date", seekDate);
        printStats("anchor: one index seek by plate", seekPlate);
        printStats("anchor: count(*)", counting);
        std::printf("  ratios to the anchors\n");
        printRatio("first locate by date / seek", byDate, seekDate);
        printRatio("first locate by plate / seek", byPlate, seekPlate);
        printRatio("opening / count(*)", opening, counting);
        printRatio("back after a form / count(*)", back, counting);
        const auto p90 = [](const std::vector<double> &v) { return stats(v).p90; };
        std::printf("\n| %lld receipts | median / p90 | anchor median / p90 | ratio (medians) |\n|---|---|---|---|\n",
                    static_cast<long long>(count));
        // A null anchor prints dashes in its two columns. With one, a median of 3.00 ms over 0.010
        // ms gives a ratio of 300.
        const auto row = [&](const char *label, const std::vector<double> &v, const std::vector<double> *a) {
            if (a)
                std::printf("| %s | %.2f / %.2f ms | %.3f / %.3f ms | %.0f |\n", label, stats(v).median, p90(v),
                            stats(*a).median, p90(*a), stats(v).median / stats(*a).median);
            else
                std::printf("| %s | %.2f / %.2f ms | – | – |\n", label, stats(v).median, p90(v));
        };
        // Opening is set against count(*) because setKey counts the records, which a single seek
        // would not compare with.
        row("open the list (its view made)", opening, &counting);
        row("its first paint", firstPaint, nullptr);
        row("first locate by date", byDate, &seekDate);
        row("first locate by plate", byPlate, &seekPlate);
        row("tab switch, date to plate", toPlates, nullptr);
        row("tab switch, plate to date", toDates, nullptr);
        row("back after a form", back, &counting);
        row("a later paint of the list view", repaint, nullptr);
    }

    // ------------------------------------------------------------ opening
    std::printf("\nopening a list: model, setKey, the first %d rows ready (record and every column's text)\n",
                visibleRows);
    for (const List *list : {&categories, &receipts}) {
        std::printf(" %s, by %s (its first tab)\n", list->name, qPrintable(list->key));
        // First, as the first list of the process: every repetition opens its
        // own table (and category names), as a new window does.
        std::vector<double> fresh;
        for (int i = 0; i < reps; ++i) {
            const auto start = Clock::now();
            Opened o = openTables(*list, categoryList);
            auto m = model(*list, o);
            m->setKey(list->key);
            readVisibleFrom(*m, 0);
            // Taken before the model and the tables go out of scope, so closing them is not part
            // of the sample.
            fresh.push_back(msSince(start));
            require(m->rowCount() == rowCount, "the list counts another number of records");
        }
        std::printf("  the first one in the process, its table opened too: %.3f ms\n", fresh.front());
        printStats("fresh Table (and names) opened, then the list", fresh, target, true);

        // The table opened once: a fresh model on it each time.
        Opened o = openTables(*list, categoryList);
        std::vector<double> whole, setKey, page;
        for (int i = 0; i < reps; ++i) {
            const auto start = Clock::now();
            auto m = model(*list, o);
            m->setKey(list->key);
            const auto keyed = Clock::now();
            readVisibleFrom(*m, 0);
            const auto ready = Clock::now();
            // Both parts use the same middle instant, so setKey and page add up to the whole.
            whole.push_back(msBetween(start, ready));
            setKey.push_back(msBetween(start, keyed));
            page.push_back(msBetween(keyed, ready));
        }
        printStats("table open already, fresh model", whole, target, true);
        printStats("  of it model and setKey (counts the records)", setKey);
        printStats("  of it the first rows (one page read)", page);
        // The same count through the Table without a model, to show how much of setKey is
        // counting.
        const std::vector<double> counted = [&] {
            std::vector<double> v;
            for (int i = 0; i < reps; ++i)
                v.push_back(timeMs([&] { (void)o.table->count(); }));
            return v;
        }();
        printStats("  Table::count() alone", counted);
    }

    // ------------------------------------------------------------ locating
    std::printf("\nlocating: locate(probe), then the located row and the %d after it ready;\n"
                "a fresh model each time, its first page read before the clock starts\n",
                visibleRows - 1);
    struct Locating {
        const List *list;
        // Can differ from the list's first tab: the categories are located by x_id as well as by
        // x_Descrip.
        QString key;
        const char *what;
        Probe probe;
        // Compares the key field alone, because records with equal values are equally good
        // answers.
        std::function<bool(const Record &found, const Record &probe)> agrees;
    };
    const std::vector<QString> tramites = existingTexts(categoryFile, "TRAMITE", count, reps, 11);
    const std::vector<QString> plates = existingPlates(receiptFile, count, reps);
    const std::vector<QString> days = existingTexts(receiptFile, "FECHACOBRO", count, reps, 13);
    // The fixed seed gives the same ids in each run with the same number of records, so runs can
    // be compared.
    std::mt19937 rng(17);
    std::vector<int> ids;
    // The upper limit is the smaller of the id cycle and the number of records, so a short file is
    // not asked for ids past its last record.
    for (int i = 0; i < reps; ++i)
        ids.push_back(std::uniform_int_distribution<int>(1, std::min<int>(categoryIdCycle, rowCount))(rng));
    auto textProbe = [](TableId id, const char *field, const std::vector<QString> &values) {
        // Captures the caller's vector by reference, so it has to be a named one that outlives
        // `locatings`; a temporary would be gone before the first probe is made.
        return [id, field, &values](int rep) {
            Record r(tableDef(id));
            r.setText(QString::fromLatin1(field), values[size_t(rep)]);
            return r;
        };
    };
    auto sameText = [](const char *field) {
        return [field](const Record &found, const Record &probe) {
            const QString f = QString::fromLatin1(field);
            return found.text(f).compare(probe.text(f), Qt::CaseInsensitive) == 0;
        };
    };
    // The id and date probes refer to `ids` and `days` in place and index them by repetition, so
    // both need at least `reps` entries.
    const std::vector<Locating> locatings = {
        {&categories, QStringLiteral("x_Descrip"), "an existing TRAMITE", textProbe(TableId::Rubros, "TRAMITE", tramites),
         sameText("TRAMITE")},
        {&categories, QStringLiteral("x_id"), "an id",
         [&](int rep) {
             Record r(tableDef(TableId::Rubros));
             r.setInteger("ID", ids[size_t(rep)]);
             return r;
         },
         [](const Record &found, const Record &probe) { return found.integer("ID") == probe.integer("ID"); }},
        {&receipts, QStringLiteral("x_FechaCobro"), "an existing collection date",
         [&](int rep) {
             Record r(tableDef(TableId::Recibos));
             r.setDate("FECHACOBRO", Date::fromDayNumber(std::int32_t(days[size_t(rep)].toInt())));
             return r;
         },
         [](const Record &found, const Record &probe) { return found.date("FECHACOBRO") == probe.date("FECHACOBRO"); }},
        {&receipts, QStringLiteral("x_Dominio"), "an existing plate", textProbe(TableId::Recibos, "DOMINIO", plates),
         sameText("DOMINIO")},
    };
    for (const Locating &l : locatings) {
        std::printf(" %s, by %s, %s at random\n", l.list->name, qPrintable(l.key), l.what);
        // One open table serves all repetitions of a case, while the models are new, so pages a
        // model has cached do not help the next one.
        Opened o = openTables(*l.list, categoryList);
        std::vector<double> whole, locate, rows;
        std::vector<int> located;
        for (int i = 0; i < reps; ++i) {
            auto m = model(*l.list, o);
            m->setKey(l.key);
            readVisibleFrom(*m, 0);
            // Made before the clock starts, so building the record is not counted as locating.
            const Record probe = l.probe(i);
            const auto start = Clock::now();
            const int row = m->locate(probe);
            const auto found = Clock::now();
            readVisibleFrom(*m, row);
            const auto ready = Clock::now();
            whole.push_back(msBetween(start, ready));
            locate.push_back(msBetween(start, found));
            rows.push_back(msBetween(found, ready));
            located.push_back(row);
            // The row is tested first, so recordAt is not asked for a negative one when nothing
            // was found.
            require(row >= 0 && l.agrees(*m->recordAt(row), probe), std::string("located another value: ") + l.what);
        }
        printStats("locate and the located rows ready", whole, target, true);
        printStats("  of it locate() (counts the records before)", locate);
        printStats("  of it the located rows (jump by offset, one page)", rows);
        printRowSpread(located);
    }

    // ------------------------------------------------------------ scrolling
    std::printf("\nscrolling: a fresh model with its first page read, then rows far away with no page\n"
                "near them cached (a jump by offset)\n");
    for (const List *list : {&categories, &receipts}) {
        std::printf(" %s, by %s\n", list->name, qPrintable(list->key));
        Opened o = openTables(*list, categoryList);
        std::vector<double> middle, last, middleRow, lastRow;
        for (int i = 0; i < reps; ++i) {
            {
                auto m = model(*list, o);
                m->setKey(list->key);
                readVisibleFrom(*m, 0);
                middle.push_back(timeMs([&] { readVisibleFrom(*m, rowCount / 2); }));
                // The last full screen: with 1000000 records and 30 visible rows it would read
                // rows 999970 to 999999. At least 1000 records are required, which keeps the start
                // from being negative as long as a screen is shorter than that.
                last.push_back(timeMs([&] { readRows(*m, rowCount - visibleRows, visibleRows); }));
            }
            {
                // recordAt alone, for the row itself.
                auto m = model(*list, o);
                // Needs a model of its own, since the one above has already read the pages around
                // the middle and the end and would answer from them.
                m->setKey(list->key);
                readVisibleFrom(*m, 0);
                // recordAt gives a null pointer when there is no such row, so the check inside the
                // clock costs a comparison and also proves the row was there.
                middleRow.push_back(timeMs([&] { require(m->recordAt(rowCount / 2), "no middle row"); }));
                lastRow.push_back(timeMs([&] { require(m->recordAt(rowCount - 1), "no last row"); }));
            }
        }
        const std::string mid = "recordAt(" + std::to_string(rowCount / 2) + ")";
        const std::string end = "recordAt(" + std::to_string(rowCount - 1) + "), the last row";
        printStats(mid.c_str(), middleRow, target, true);
        // The joined label is a temporary that lives until the end of this statement, so its
        // c_str() holds for the whole call.
        printStats(("  " + mid + " and the " + std::to_string(visibleRows - 1) + " after it, ready").c_str(),
                   middle, target, true);
        printStats(end.c_str(), lastRow, target, true);
        printStats(("  the last " + std::to_string(visibleRows) + " rows ready").c_str(), last, target, true);
    }
    return 0;
}
