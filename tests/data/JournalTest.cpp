/*
 * Tests the change journal at two levels: the text and hash functions on entries built in memory,
 * and the entries real tables write on every store engine. The engine tests write through tables
 * opened by the fixture and read the entries back with one local helper, newest first unless the
 * filter asks otherwise. Each entry carries the hash of the one before it, so numbers, previous
 * hashes and the journal head are checked together.
 */
#include "Journal.h"
#include "JournalCheck.h"
#include "StoreFixture.h"

using namespace dvk;

namespace {

// Collects the whole selection by returning true for each entry. A failed read is recorded as a
// test failure without ending the test, and the entries gathered until then are still returned.
std::vector<JournalEntry> read(Table &t, const JournalFilter &filter = {})
{
    std::vector<JournalEntry> entries;
    EXPECT_TRUE(t.readJournal(filter, [&entries](const JournalEntry &e) {
        entries.push_back(e);
        return true;
    }).isDone());
    return entries;
}

} // namespace

// What the journal keeps of a change reads back as it was, whatever the text holds.
TEST(JournalText, ChangesReadBackAsWritten)
{
    // The texts hold what a text format has to escape: quotes, a backslash, line breaks, a control
    // character, braces. A value that is absent must come back absent, not as an empty text.
    const std::vector<JournalChange> changes = {
        {"DOMINIO", QStringLiteral("AB\"1\\2"), QStringLiteral("línea\nnueva\t\x01")},
        {"TOTAL", std::nullopt, QStringLiteral("1800.5")},
        {"NOMBRE", QStringLiteral("PEÑA {\"x\":[1]}"), std::nullopt},
    };
    const std::vector<JournalChange> back = journal::parseChanges(journal::changesText(changes));
    // Stops here on a different size, because the loop indexes both lists with the same counter.
    ASSERT_EQ(back.size(), changes.size());
    for (size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(back[i].field, changes[i].field);
        EXPECT_EQ(back[i].before, changes[i].before);
        EXPECT_EQ(back[i].after, changes[i].after);
    }
}

// Every text of an entry is under its hash, and a character moved from one
// text to the next is a different entry.
TEST(JournalText, TheHashCoversEveryTextAndTheirBorders)
{
    // The head {4, "ab"} stands for a journal with four entries, so the new entry must get number
    // 5 and "ab" as its previous hash.
    JournalEntry e = journal::entryAfter({4, QStringLiteral("ab")}, "Recibos", "NRORECIBO=12", journal::changed,
                                         {{"TOTAL", QStringLiteral("1"), QStringLiteral("2")}});
    EXPECT_EQ(e.number, 5);
    EXPECT_EQ(e.previousHash, "ab");
    EXPECT_EQ(journal::hashOf(e), e.hash);
    // Each edit changes a fresh copy of the entry, so one text left out of the hash shows up as an
    // equal hash under its own edit number. A text added to the entry needs an edit here.
    const std::vector<std::function<void(JournalEntry &)>> edits = {
        [](JournalEntry &x) { x.number = 6; },
        [](JournalEntry &x) { x.when += QLatin1Char('0'); },
        [](JournalEntry &x) { x.station += QLatin1Char('x'); },
        [](JournalEntry &x) { x.user += QLatin1Char('x'); },
        [](JournalEntry &x) { x.procedure += QLatin1Char('x'); },
        [](JournalEntry &x) { x.table = "RecibosM"; },
        [](JournalEntry &x) { x.recordKey = "NRORECIBO=13"; },
        [](JournalEntry &x) { x.action = journal::deleted; },
        [](JournalEntry &x) { x.changes.replace("\"2\"", "\"3\""); },
        [](JournalEntry &x) { x.previousHash = "ac"; },
        // "NRORECIBO=1" + "2..." instead of "NRORECIBO=12" + "...".
        [](JournalEntry &x) {
            x.recordKey.chop(1);
            x.action.prepend(QLatin1Char('2'));
        },
    };
    for (size_t i = 0; i < edits.size(); ++i) {
        JournalEntry edited = e;
        edits[i](edited);
        EXPECT_NE(journal::hashOf(edited), e.hash) << "edit " << i;
    }
}

using Journal = EngineFixture;

