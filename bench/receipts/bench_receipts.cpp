// Times the receipt form's rules and the table layer on a large generated
// receipt file, without painting: opening the form for insert (the order
// number reserved), the field reactions as a clerk fills the receipt,
// storing it after every check (against SQLite writing and committing the
// same in the same run), the list back after the store, and the
// receipt list's first page.
//
//   bench_receipts [folder [receipts [reps]]]     default /tmp/dvk-bench 1000000 200
//
// The receipt file is the one bench_store uses; the receipts stored here are
// removed at the end. The categories, the registry settings and the CUIT
// directory are small files made again on every run in <folder>/receipts.
#include "CategoryNames.h"
#include "FormClerk.h"
#include "Competence.h"
#include "CuitCheck.h"
#include "Date.h"
#include "Decimal.h"
#include "JournalCheck.h"
#include "ListBench.h"
#include "NumberLocale.h"
#include "PagedTableModel.h"
#include "PlateCheck.h"
#include "ProgramState.h"
#include "ReceiptFile.h"
#include "ReceiptRules.h"
#include "ReceiptWindow.h"
#include "Session.h"
#include "Table.h"
#include "Tables.h"
#include "Timing.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace dvk;
using namespace bench;

namespace {

constexpr double formTarget = 20.0;
constexpr double listTarget = 50.0;
constexpr int directoryEntries = 2000;
constexpr int listReps = 50;
constexpr int freshSessionReps = 50;

// The day the benchmark's receipts are collected: the last of the generated year.
const Date today = Date::fromYmd(2025, 12, 31);

void makeSmallFiles(const QString &dir, const QString &categories, const QString &directory, const QString &settings,
                    std::vector<std::string> &knownCuits)
{
    require(QDir().mkpath(dir), "cannot create " + dir.toStdString());
    for (const QString &f : {categories, directory, settings})
        removeFile(f);
    {
        Table t(tableDef(TableId::Rubros));
        require(t.open(categories, ownerKey).opened(), "cannot create the categories");
        Table::Transaction tx(t);
        Generator g;   // the same categories as the first of the large category file
        for (int n = 1; n <= receiptCategories; ++n) {
            t.clearBuffer();
            fillBuffer(t.buffer(), makeCategory(g, n));
            require(t.add().isDone(), "cannot add a category");
        }
        require(tx.commit().isDone(), "cannot store the categories");
    }
    {
        Table t(tableDef(TableId::Dorvika));
        require(t.open(settings, ownerKey).opened(), "cannot create the registry settings");
        struct Mark {
            const char *mark;
            double code;
            std::int64_t copyCents;
        };
        // Registry codes below 30000 check car plates on the car form.
        for (const Mark &m : {Mark{"*", 1234, 15000}, Mark{"&", 23000, 20000}}) {
            t.clearBuffer();
            t.buffer().setText("DORVIKA", QString::fromLatin1(m.mark));
            t.buffer().setReal("CODIGO", m.code);
            t.buffer().setText("REGISTRO", QStringLiteral("REGISTRO DE PRUEBA"));
            t.buffer().setDecimal("VALORFOJA", Decimal::fromCents(m.copyCents));
            t.buffer().setReal("ANO", 2025);
            require(t.add().isDone(), "cannot add a settings record");
        }
    }
    {
        Table t(tableDef(TableId::BaseCuit));
        require(t.open(directory, ownerKey).opened(), "cannot create the CUIT directory");
        Table::Transaction tx(t);
        Generator g;
        g.rng.seed(555);
        for (int i = 0; i < directoryEntries; ++i) {
            const std::string cuit = g.cuit();
            t.clearBuffer();
            t.buffer().setText("CUIT", QString::fromStdString(cuit));
            t.buffer().setText("NOMBRE", QStringLiteral("CONTRIBUYENTE %1").arg(i + 1));
            require(t.add().isDone(), "cannot add a directory entry");
            knownCuits.push_back(cuit);
        }
        require(tx.commit().isDone(), "cannot store the directory");
    }
}

// The stored receipt agrees with what was typed and its amounts add up.
void checkStored(Table &receipts, std::int64_t number, const Typed &t, Decimal copyPrice)
{
    receipts.clearBuffer();
    receipts.buffer().setInteger("NRORECIBO", number);
    require(receipts.fetch("x_Recibo").isDone(), "stored receipt not found");
    const Record &r = receipts.buffer();
    const Decimal tax = r.decimal("SELLADO");
    require(r.date("FECHACOBRO") == today && r.integer("ID_RUBRO") == t.category && r.text("DOMINIO") == t.plate
                && r.text("CUIT_1") == t.cuit1 && r.text("CUIT_2") == t.cuit2,
            "the stored receipt differs from the typed one");
    require(tax > Decimal() && r.decimal("MULTA").isZero() && r.decimal("INTERESES").isZero(), "unexpected amounts");
    require(r.decimal("IMPORTEFOJAS") == Decimal::roundToCents(t.copies * copyPrice.toDouble()), "copies fee");
    require(r.decimal("SELLADOCALC") == tax && r.decimal("TOTAL") == tax + r.decimal("IMPORTEFOJAS"),
            "the amounts do not add up");
    require(r.real("ALICUOTA") == rateOf(t.category) && r.text("CONDICION") == QLatin1String(conditionOf(t.category)),
            "the category's terms were not taken");
}

// The anchors, SQLite alone on connections of its own to the same files: a
// receipt written and committed, and with it a directory entry written and
// committed in its own file (the least two new names can cost). Each is
// timed right after the store it stands for, and taken away again untimed,
// so the order numbers the form reserves go on as before.
class Anchors {
public:
    Anchors(const QString &receiptFile, const QString &directoryFile)
        : m_receipts(receiptFile.toStdString(), SQLite::OPEN_READWRITE),
          m_directory(directoryFile.toStdString(), SQLite::OPEN_READWRITE),
          m_addReceipt(m_receipts, insertSql(tableDef(TableId::Recibos))),
          m_addEntry(m_directory, "INSERT INTO records (CUIT, NOMBRE) VALUES (?, ?)")
    {
        for (SQLite::Database *db : {&m_receipts, &m_directory})
            db->exec("PRAGMA synchronous = FULL");
    }

