// Times the category list and the receipt list over large generated files on
// their models, without painting: opening a list up to its first page being
// ready, locating a value up to the located rows being ready, and jumping to
// the middle and to the end.
//
//   bench_lists [folder [records [reps]]]     default /tmp/dvk-bench 1000000 50
//
// The generated files are kept in the folder, so later runs skip generation;
// the receipt file is the one bench_store uses.
#include "CategoryNames.h"
#include "Date.h"
#include "ListBench.h"
#include "PagedTableModel.h"
#include "ReceiptFile.h"
#include "Record.h"
#include "Table.h"
#include "Tables.h"
#include "Timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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

constexpr double target = 50.0;

// One list as its window opens it: the table, the first tab's key and the
// columns (with the names the receipt list looks up).
struct List {
    const char *name;
    TableId id;
    QString file;
    QString key;
    std::function<std::vector<ListColumn>(std::shared_ptr<CategoryNames>)> columns;
    bool looksUpNames;
};

// What a list holds open besides its model: its table and, for the receipt
// list, the category names.
struct Opened {
    std::unique_ptr<Table> table;
    std::shared_ptr<CategoryNames> names;
};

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

std::unique_ptr<PagedTableModel> model(const List &list, Opened &o)
{
    return makeList(*o.table, list.columns(o.names), o.names);
}

// A probe for locating: the key field of the list's key set to `value`.
using Probe = std::function<Record(int rep)>;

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
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/dvk-bench");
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

    const List categories{"category list", TableId::Rubros, categoryFile, QStringLiteral("x_Descrip"),
                          [](std::shared_ptr<CategoryNames>) { return categoryListColumns(); }, false};
    const List receipts{"receipt list", TableId::Recibos, receiptFile, QStringLiteral("x_FechaCobro"),
                        [](std::shared_ptr<CategoryNames> names) { return receiptListColumns(std::move(names)); },
                        true};
    const int rowCount = int(count);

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
            Opened o = openTables(*list, categoryFile);
            auto m = model(*list, o);
            m->setKey(list->key);
            readVisibleFrom(*m, 0);
            fresh.push_back(msSince(start));
            require(m->rowCount() == rowCount, "the list counts another number of records");
        }
        std::printf("  the first one in the process, its table opened too: %.3f ms\n", fresh.front());
        printStats("fresh Table (and names) opened, then the list", fresh, target, true);

        // The table opened once: a fresh model on it each time.
        Opened o = openTables(*list, categoryFile);
        std::vector<double> whole, setKey, page;
        for (int i = 0; i < reps; ++i) {
            const auto start = Clock::now();
            auto m = model(*list, o);
            m->setKey(list->key);
            const auto keyed = Clock::now();
            readVisibleFrom(*m, 0);
            const auto ready = Clock::now();
            whole.push_back(msBetween(start, ready));
            setKey.push_back(msBetween(start, keyed));
            page.push_back(msBetween(keyed, ready));
        }
        printStats("table open already, fresh model", whole, target, true);
        printStats("  of it model and setKey (counts the records)", setKey);
        printStats("  of it the first rows (one page read)", page);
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
        QString key;
        const char *what;
        Probe probe;
        std::function<bool(const Record &found, const Record &probe)> agrees;
    };
    const std::vector<QString> tramites = existingTexts(categoryFile, "TRAMITE", count, reps, 11);
    const std::vector<QString> plates = existingPlates(receiptFile, count, reps);
    const std::vector<QString> days = existingTexts(receiptFile, "FECHACOBRO", count, reps, 13);
    std::mt19937 rng(17);
    std::vector<int> ids;
    for (int i = 0; i < reps; ++i)
        ids.push_back(std::uniform_int_distribution<int>(1, std::min<int>(categoryIdCycle, rowCount))(rng));
    auto textProbe = [](TableId id, const char *field, const std::vector<QString> &values) {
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
        Opened o = openTables(*l.list, categoryFile);
        std::vector<double> whole, locate, rows;
        std::vector<int> located;
        for (int i = 0; i < reps; ++i) {
            auto m = model(*l.list, o);
            m->setKey(l.key);
            readVisibleFrom(*m, 0);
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
        Opened o = openTables(*list, categoryFile);
        std::vector<double> middle, last, middleRow, lastRow;
        for (int i = 0; i < reps; ++i) {
            {
                auto m = model(*list, o);
                m->setKey(list->key);
                readVisibleFrom(*m, 0);
                middle.push_back(timeMs([&] { readVisibleFrom(*m, rowCount / 2); }));
                last.push_back(timeMs([&] { readRows(*m, rowCount - visibleRows, visibleRows); }));
            }
            {
                // recordAt alone, for the row itself.
                auto m = model(*list, o);
                m->setKey(list->key);
                readVisibleFrom(*m, 0);
                middleRow.push_back(timeMs([&] { require(m->recordAt(rowCount / 2), "no middle row"); }));
                lastRow.push_back(timeMs([&] { require(m->recordAt(rowCount - 1), "no last row"); }));
            }
        }
        const std::string mid = "recordAt(" + std::to_string(rowCount / 2) + ")";
        const std::string end = "recordAt(" + std::to_string(rowCount - 1) + "), the last row";
        printStats(mid.c_str(), middleRow, target, true);
        printStats(("  " + mid + " and the " + std::to_string(visibleRows - 1) + " after it, ready").c_str(),
                   middle, target, true);
        printStats(end.c_str(), lastRow, target, true);
        printStats(("  the last " + std::to_string(visibleRows) + " rows ready").c_str(), last, target, true);
    }
    return 0;
}
