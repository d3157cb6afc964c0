// Times what a clerk waits for in the receipt list as the year grows: a
// locate by date and by plate, a tab switch with the highlighted receipt
// kept, opening the list, coming back after a form has stored a receipt and
// a far jump, on the model with a list view on the offscreen platform,
// painted. Beside them, the anchors SQLite gives on the same file: one index
// seek and a count(*).
//
//   bench_positions [folder [records [reps]]]     default /tmp/dvk-bench 1000000 50
//
// The receipt file is the one bench_store and bench_lists use.
#include "CategoryNames.h"
#include "Date.h"
#include "ListBench.h"
#include "ListView.h"
#include "NumberLocale.h"
#include "PagedTableModel.h"
#include "ReceiptFile.h"
#include "Record.h"
#include "Table.h"
#include "Tables.h"
#include "Timing.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QTableView>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace dvk;
using namespace bench;

namespace {

// Measures list operations by timing small lambdas and keeping their setup outside the clock. The
// run first makes sure the files exist and draws dates and plates that occur in them, then times
// plain SQLite statements, then up to ten short-lived windows, then one window that serves the
// remaining sections. Probe records holding a single field stand in for what the clerk types. The
// sections on the lasting window share its table, model and key order, so their sequence matters:
// each starts from the order the one before left, or sets its own. Receipts stored along the way
// are removed before the next measure.
const KeyDef &key(const char *name)
{
    return *tableDef(TableId::Recibos).key(QString::fromLatin1(name));
}

// The clerk reads the list a moment before typing: the table's key orders
// are sampled meanwhile where the table layer samples them.
template <typename T>
void settle(T &table)
{
    // The requires expression depends on T, so a table type without positionsSampled() drops the
    // whole branch and the function returns at once instead of failing to compile.
    if constexpr (requires(T &t) { t.positionsSampled(key("x_FechaCobro")); }) {
        // The wait ends after 30 seconds even if an order is still unsampled. Nothing is reported
        // then, and the measures go on with whatever the table has.
        const auto until = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < until
               && !(table.positionsSampled(key("x_FechaCobro")) && table.positionsSampled(key("x_Dominio"))))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

Record dateProbe(const QString &day)
{
    // Only the date is filled in. The day arrives as the text of a day number, hence toInt() and
    // not a parse of a calendar date.
    Record r(tableDef(TableId::Recibos));
    r.setDate("FECHACOBRO", Date::fromDayNumber(std::int32_t(day.toInt())));
    return r;
}

Record plateProbe(const QString &plate)
{
    Record r(tableDef(TableId::Recibos));
    r.setText("DOMINIO", plate);
    return r;
}

// Qt alone, for the anchor of coming back after a form: a table view over
// a model of `rows` numbers, one row added at the end, the view shown there.
class CountingModel : public QAbstractTableModel {
public:
    explicit CountingModel(int rows) : m_rows(rows) {}
    // A valid parent means a cell, and cells of a flat table have no children, so both counts
    // answer 0 for it.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 8; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(index.row()) : QVariant();
    }
    void addRow()
    {
        // Qt needs the new row announced before the count changes. First and last are both the old
        // count, the index the row will get: with 1000 rows, row 1000 is announced and the count
        // then becomes 1001.
        beginInsertRows({}, m_rows, m_rows);
        ++m_rows;
        endInsertRows();
    }

private:
    int m_rows;
};

std::vector<double> timeQtRowAdded(int rows, int reps)
{
    CountingModel model(rows);
    QTableView view;
    view.setModel(&model);
    // The size is set and the view grabbed once before the clock starts, so the first layout and
    // painting are not charged to the first repetition.
    view.resize(800, 600);
    (void)view.grab();
    std::vector<double> times;
    for (int i = 0; i < reps; ++i)
        times.push_back(timeMs([&] {
            model.addRow();
            // The target moves down one row each time, with 1000000 rows from 500000 to 500001 and
            // so on, so a repetition never asks for the row already centred.
            view.scrollTo(model.index(rows / 2 + i, 0), QAbstractItemView::PositionAtCenter);
        }));
    return times;
}

// A list window's table, names, model and view.
struct Window {
    // Members are destroyed in reverse order, so the frame goes first, then the model, and the
    // table last. Moving the table below the model would take it away while the model built on it
    // still exists.
    std::unique_ptr<Table> table;
    std::shared_ptr<CategoryNames> names;
    std::unique_ptr<PagedTableModel> model;
    std::unique_ptr<QWidget> frame;
    ListView *view = nullptr;