    double time(const Record &receipt, bool withEntry, Generator &g)
    {
        const double ms = timeMs([&] {
            m_receipts.exec("BEGIN IMMEDIATE");
            bindRecord(m_addReceipt, receipt);
            m_addReceipt.exec();
            m_addReceipt.reset();
            m_receipts.exec("COMMIT");
            if (withEntry) {
                m_directory.exec("BEGIN IMMEDIATE");
                m_addEntry.bind(1, g.cuit());
                m_addEntry.bind(2, "ANCLA");
                m_addEntry.exec();
                m_addEntry.reset();
                m_directory.exec("COMMIT");
            }
        });
        m_receipts.exec("DELETE FROM records WHERE rowid = " + std::to_string(m_receipts.getLastInsertRowid()));
        if (withEntry)
            m_directory.exec("DELETE FROM records WHERE rowid = " + std::to_string(m_directory.getLastInsertRowid()));
        return ms;
    }

private:
    SQLite::Database m_receipts, m_directory;
    SQLite::Statement m_addReceipt, m_addEntry;
};

// The store of a filled receipt over its reserved number, as save() ends:
// one put() and its commit, on the same file with and without the journal
// entry in the transaction. Each receipt is reserved and taken away untimed.
void saveWithAndWithoutJournal(const QString &receiptFile, const Record &filled, int reps)
{
    TableDef plainDef = tableDef(TableId::Recibos);
    plainDef.journaled = false;
    Table journaled(tableDef(TableId::Recibos));
    Table plain(plainDef);
    require(journaled.open(receiptFile, ownerKey).opened() && plain.open(receiptFile, ownerKey).opened(),
            "cannot open the receipts twice");
    std::vector<double> with, without;
    for (int i = 0; i < reps; ++i)
        for (Table *t : {&plain, &journaled}) {
            t->clearBuffer();
            require(t->addAutoNumbered().isDone(), "cannot reserve a number");
            const std::int64_t number = t->buffer().integer("NRORECIBO");
            for (int f = 0; f < filled.fieldCount(); ++f)
                t->buffer().setValue(f, filled.value(f));
            t->buffer().setInteger("NRORECIBO", number);
            (t == &plain ? without : with).push_back(timeMs([&] { require(t->put().isDone(), "cannot store"); }));
            require(t->remove().isDone(), "cannot take the receipt away");
        }
    printStats("put() + commit of a filled receipt, without the journal", without);
    printStats("put() + commit of a filled receipt, with its journal entry", with);
    std::printf("  ratio with / without the journal: %.2f (aim: within 1.2)\n", stats(with).median / stats(without).median);
    // Of the difference, what is the entry's own making (values as text, JSON, SHA-256) rather than its store.
    Record blank(tableDef(TableId::Recibos));
    std::vector<double> making;
    for (int i = 0; i < reps; ++i)
        making.push_back(timeMs([&] {
            const JournalEntry e = journal::entryAfter({}, QStringLiteral("Recibos"), journal::recordKey(filled),
                                                       journal::changed, journal::changesBetween(&blank, &filled));
            require(!e.hash.isEmpty(), "no hash");
        }));
    printStats("  of it the entry's making (texts, JSON, SHA-256)", making);
}

// The chain check of a year's journal: `entries` entries in one store,
// written once and kept; walked whole three times.
void chainCheck(const QString &file, std::int64_t entries)
{
    {
        Table t(tableDef(TableId::BaseCuit));
        require(t.open(file, ownerKey).opened(), "cannot open the journal's file");
        if (t.journalHead().entries != entries) {
            t.close();
            removeFile(file);
            require(t.open(file, ownerKey).opened(), "cannot create the journal's file");
            const double ms = timeMs([&] {
                Table::Transaction tx(t);
                Generator g;
                for (std::int64_t n = 0; n < entries; ++n) {
                    // Adds and changes of directory entries, about the size of a receipt's change.
                    if (n % 2 == 0) {
                        t.clearBuffer();
                        t.buffer().setText("CUIT", QString::fromStdString(g.cuit()));
                        t.buffer().setText("NOMBRE", QStringLiteral("CONTRIBUYENTE %1").arg(n));
                        require(t.add().isDone(), "cannot add an entry");
                    } else {
                        t.buffer().setText("NOMBRE", QStringLiteral("CONTRIBUYENTE CAMBIADO %1").arg(n));
                        require(t.put().isDone(), "cannot change an entry");
                    }
                }
                require(tx.commit().isDone(), "cannot store the entries");
            });
            std::printf("%lld journal entries written in %.1f s\n", static_cast<long long>(entries), ms / 1000.0);
        }
    }
    std::vector<double> walks;
    for (int i = 0; i < 3; ++i)
        walks.push_back(timeMs([&] {
            Table t(tableDef(TableId::BaseCuit));
            require(t.open(file, ownerKey).opened(), "cannot open the journal's file");
            const JournalCheckResult r = checkJournal(t);
            require(r.whole() && r.head.entries == entries, "the chain did not hold");
        }));
    printStats("chain check of the whole journal (opened, read, every hash)", walks);
}

} // namespace