// Entries commit and vanish with their change: a caller's transaction
// rolled back leaves no entry, one committed leaves each of its writes.
TEST_P(Journal, EntriesGoWithTheirTransaction)
{
    Session s(state);
    Table &t = opened(s, TableId::Recibos);
    {
        // This transaction is never committed, so leaving the block undoes the three inserts.
        Table::Transaction tx(t);
        for (int n = 1; n <= 3; ++n) {
            t.clearBuffer();
            t.buffer().setInteger("NRORECIBO", n);
            ASSERT_TRUE(t.add().isDone());
        }
    }   // rolled back
    EXPECT_EQ(t.count(), 0);
    // The head is undone as well. The numbers of the lost entries are not used up: the next
    // transaction starts again at 1.
    EXPECT_EQ(t.journalHead(), JournalHead{});
    {
        Table::Transaction tx(t);
        t.clearBuffer();
        t.buffer().setInteger("NRORECIBO", 7);
        ASSERT_TRUE(t.add().isDone());
        // The put writes the record just added, so it makes a second entry for the same receipt,
        // number 2.
        t.buffer().setText("DOMINIO", "AB123CD");
        ASSERT_TRUE(t.put().isDone());
        ASSERT_TRUE(tx.commit().isDone());
    }
    const std::vector<JournalEntry> entries = read(t);
    ASSERT_EQ(entries.size(), 2u);
    // Newest first: entries[0] is the put and entries[1] the insert. The put links to the insert's
    // hash, and the first entry of the chain has no previous hash.
    EXPECT_EQ(entries[0].number, 2);
    EXPECT_EQ(entries[0].previousHash, entries[1].hash);
    EXPECT_EQ(entries[1].previousHash, QString());
    EXPECT_EQ(t.journalHead(), (JournalHead{2, entries[0].hash}));
    // Written over with the same values: nothing changed, nothing journaled.
    ASSERT_TRUE(t.put().isDone());
    EXPECT_EQ(t.journalHead().entries, 2);
    EXPECT_TRUE(checkJournal(t).whole());
}

// The reading interface: by table, record key, station and date, newest first unless asked.
TEST_P(Journal, EntriesAreReadByTableKeyStationAndDate)
{
    Session s(state);
    Table &cars = opened(s, TableId::Rubros);
    Table &motos = opened(s, TableId::RubrosM);   // the same file, one chain
    // The order of these inserts fixes the numbers expected below: Rubros ID 1 is entry 1, RubrosM
    // ID 50 is entry 2 and Rubros ID 2 is entry 3.
    for (const auto &[t, id] : {std::pair{&cars, 1}, std::pair{&motos, 50}, std::pair{&cars, 2}}) {
        t->clearBuffer();
        t->buffer().setInteger("ID", id);
        ASSERT_TRUE(t->add().isDone());
    }
    const QDate today = QDate::currentDate();
    struct Case {
        const char *name;
        JournalFilter filter;
        std::vector<std::int64_t> numbers;
    };
    // The filters are filled by position: table, record key, station, first day, last day, oldest
    // first. Both days are included, as "today" to "today" finds all three entries.
    const Case cases[] = {
        {"all, newest first", {}, {3, 2, 1}},
        {"oldest first", {{}, {}, {}, {}, {}, true}, {1, 2, 3}},
        {"one table of the file", {"RubrosM", {}, {}, {}, {}, false}, {2}},
        {"one record", {"Rubros", "ID=2", {}, {}, {}, false}, {3}},
        {"this station", {{}, {}, journal::station(), {}, {}, false}, {3, 2, 1}},
        {"another station", {{}, {}, "otra", {}, {}, false}, {}},
        {"today", {{}, {}, {}, today, today, false}, {3, 2, 1}},
        {"up to yesterday", {{}, {}, {}, {}, today.addDays(-1), false}, {}},
        {"from tomorrow", {{}, {}, {}, today.addDays(1), {}, false}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int64_t> numbers;
        // Read through the Rubros table, yet the entry of RubrosM is expected too: without a table
        // in the filter the whole chain of the file is read.
        for (const JournalEntry &e : read(cars, c.filter))
            numbers.push_back(e.number);
        EXPECT_EQ(numbers, c.numbers);
    }
    const std::vector<JournalEntry> all = read(motos);
    EXPECT_EQ(all[1].table, "RubrosM");
    EXPECT_EQ(all[1].recordKey, "ID=50");
    EXPECT_EQ(all[1].procedure, "Programa");
    EXPECT_TRUE(all[1].when.startsWith(today.toString(Qt::ISODate) + QLatin1Char('T')));
    {
        // With two scopes open the inner name goes into the entry. When both have closed, the
        // current name is "Programa" again, the one the earlier entries carry.
        const JournalScope outer(QStringLiteral("Liquidación"));
        const JournalScope inner(QStringLiteral("Rubros Motos"));
        motos.buffer().setText("TRAMITE", "Transferencia");
        ASSERT_TRUE(motos.put().isDone());
    }
    EXPECT_EQ(read(motos).front().procedure, "Rubros Motos");
    EXPECT_EQ(JournalScope::current(), "Programa");
}

INSTANTIATE_TEST_SUITE_P(Engines, Journal, ::testing::ValuesIn(storeEngines()), engineName);