    Window(const QString &receipts, const QString &categories)
        : table(std::make_unique<Table>(tableDef(TableId::Recibos))),
          names(std::make_shared<CategoryNames>(TableId::Rubros))
    {
        require(table->open(receipts, ownerKey).opened(), "cannot open the receipts");
        require(names->open(categories, ownerKey), "cannot open the category names");
        // The model is made only once both files are open. It shares the names with the columns,
        // while the table is passed by reference and stays owned by this struct.
        model = makeList(*table, receiptListColumns(names), names);
        frame = std::make_unique<QWidget>();
        view = new ListView(model.get(), frame.get());
        // High enough for 25 rows at the default row height plus 30 pixels: rows of 24 pixels give
        // 630.
        view->resize(900, 25 * view->table()->verticalHeader()->defaultSectionSize() + 30);
    }
    // The highlighted row shown: selected, scrolled to and painted.
    void show(int row)
    {
        view->highlightRow(row);
        // Reading starts half a page above the row, so that the rows around it are ready before
        // painting. Near the top the start is held at 0.
        readVisibleFrom(*model, std::max(0, row - visibleRows / 2));
        // repaint() paints before it returns, while update() would only queue the painting for an
        // event loop that main never starts, leaving it out of the measured time.
        view->table()->viewport()->repaint();
    }
};

} // namespace