int main(int argc, char **argv)
{
    setProgramName("bench_receipts");
    QCoreApplication app(argc, argv);
    // Qt has just set the C library's locale from the desktop's: numbers keep their point.
    dvk::keepNumbersInC();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/dvk-bench");
    const std::int64_t count = argc > 2 ? std::atoll(argv[2]) : 1000000;
    const int reps = argc > 3 ? std::atoi(argv[3]) : 200;
    require(count >= 1000, "at least 1000 receipts");
    require(reps >= 2, "at least two repetitions");
    require(QDir().mkpath(folder), "cannot create " + folder.toStdString());
    const QString receiptFile = receiptFileName(folder, count);
    const QString small = QDir(folder).filePath(QStringLiteral("receipts"));
    const QString categoryFile = QDir(small).filePath(QStringLiteral("Rubros.DVK"));
    const QString directoryFile = QDir(small).filePath(QStringLiteral("BaseCuit.DVK"));
    const QString settingsFile = QDir(small).filePath(QStringLiteral("DORVIKA.TPS"));

    std::printf("bench_receipts: %lld receipts in %s, %d receipts stored\n", static_cast<long long>(count),
                qPrintable(receiptFile), reps);
    printMachine();
    ensureReceiptFile(receiptFile, count);
    std::vector<std::string> knownCuits;
    makeSmallFiles(small, categoryFile, directoryFile, settingsFile, knownCuits);
    std::printf("small files in %s: %d categories, %d directory entries, settings \"*\" and \"&\"\n",
                qPrintable(small), receiptCategories, directoryEntries);
    warmFileCache(receiptFile);

    ProgramState state;
    state.setOwnerKey(ownerKey);
    state.setFileName(TableId::Recibos, receiptFile);
    state.setFileName(TableId::Rubros, categoryFile);
    state.setFileName(TableId::RubrosM, categoryFile);
    state.setFileName(TableId::BaseCuit, directoryFile);
    state.setFileName(TableId::Dorvika, settingsFile);
    // The form looks up the period a receipt falls in: none is liquidated here.
    state.setFileName(TableId::Periodos, QDir(small).filePath(QStringLiteral("Peri2025.DVK")));

    BenchWindow window;
    // The list's session: the form opened from the list works on it, so its
    // tables are open before the first form.
    auto session = std::make_unique<Session>(state);
    for (TableId id : ReceiptRules::tablesNeeded(Competence::Cars)) {
        const OpenOutcome o = session->open(id);
        require(o.opened() && o.messages.empty(), "cannot open " + tableDef(id).name.toStdString());
    }
    Table &receipts = session->table(TableId::Recibos);
    auto names = std::make_shared<CategoryNames>(TableId::Rubros);
    require(names->open(categoryFile, ownerKey), "cannot open the category names");
    // The list behind the form, as it stands when the clerk presses "add".
    auto list = makeList(receipts, receiptListColumns(names), names);
    list->setKey(QStringLiteral("x_FechaCobro"));
    readVisibleFrom(*list, 0);

    // ------------------------------------------------------------ insert and store
    std::printf("\n%d receipts: form opened for insert, filled as a clerk does, stored (target < %.0f ms)\n", reps,
                formTarget);
    std::vector<double> opening, filling, saving, savingKnown, savingNew, back, backReload, backRowOf;
    std::vector<double> anchorOne, anchorTwo;
    Anchors anchors(receiptFile, directoryFile);
    Generator anchorCuits;
    Generator g;
    g.rng.seed(4242);
    Decimal copyPrice;
    for (int i = 0; i < reps; ++i) {
        const Typed typed = typedReceipt(g, knownCuits, i, count);
        require(plateFormatOk(typed.plate, PlateSet::Cars) && cuitCheckDigitOk(typed.cuit1)
                    && cuitCheckDigitOk(typed.cuit2),
                "the benchmark made an invalid receipt");
        const auto start = Clock::now();
        ReceiptRules rules(*session, Competence::Cars, window);
        rules.setClock([] { return today; });
        require(rules.open(Request::Insert).isDone(), "the form cannot open for insert");
        const auto opened = Clock::now();
        const std::int64_t number = rules.receipt().integer("NRORECIBO");
        require(number == count + 1 + i, "unexpected order number " + std::to_string(number));
        require(rules.plateSet() == PlateSet::Cars, "the settings chose the motorcycle plates");
        copyPrice = rules.copyPrice();
        fillAsClerk(rules, typed);
        const auto filled = Clock::now();
        const ReceiptRules::SaveOutcome outcome = rules.save();
        const auto stored = Clock::now();
        require(outcome.kind == ReceiptRules::SaveOutcome::Kind::Stored,
                "the receipt was not stored (outcome " + std::to_string(int(outcome.kind)) + ", field "
                    + std::to_string(int(outcome.field)) + ")");
        opening.push_back(msBetween(start, opened));
        filling.push_back(msBetween(opened, filled));
        saving.push_back(msBetween(filled, stored));
        (typed.name1.isEmpty() ? savingKnown : savingNew).push_back(saving.back());

        // Back in the list, as it does after a completed form: counts again,
        // finds the new receipt's row and shows it.
        const Record written = receipts.buffer();
        const auto backStart = Clock::now();
        list->reload();
        const auto reloaded = Clock::now();
        const int row = list->rowOf(written);
        const auto found = Clock::now();
        require(row >= 0 && list->recordAt(row)->rowId() == written.rowId(), "the list lost the new receipt");
        readVisibleFrom(*list, std::max(0, std::min(row - visibleRows / 2, list->rowCount() - visibleRows)));
        back.push_back(msSince(backStart));
        backReload.push_back(msBetween(backStart, reloaded));
        backRowOf.push_back(msBetween(reloaded, found));

        checkStored(receipts, number, typed, copyPrice);
        const bool newNames = !typed.name1.isEmpty();
        Record copy = receipts.buffer();
        copy.setInteger("NRORECIBO", number + 1);
        (newNames ? anchorTwo : anchorOne).push_back(anchors.time(copy, newNames, anchorCuits));
    }
    printStats("open(Insert): settings, number reserved, category", opening, formTarget, true);
    printStats("field reactions while filling (enter/leave)", filling);
    printStats("save(): checks, directory, final pass, store", saving, 1.5);
    printStats("  both parties in the directory", savingKnown, 1.5);
    printStats("  two new parties, added to the directory", savingNew, 1.5);
    printStats("anchor: INSERT + COMMIT of one receipt", anchorOne);
    printStats("anchor: the same, then INSERT + COMMIT in the directory", anchorTwo);
    std::printf("  ratios: save(), names known / one commit %.2f; two new names / two commits %.2f\n",
                stats(savingKnown).median / stats(anchorOne).median, stats(savingNew).median / stats(anchorTwo).median);

    {
        // The last receipt stored, as the filled record each comparison stores.
        Record filled = receipts.buffer();
        std::printf("\nthe save's store with and without the journal, %d receipts each, alternating\n", reps);
        saveWithAndWithoutJournal(receiptFile, filled, reps);
    }

    printStats("back in the list: reload, rowOf, its rows ready", back, listTarget, true);
    printStats("  of it reload (counts the receipts)", backReload);
    printStats("  of it rowOf the new receipt (counts those before)", backRowOf);
    std::printf("  window: %zu questions asked, %d category lists, %d CUIT pickers, %d focus moves\n",
                window.asked.size(), window.categoryLists, window.cuitPickers, window.focusMoves);
    for (size_t i = 0; i < std::min<size_t>(window.asked.size(), 5); ++i)
        std::printf("    asked: %s\n", qPrintable(window.asked[i]));
    require(window.asked.empty() && window.focusMoves == 0, "a valid receipt raised a question");
    list.reset();

    // A form on a new session opens its four tables itself.
    {
        std::vector<double> fresh, cancel;
        for (int i = 0; i < freshSessionReps; ++i) {
            const auto start = Clock::now();
            Session own(state);
            ReceiptRules rules(own, Competence::Cars, window);
            rules.setClock([] { return today; });
            require(rules.open(Request::Insert).isDone(), "the form cannot open for insert");
            fresh.push_back(msSince(start));
            cancel.push_back(timeMs([&] { require(rules.cancel().isDone(), "cancel failed"); }));
        }
        printStats("open(Insert) on a new session (opens four tables)", fresh, formTarget, true);
        printStats("  cancel(): frees the reserved number", cancel);
    }

    // ------------------------------------------------------------ receipt list
    std::printf("\nreceipt list by x_FechaCobro, the \"Tramite\" column looked up: model, setKey, first %d rows "
                "ready\n",
                visibleRows);
    {
        std::vector<double> page;
        for (int i = 0; i < listReps; ++i)
            page.push_back(timeMs([&] {
                auto m = makeList(receipts, receiptListColumns(names), names);
                m->setKey(QStringLiteral("x_FechaCobro"));
                readVisibleFrom(*m, 0);
            }));
        printStats("on the session's open table, fresh model", page, listTarget, true);
        std::vector<double> fresh;
        for (int i = 0; i < listReps; ++i)
            fresh.push_back(timeMs([&] {
                Table t(tableDef(TableId::Recibos));
                require(t.open(receiptFile, ownerKey).opened(), "cannot open the receipts");
                auto own = std::make_shared<CategoryNames>(TableId::Rubros);
                require(own->open(categoryFile, ownerKey), "cannot open the category names");
                auto m = makeList(t, receiptListColumns(own), own);
                m->setKey(QStringLiteral("x_FechaCobro"));
                readVisibleFrom(*m, 0);
            }));
        printStats("with a fresh Table and names opened", fresh, listTarget, true);
    }

    std::printf("\nthe journal's chain check, 250000 entries (a busy year of one store)\n");
    chainCheck(QDir(small).filePath(QStringLiteral("Diario.DVK")), 250000);

    session.reset();
    names.reset();
    require(cachedFileUsable(receiptFile, count), "cannot remove the receipts added by the benchmark");
    std::printf("\nthe receipts added by the benchmark were removed; the file is ready for the next run\n");
    return 0;
}