int main(int argc, char **argv)
{
    setProgramName("bench_positions");
    // Must come before QApplication is constructed, since that is when Qt chooses its platform
    // plugin. It replaces any value set in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Qt has just set the C library's locale from the desktop's: numbers keep their point.
    dvk::keepNumbersInC();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/dvk-bench");
    const std::int64_t count = argc > 2 ? std::atoll(argv[2]) : 1000000;
    const int reps = argc > 3 ? std::atoi(argv[3]) : 50;
    // Also catches arguments that are not numbers, which atoll and atoi usually turn into 0.
    require(count >= 1000 && reps >= 1, "at least 1000 records and one repetition");
    require(QDir().mkpath(folder), "cannot create " + folder.toStdString());
    const QString receiptFile = receiptFileName(folder, count);
    const QString categoryFile = categoryFileName(folder, 1000);
    std::printf("bench_positions: %lld receipts in %s, %d reps per measure\n", static_cast<long long>(count),
                qPrintable(folder), reps);
    printMachine();
    ensureReceiptFile(receiptFile, count, "receipt file");
    ensureCategoryFile(categoryFile, 1000, "category file");
    warmFileCache(receiptFile);

    // Every loop below indexes these lists with numbers up to reps - 1, so each needs at least
    // reps entries.
    const std::vector<QString> days = existingTexts(receiptFile, "FECHACOBRO", count, reps, 13);
    const std::vector<QString> plates = existingPlates(receiptFile, count, reps);
    const int rows = int(count);
    // A fixed seed, so runs with the same arguments draw the same rows. All sections draw from
    // this one generator: adding a draw in one changes the rows of those after it.
    std::mt19937 rng(5);
    auto anyRow = [&] { return std::uniform_int_distribution<int>(0, rows - 1)(rng); };

    // ------------------------------------------------------------ anchors
    {
        SQLite::Database db(receiptFile.toStdString(), SQLite::OPEN_READONLY);
        // The smallest date not before the one asked for, with rowid settling ties, and one step
        // of the statement is enough to get it.
        SQLite::Statement seek(db, "SELECT rowid, FECHACOBRO FROM records WHERE FECHACOBRO >= ? "
                                   "ORDER BY FECHACOBRO, rowid LIMIT 1");
        SQLite::Statement seekPlate(db, "SELECT rowid, DOMINIO FROM records WHERE DOMINIO >= ? "
                                        "ORDER BY DOMINIO, rowid LIMIT 1");
        SQLite::Statement counted(db, "SELECT count(*) FROM records");
        std::vector<double> byDate, byPlate, all;
        for (int i = 0; i < reps; ++i) {
            byDate.push_back(timeMs([&] {
                // A statement that has been stepped must be reset before SQLite accepts a new
                // binding.
                seek.reset();
                seek.bind(1, days[size_t(i)].toInt());
                seek.executeStep();
            }));
            byPlate.push_back(timeMs([&] {
                seekPlate.reset();
                seekPlate.bind(1, plates[size_t(i)].toStdString());
                seekPlate.executeStep();
            }));
            // SQLite stores no row count, so this walks a whole b-tree and grows with the file,
            // unlike the two seeks.
            all.push_back(timeMs([&] {
                counted.reset();
                counted.executeStep();
            }));
        }
        std::printf("\nanchors, SQLite on its own connection\n");
        printStats("one index seek by date", byDate);
        printStats("one index seek by plate", byPlate);
        printStats("count(*)", all);
    }

    // ------------------------------------------------------------ a fresh window
    std::printf("\na fresh window (table, names, model and view), its first page painted, then at once\n");
    {
        std::vector<double> open, firstDate, firstPlate;
        // Opening a window is the costly part, so at most ten are made: 50 repetitions still give
        // 10, and 3 give 3.
        const int fresh = std::min(reps, 10);
        for (int i = 0; i < fresh; ++i) {
            const auto start = Clock::now();
            Window w(receiptFile, categoryFile);
            w.model->setKey(QStringLiteral("x_FechaCobro"));
            w.show(0);
            open.push_back(msSince(start));
            firstDate.push_back(timeMs([&] { w.show(w.model->locate(dateProbe(days[size_t(i)]))); }));
            // The switch to the plate order is outside the clock. The plate figure covers only the
            // locate and the painting after it.
            w.model->setKey(QStringLiteral("x_Dominio"));
            firstPlate.push_back(timeMs([&] { w.show(w.model->locate(plateProbe(plates[size_t(i)]))); }));
        }
        printStats("open the list, first page painted", open);
        printStats("first locate by date, the row painted", firstDate);
        printStats("first locate by plate (after a tab switch)", firstPlate);
    }

    // ------------------------------------------------------------ an open window
    Window w(receiptFile, categoryFile);
    w.model->setKey(QStringLiteral("x_FechaCobro"));
    w.show(0);
    // Close to zero when the table layer has no sampling to wait for.
    const double settled = timeMs([&] { settle(*w.table); });
    std::printf("\nthe window open a moment (the clerk reads it; %.0f ms until both orders were sampled),\n"
                "every step painted\n",
                settled);
    {
        // On the model as bench_lists times it (the located rows ready), then painted.
        std::vector<double> byDate, byPlate, paintedDate, paintedPlate;
        // Neither highlights nor paints, and reads from the located row itself, not from half a
        // page above it as show() does.
        auto located = [&](const Record &probe) {
            const int row = w.model->locate(probe);
            readVisibleFrom(*w.model, row);
        };
        for (int i = 0; i < reps; ++i) {
            byDate.push_back(timeMs([&] { located(dateProbe(days[size_t(i)])); }));
            // Takes the dates from the other end, so that it does not simply repeat the locate
            // just timed: with 50 repetitions, the first round locates day 0 and then paints day
            // 49.
            paintedDate.push_back(timeMs([&] { w.show(w.model->locate(dateProbe(days[size_t(reps - 1 - i)]))); }));
        }
        // The plate probes carry nothing but DOMINIO, so the model has to be in plate order before
        // they are located.
        w.model->setKey(QStringLiteral("x_Dominio"));
        for (int i = 0; i < reps; ++i) {
            byPlate.push_back(timeMs([&] { located(plateProbe(plates[size_t(i)])); }));
            paintedPlate.push_back(timeMs([&] { w.show(w.model->locate(plateProbe(plates[size_t(reps - 1 - i)]))); }));
        }
        printStats("locate by date, the located rows ready", byDate, 1.0);
        printStats("  the same, highlighted and painted", paintedDate);
        printStats("locate by plate, the located rows ready", byPlate, 1.0);
        printStats("  the same, highlighted and painted", paintedPlate);
    }
    {
        std::vector<double> switches;
        for (int i = 0; i < reps; ++i) {
            w.show(anyRow());
            // Copied by value, so the receipt to look for does not depend on what setKey() does to
            // the model's rows.
            const Record current = *w.model->recordAt(w.view->highlightedRow());
            // The section before left the plate order, so round 0 goes to the date order, round 1
            // back to plates, and every round really changes the order. Starting from the date
            // order would make the first switch an empty one.
            const QString next = i % 2 ? QStringLiteral("x_Dominio") : QStringLiteral("x_FechaCobro");
            switches.push_back(timeMs([&] {
                w.model->setKey(next);
                const int row = w.model->rowOf(current);
                require(row >= 0, "the highlighted receipt is lost in the other order");
                w.show(row);
            }));
        }
        printStats("tab switch, the highlighted receipt kept", switches, 5.0, true);
    }
    {
        std::vector<double> opened;
        for (int i = 0; i < reps; ++i)
            opened.push_back(timeMs([&] {
                // The model lives inside the timed lambda, so its destruction is counted as well.
                auto m = makeList(*w.table, receiptListColumns(w.names), w.names);
                m->setKey(QStringLiteral("x_FechaCobro"));
                readVisibleFrom(*m, 0);
            }));
        printStats("open the list on the open table, first page ready", opened, 5.0, true);
    }
    {
        // As the list does after a form: reload, the written receipt highlighted.
        w.model->setKey(QStringLiteral("x_FechaCobro"));
        std::vector<double> back;
        std::vector<std::int64_t> added;
        Table &t = *w.table;
        for (int i = 0; i < reps; ++i) {
            w.show(anyRow());
            t.clearBuffer();
            Generator g;
            fillBuffer(t.buffer(), makeReceipt(g, count + 1 + i, count));
            // Numbers run on from the end of the file: with 1000000 receipts the first stored is
            // 1000001.
            t.buffer().setInteger("NRORECIBO", count + 1 + i);
            require(t.add().isDone(), "cannot store a receipt");
            // A copy taken after add(), so it has the row id of the stored receipt. That id is
            // needed again below to remove it.
            const Record written = t.buffer();
            added.push_back(written.rowId());
            back.push_back(timeMs([&] {
                w.model->reload();
                const int row = w.model->rowOf(written);
                require(row >= 0, "the stored receipt is not in the list");
                w.show(row);
            }));
        }
        printStats("back after a form stored a receipt, it highlighted", back, 5.0, true);
        // Takes the stored receipts out again, so the file and the row count return to what the
        // next measure and later runs expect. fetchRow() makes each one current before remove()
        // acts on it.
        for (std::int64_t id : added) {
            require(t.fetchRow(id).isDone(), "cannot read a stored receipt back");
            require(t.remove().isDone(), "cannot remove a stored receipt");
        }
        w.model->reload();
        // The same with the row count kept (a receipt changed, not added): the
        // difference is the views' pass over every row when the count changes.
        std::vector<double> kept;
        for (int i = 0; i < reps; ++i) {
            w.show(anyRow());
            const int row = anyRow();
            // Reads the rows around this one first, so that recordAt() finds it ready.
            readVisibleFrom(*w.model, row);
            const Record changed = *w.model->recordAt(row);
            // The receipt is fetched and put back with no field set in between, so neither the row
            // count nor its place in the date order changes.
            require(t.fetchRow(changed.rowId()).isDone(), "cannot read a receipt");
            require(t.put().isDone(), "cannot store a receipt");
            kept.push_back(timeMs([&] {
                w.model->reload();
                const int at = w.model->rowOf(changed);
                require(at >= 0, "the changed receipt is not in the list");
                w.show(at);
            }));
        }
        printStats("  the same, a receipt changed (row count kept)", kept);
        printStats("  anchor: Qt alone, a row added to a table view of as many rows", timeQtRowAdded(rows, reps));
    }
    {
        std::vector<double> far;
        // Returns at once if both orders still count as sampled after the writes above.
        settle(*w.table);
        for (int i = 0; i < reps; ++i) {
            // A new model each time, holding only its first page, so pages read by an earlier jump
            // cannot shorten this one. Only the jump itself is timed.
            auto m = makeList(*w.table, receiptListColumns(w.names), w.names);
            m->setKey(QStringLiteral("x_FechaCobro"));
            readVisibleFrom(*m, 0);
            const int row = anyRow();
            far.push_back(timeMs([&] { readVisibleFrom(*m, row); }));
        }
        printStats("far jump (a row at random, no page near it read)", far, 5.0, true);
    }
    return 0;
}
