/*
 * Tests that list positions answered from samples of a key's order stay exact: how many records
 * come before a bound, which record is at an offset, and the total. The first tests fill real
 * tables, wait for a worker to read the samples, then write from the same table, another table,
 * another process or a bare connection, and compare with the order the store pages out. The later
 * ones drive the rank index over a store in memory whose version they move by hand. Samples may
 * follow the process's own commits; after a foreign one they must be read again.
 */
#include "sqlite/OpenFiles.h"
#include "RankIndex.h"
#include "RankSource.h"
#include "StoreFixture.h"
#include "StoreSamples.h"

#include <QFileInfo>
#include <QProcess>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <thread>

using namespace dvk;

namespace {

// Enough records for several samples per key, with long runs of equal keys
// (a few dates, plates that differ only in case or beyond ASCII).
constexpr int receiptCount = 3000;

// Eight plates with a final digit from 0 to 6. Only A to Z is folded in this key, so "abc123" and
// "ABC123" are one key but "Ñandú1" and "ñandú1" are two. That leaves 6 x 7 = 42 keys, or some
// seventy receipts to a key among 3000.
QString plate(std::mt19937 &random)
{
    static const QStringList plates{QStringLiteral("abc123"), QStringLiteral("ABC123"), QStringLiteral("Ñandú1"),
                                    QStringLiteral("ñandú1"), QStringLiteral("AB123CD"), QStringLiteral("zz999"),
                                    QStringLiteral("ab123cd"), QStringLiteral("Ábaco")};
    return plates[int(random() % plates.size())] + QString::number(random() % 7);
}

// The nine dates give runs of about 333 equal keys in 3000 receipts, much longer than the runs by
// plate. About half the receipts have a MULTA of zero, so a filter on that field splits the table.
// The generators have fixed seeds, which makes the data the same in each run.
void fillReceipt(Record &r, std::mt19937 &random, int number)
{
    r.clear();
    r.setInteger("NRORECIBO", number);
    r.setDate("FECHACOBRO", Date::fromYmd(2026, 3, 1 + int(random() % 9)));
    r.setText("DOMINIO", plate(random));
    r.setDecimal("MULTA", Decimal::fromCents(random() % 2 == 0 ? 150 : 0));
}

// The whole fill is one transaction, so the store sees one commit and not one for each receipt. A
// failed assertion returns from this helper only, and the transaction, not yet committed, is then
// undone.
void fillReceipts(Table &t, int count, std::mt19937 &random, int firstNumber = 1)
{
    Table::Transaction tx(t);
    ASSERT_TRUE(tx.started().isDone());
    for (int i = 0; i < count; ++i) {
        fillReceipt(t.buffer(), random, firstNumber + i);
        ASSERT_TRUE(t.add().isDone());
    }
    ASSERT_TRUE(tx.commit().isDone());
}

// A whole count starts the sampling; the worker reads the samples meanwhile.
bool waitForSamples(Table &t, const KeyDef &key, const RowFilter *filter = nullptr)
{
    // Asks again every 5 ms for at most 20 seconds. A false result means the samples never came,
    // so callers put the call inside an assertion. Samples belong to a key and a filter together,
    // and both must be the ones the test goes on to use.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        t.count(nullptr, filter);
        if (t.positionsSampled(key, filter))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Every position the list asks for, against the key order SQLite itself
// reads a page at a time: the row of every record, the record at every
// offset, where every key value starts and ends, and the count.
void expectExactPositions(Table &t, const KeyDef &key, const RowFilter *filter = nullptr)
{
    SCOPED_TRACE(key.name.toStdString());
    // One page of up to 1048576 records, more than a test here writes, so the list holds the whole
    // table in key order. A record's index in it is the position expected of it.
    const std::vector<Record> all = t.page(key, Direction::Forward, Bound::edge(), 1 << 20, nullptr, filter);
    const auto total = std::int64_t(all.size());
    std::map<std::int64_t, std::int64_t> index;
    for (std::int64_t i = 0; i < total; ++i)
        index[all[size_t(i)].rowId()] = i;
    // The count expected before a bound is the place of the first record the store reaches from
    // that bound. If it reaches none, every record lies before the bound and the answer is the
    // total.
    const auto firstReached = [&](const Bound &bound) {
        const std::vector<Record> first = t.page(key, Direction::Forward, bound, 1, nullptr, filter);
        return first.empty() ? total : index.at(first.front().rowId());
    };
    ASSERT_EQ(t.count(nullptr, filter), total);
    int wrong = 0;
    // Stops after five wrong records: a shift in the samples would otherwise report nearly every
    // record after it.
    for (std::int64_t i = 0; i < total && wrong < 5; ++i) {
        const Record &r = all[size_t(i)];
        Result error = Result::done();
        // An inclusive row bound starts at the record itself, so exactly i records come before it.
        // The next line goes the other way, from the offset i back to the record.
        const std::int64_t row = t.countBefore(key, Bound::row(r, true), &error, total, filter);
        const std::optional<Record> at = t.keyAt(key, i, &error, total, filter);
        ASSERT_TRUE(error.isDone());
        if (row != i || !at || at->rowId() != r.rowId()) {
            ++wrong;
            ADD_FAILURE() << "record " << r.rowId() << " at " << i << ": counted " << row << ", offset gives "
                          << (at ? at->rowId() : -1);
        }
        // These bounds need extra page reads, so only each 13th record is tried. If records 4, 5
        // and 6 have equal keys, the inclusive key bound of any of them gives 4 and the exclusive
        // one 7, while the exclusive row bound of record 5 gives 6.
        if (i % 13 == 0) {
            EXPECT_EQ(t.countBefore(key, Bound::key(r), nullptr, total, filter), firstReached(Bound::key(r)));
            EXPECT_EQ(t.countBefore(key, Bound::key(r, false), nullptr, total, filter),
                      firstReached(Bound::key(r, false)));
            EXPECT_EQ(t.countBefore(key, Bound::row(r, false), nullptr, total, filter), i + 1);
        }
    }
    // The last record is at total - 1, so the offset equal to the total must find nothing.
    EXPECT_FALSE(t.keyAt(key, total, nullptr, total, filter));
}

// The name must be a key of Recibos, as the result of the lookup is dereferenced directly.
const KeyDef &receiptKey(const char *name)
{
    return *tableDef(TableId::Recibos).key(QString::fromLatin1(name));
}

// Receipts reserved by another process, as another station's form does.
void reserveInAnotherProcess(const ProgramState &state, int count)
{
    // Returns only when the child has ended, so its commits are already in the store when the
    // caller asks for the next position. The child's error output is shown if it ends with a code
    // other than 0.
    QProcess child;
    child.start(QStringLiteral(DVK_STORE_CHILD),
                {"reserve", state.fileName(TableId::Recibos), state.ownerKey(), QString::number(count)});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

// Records deleted on a connection of SQLite's own, outside the program's tables.
void deleteOutsideTheTables(const QString &file, const std::vector<Record> &records)
{
    // Nothing tells the rank index about these deletes; it can find out only from the file. The
    // timeout lets the connection wait up to ten seconds for another writer, and BEGIN IMMEDIATE
    // takes the write lock at the start, not at the first delete.
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
    db.setBusyTimeout(10000);
    db.exec("BEGIN IMMEDIATE");
    SQLite::Statement st(db, "DELETE FROM records WHERE rowid = ?");
    for (const Record &r : records) {
        st.bind(1, static_cast<std::int64_t>(r.rowId()));
        st.exec();
        // A statement that has run must be reset before a new row id can be bound to it.
        st.reset();
    }
    db.exec("COMMIT");
}

// Inserts, then changes of the key fields and deletes among the first
// records by plate, each committed on its own as a form does.
void writeAsForms(Table &t, std::mt19937 &random, int firstNumber, int inserts, int touched)
{
    for (int i = 0; i < inserts; ++i) {
        fillReceipt(t.buffer(), random, firstNumber + i);
        ASSERT_TRUE(t.add().isDone());
    }
    // The list is read once, before the changes, so a record moved by its new plate is neither met
    // twice nor missed. Of 400 records, every second one is touched: 100 are deleted (indexes 0,
    // 4, 8...) and 100 changed (2, 6, 10...).
    const std::vector<Record> some = t.page(receiptKey("x_Dominio"), Direction::Forward, Bound::edge(), touched);
    for (size_t i = 0; i < some.size(); i += 2) {
        ASSERT_TRUE(t.fetchRow(some[i].rowId()).isDone());
        if (i % 4 == 0) {
            ASSERT_TRUE(t.remove().isDone());
        } else {
            t.buffer().setDate("FECHACOBRO", Date::fromYmd(2026, 3, 1 + int(random() % 9)));
            t.buffer().setText("DOMINIO", plate(random));
            // The amount may go from zero to 90 cents or back, so a change can also move the
            // record into or out of a list filtered on MULTA.
            t.buffer().setDecimal("MULTA", Decimal::fromCents(random() % 2 ? 90 : 0));
            ASSERT_TRUE(t.put().isDone());
        }
    }
}

} // namespace

// The session's receipt table, filled and sampled by date.
template <class Fixture>
class Sampled : public Fixture {
protected:
    Table &sampledReceipts(Session &session, std::mt19937 &random)
    {
        // The base class depends on the template parameter, so its members are found only through
        // this->. The wait below uses EXPECT because an ASSERT cannot return from a function that
        // gives back a reference.
        Table &t = this->opened(session, TableId::Recibos);
        fillReceipts(t, receiptCount, random);
        EXPECT_TRUE(waitForSamples(t, receiptKey("x_FechaCobro")));
        return t;
    }
};

// On a table file.
class RankedPositions : public Sampled<StoreFixture> {};
// On every engine.
class RankedPositionsOnEngines : public Sampled<EngineFixture> {};
DVK_ON_EVERY_ENGINE(RankedPositionsOnEngines);

TEST_P(RankedPositionsOnEngines, StayExactThroughTheTablesOwnInsertsChangesAndDeletes)
{
    Session s(state);
    Table &t = opened(s, TableId::Recibos);
    std::mt19937 random(7);
    fillReceipts(t, receiptCount, random);
    // The filtered list has samples of its own. They must follow a receipt whose MULTA changes,
    // even where its key stays the same.
    const RowFilter fined{QStringLiteral("MULTA"), false};
    for (const char *key : {"x_FechaCobro", "x_Dominio", "x_Recibo"}) {
        ASSERT_TRUE(waitForSamples(t, receiptKey(key)));
        expectExactPositions(t, receiptKey(key));
    }
    ASSERT_TRUE(waitForSamples(t, receiptKey("x_Dominio"), &fined));
    expectExactPositions(t, receiptKey("x_Dominio"), &fined);

    // Inserts, changes of the key fields and deletes, each committed as a form does.
    writeAsForms(t, random, receiptCount + 1, 150, 400);
    // Read after the writes above, so the record deleted in the transaction further down is one
    // that still exists.
    const std::vector<Record> some = t.page(receiptKey("x_Dominio"), Direction::Forward, Bound::edge(), 400);
    for (const char *key : {"x_FechaCobro", "x_Dominio", "x_Recibo"}) {
        EXPECT_TRUE(t.positionsSampled(receiptKey(key))) << "the own writes moved the samples, not dropped them";
        expectExactPositions(t, receiptKey(key));
    }
    EXPECT_TRUE(t.positionsSampled(receiptKey("x_Dominio"), &fined));
    expectExactPositions(t, receiptKey("x_Dominio"), &fined);

    // Writes rolled back leave the positions as they were.
    {
        // Left without a commit: neither the insert nor the delete may move a position.
        Table::Transaction tx(t);
        ASSERT_TRUE(tx.started().isDone());
        fillReceipt(t.buffer(), random, 9999);
        ASSERT_TRUE(t.add().isDone());
        ASSERT_TRUE(t.fetchRow(some[1].rowId()).isDone());
        ASSERT_TRUE(t.remove().isDone());
    }
    for (const char *key : {"x_FechaCobro", "x_Dominio"})
        expectExactPositions(t, receiptKey(key));
    // The positions were already compared without waiting, so they hold with or without samples.
    // This wait makes sure they also hold with samples for certain.
    ASSERT_TRUE(waitForSamples(t, receiptKey("x_FechaCobro")));
    expectExactPositions(t, receiptKey("x_FechaCobro"));
}

TEST_F(RankedPositions, ChangesFromOutsideTheProcesssTablesAreCountedAtOnceAndSampledAgain)
{
    Session own(state);
    std::mt19937 random(11);
    Table &t = sampledReceipts(own, random);
    const KeyDef &byDate = receiptKey("x_FechaCobro");
    const KeyDef &byPlate = receiptKey("x_Dominio");

    // Another station's inserts, and deletes on a connection of SQLite's own.
    reserveInAnotherProcess(state, 40);
    // The thirty records are the first by date, so each position after them moves by thirty and
    // stale samples could not pass as right.
    deleteOutsideTheTables(state.fileName(TableId::Recibos), t.page(byDate, Direction::Forward, Bound::edge(), 30));
    // The samples no longer describe the file: the next answers are counted.
    EXPECT_FALSE(t.positionsSampled(byDate));
    // Compared before waiting for samples: an answer must be exact even when the store itself has
    // to be counted.
    expectExactPositions(t, byDate);
    expectExactPositions(t, byPlate);
    ASSERT_TRUE(waitForSamples(t, byPlate));
    expectExactPositions(t, byDate);
    expectExactPositions(t, byPlate);

    // Another station's write while the samples are being read.
    deleteOutsideTheTables(state.fileName(TableId::Recibos), t.page(byPlate, Direction::Forward, Bound::edge(), 3));
    // The count starts a reading and the other process commits close behind it. Whether the
    // reading has ended by then is left to timing; in either case the samples must not be used for
    // a store they do not describe.
    t.count();
    reserveInAnotherProcess(state, 5);
    expectExactPositions(t, byDate);
    ASSERT_TRUE(waitForSamples(t, byDate));
    expectExactPositions(t, byDate);
}

TEST_P(RankedPositionsOnEngines, TheProcesssTablesOnAFileShareTheSamplesAndFollowEachOthersCommits)
{
    Session first(state);
    Session second(state);
    std::mt19937 random(5);
    Table &a = sampledReceipts(first, random);
    const KeyDef &byDate = receiptKey("x_FechaCobro");
    const KeyDef &byPlate = receiptKey("x_Dominio");
    ASSERT_TRUE(waitForSamples(a, byPlate));

    // A table opened later answers from the samples at once.
    Table &b = opened(second, TableId::Recibos);
    // The second session has counted nothing yet, so these samples can only be the ones the first
    // one caused to be read.
    EXPECT_TRUE(b.positionsSampled(byDate));
    EXPECT_TRUE(b.positionsSampled(byPlate));
    expectExactPositions(b, byPlate);

    // Each table's commits move the samples for both.
    writeAsForms(b, random, receiptCount + 1, 60, 120);
    // Each batch has its own range of receipt numbers: 3001 to 3060, 3101 to 3160, 3201 and 3202,
    // 3301 to 3320, 4001 to 4040 and 5001 to 5040. Keep them apart when adding a batch.
    writeAsForms(a, random, receiptCount + 101, 60, 120);
    {
        // A savepoint rolled back inside a committed transaction.
        Table::Transaction tx(a);
        ASSERT_TRUE(tx.started().isDone());
        fillReceipt(a.buffer(), random, receiptCount + 201);
        ASSERT_TRUE(a.add().isDone());
        {
            // The inner transaction is undone when its block ends, while the outer one commits.
            // Receipt 3201 stays and 3202 does not, so samples moved by both inserts would be one
            // too far.
            Table::Transaction undone(a);
            ASSERT_TRUE(undone.started().isDone());
            fillReceipt(a.buffer(), random, receiptCount + 202);
            ASSERT_TRUE(a.add().isDone());
        }
        ASSERT_TRUE(tx.commit().isDone());
    }
    expectExactPositions(a, byDate);
    // A commit with a savepoint taken back may cost the samples, so they are waited for again.
    // Without this, the later check that commits move them would have nothing to start from.
    ASSERT_TRUE(waitForSamples(a, byDate));
    writeAsForms(b, random, receiptCount + 301, 20, 40);
    for (Table *t : {&a, &b})
        for (const KeyDef *key : {&byDate, &byPlate}) {
            EXPECT_TRUE(t->positionsSampled(*key)) << "the process's own commits moved the samples";
            expectExactPositions(*t, *key);
        }

    // Both writing at once, from two threads, as a window and a worker would.
    std::thread worker([&] {
        // The worker has its own generator and its own table: the main thread goes on using
        // `random` and `a` at the same time, and a generator may not be shared between threads
        // without a lock.
        std::mt19937 own(13);
        writeAsForms(b, own, receiptCount + 1001, 40, 80);
    });
    for (int i = 0; i < 40; ++i) {
        fillReceipt(a.buffer(), random, receiptCount + 2001 + i);
        ASSERT_TRUE(a.add().isDone());
        // Called to read positions between the other thread's commits. The result is not compared,
        // because the worker may commit between the count and this call; the exact comparison
        // comes after the join.
        a.countBefore(byDate, Bound::key(a.buffer()), nullptr, a.count());
    }
    worker.join();
    for (Table *t : {&a, &b})
        for (const KeyDef *key : {&byDate, &byPlate})
            expectExactPositions(*t, *key);
}

TEST_F(RankedPositions, AClosedTablesSamplesServeTheNextOneUnlessTheFileChangedMeanwhile)
{
    const KeyDef &byDate = receiptKey("x_FechaCobro");
    std::mt19937 random(3);
    QString canonical;
    // The connections the process counts on the file: the first one decides
    // whether a crash's log is checked, the last one forgets a damage.
    const auto counted = [&] {
        // Counts by canonical path under the lock of the shared table of open files. A path
        // without an entry has no connection at all, which counts as 0.
        OpenFiles &files = openFiles();
        const std::lock_guard lock(files.mutex);
        const auto it = files.connections.find(canonical);
        return it == files.connections.end() ? 0 : it->second;
    };
    {
        Session s(state);
        Table &t = opened(s, TableId::Recibos);
        // Taken while the table is open, since the canonical path of a file that does not exist is
        // empty. The helper above reads it by reference, so it must be set before the first count.
        canonical = QFileInfo(t.fileName()).canonicalFilePath();
        fillReceipts(t, receiptCount, random);
        ASSERT_TRUE(waitForSamples(t, byDate));
        EXPECT_EQ(counted(), 2) << "the table and the samples' keeper";
    }
    EXPECT_EQ(counted(), 1) << "one connection keeps the samples";
    {
        Session s(state);
        Table &t = opened(s, TableId::Recibos);
        // Opening a table here takes over the connection that kept the samples, so the count stays
        // at 1 and does not go to 2.
        EXPECT_EQ(counted(), 1) << "the next table goes on with the connection left";
        EXPECT_TRUE(t.positionsSampled(byDate)) << "kept from the table closed before";
        expectExactPositions(t, byDate);
        writeAsForms(t, random, receiptCount + 1, 30, 60);
        Session other(state);
        Table &second = opened(other, TableId::Recibos);
        // Two open tables and nothing else: once tables are open, keeping the samples needs no
        // third connection.
        EXPECT_EQ(counted(), 2);
        expectExactPositions(second, byDate);
    }
    EXPECT_EQ(counted(), 1);
    {
        Session s(state);
        Table &t = opened(s, TableId::Recibos);
        EXPECT_TRUE(t.positionsSampled(byDate)) << "moved by the closed table's commits";
        expectExactPositions(t, byDate);
    }
    EXPECT_EQ(counted(), 1);
    // Another station's commit while no table of the process has the file open.
    reserveInAnotherProcess(state, 20);
    {
        Session s(state);
        Table &t = opened(s, TableId::Recibos);
        // The connection left behind kept the samples but made none of these commits, so the new
        // table must find that the file has moved on.
        EXPECT_FALSE(t.positionsSampled(byDate));
        expectExactPositions(t, byDate);
        ASSERT_TRUE(waitForSamples(t, byDate));
        expectExactPositions(t, byDate);
    }
    // Before files are replaced, the closed tables' samples let their files go.
    RankIndex::releaseIdleFiles();
    // With the last connection gone the samples are gone too. The table opened next starts without
    // them and has to count.
    EXPECT_EQ(counted(), 0);
    Session s(state);
    Table &t = opened(s, TableId::Recibos);
    EXPECT_FALSE(t.positionsSampled(byDate));
    expectExactPositions(t, byDate);
}

TEST_P(RankedPositionsOnEngines, DescendingKeysAndFilteredListsStayExact)
{
    Session s(state);
    Table &t = opened(s, TableId::Periodos);
    const KeyDef &byWeek = *tableDef(TableId::Periodos).key("x_Anio_Semana");
    const RowFilter liquidated{QStringLiteral("SELLADOS"), false};
    const RowFilter open{QStringLiteral("SELLADOS"), true};
    {
        Table::Transaction tx(t);
        ASSERT_TRUE(tx.started().isDone());
        // 60 years of 52 weeks make 3120 periods. The sum of year and week is even for half of
        // them, so 1560 get an amount in SELLADOS and 1560 get zero.
        for (int year = 1970; year < 2030; ++year)
            for (int week = 1; week <= 52; ++week) {
                t.clearBuffer();
                t.buffer().setReal("ANIO", year);
                t.buffer().setInteger("SEMANA", week);
                t.buffer().setDecimal("SELLADOS", Decimal::fromCents((year + week) % 2 ? 0 : 500));
                ASSERT_TRUE(t.add().isDone());
            }
        ASSERT_TRUE(tx.commit().isDone());
    }
    // The three lists use the same key but each has its own samples, so each is waited for. The
    // cast gives the null pointer the type of the other two, without which the list has no common
    // type.
    for (const RowFilter *filter : {static_cast<const RowFilter *>(nullptr), &liquidated, &open}) {
        ASSERT_TRUE(waitForSamples(t, byWeek, filter));
        expectExactPositions(t, byWeek, filter);
    }
    // A period liquidated leaves one tab and joins the other.
    const std::vector<Record> pending = t.page(byWeek, Direction::Forward, Bound::edge(), 300, nullptr, &open);
    // Every third of 300 open periods gets an amount, which is 100 periods. The open list goes
    // from 1560 to 1460 and the liquidated one from 1560 to 1660, while the unfiltered one stays
    // at 3120.
    for (size_t i = 0; i < pending.size(); i += 3) {
        ASSERT_TRUE(t.fetchRow(pending[i].rowId()).isDone());
        t.buffer().setDecimal("SELLADOS", Decimal::fromCents(700));
        ASSERT_TRUE(t.put().isDone());
    }
    for (const RowFilter *filter : {static_cast<const RowFilter *>(nullptr), &liquidated, &open}) {
        EXPECT_TRUE(t.positionsSampled(byWeek, filter));
        expectExactPositions(t, byWeek, filter);
    }
}

TEST_P(RankedPositionsOnEngines, AnotherStationsCommitsAreCountedAtOnceAndAClosedTablesSamplesServeTheNextOne)
{
    const KeyDef &byDate = receiptKey("x_FechaCobro");
    const KeyDef &byPlate = receiptKey("x_Dominio");
    std::mt19937 random(19);
    {
        Session own(state);
        Table &t = sampledReceipts(own, random);
        ASSERT_TRUE(waitForSamples(t, byPlate));
        // Another station's commits: the samples no longer describe the store.
        reserveInAnotherProcess(state, 40);
        // Asked before any new count, which could start a new reading and hide that the old
        // samples were dropped.
        EXPECT_FALSE(t.positionsSampled(byDate));
        expectExactPositions(t, byDate);
        ASSERT_TRUE(waitForSamples(t, byDate));
        expectExactPositions(t, byDate);
        // Another station's commit while the samples are being read.
        t.count();
        // The count just before may have started a reading that this commit overtakes. The
        // comparison that follows must hold whether the reading ended before the commit, after it,
        // or not yet.
        reserveInAnotherProcess(state, 5);
        expectExactPositions(t, byPlate);
        ASSERT_TRUE(waitForSamples(t, byPlate));
        expectExactPositions(t, byPlate);
        // The last writes before the table closes are its own, so the samples by plate are moved
        // and not dropped. The next block relies on that.
        writeAsForms(t, random, receiptCount + 101, 20, 40);
    }
    {
        Session s(state);
        Table &t = opened(s, TableId::Recibos);
        EXPECT_TRUE(t.positionsSampled(byPlate)) << "kept from the table closed before, moved by its commits";
        expectExactPositions(t, byPlate);
    }
    // Another station's commit while no table of the process has the store open.
    reserveInAnotherProcess(state, 20);
    Session s(state);
    Table &t = opened(s, TableId::Recibos);
    // Here the last commits came from another process while the table was closed, so what was kept
    // must not be used, unlike in the block above.
    EXPECT_FALSE(t.positionsSampled(byPlate));
    expectExactPositions(t, byPlate);
    ASSERT_TRUE(waitForSamples(t, byPlate));
    expectExactPositions(t, byPlate);
}

// The store orders text keys exactly as the rank index compares them (only
// A to Z folded, to lower case, then byte by byte): otherwise a count from
// a sample counts the wrong records.
TEST_P(RankedPositionsOnEngines, TextKeysOrderAsTheRankIndexComparesThem)
{
    Session s(state);
    Table &t = opened(s, TableId::Recibos);
    // The marks [ ^ _ ` lie between Z and a in ASCII and show which way letters are folded. In
    // lower case "A_" comes before "Ab", because _ is less than b; folded to upper case it would
    // come after, because _ is greater than B. The accented pairs show that nothing beyond A to Z
    // is folded.
    const QStringList texts{QStringLiteral("A_"), QStringLiteral("Ab"), QStringLiteral("ab"), QStringLiteral("a"),
                            QString(), QStringLiteral("["), QStringLiteral("Z"), QStringLiteral("z"),
                            QStringLiteral("`"), QStringLiteral("^"), QStringLiteral("~"), QStringLiteral("@"),
                            QStringLiteral("ñ"), QStringLiteral("Ñ"), QStringLiteral("é"), QStringLiteral("É"),
                            QStringLiteral("e"), QStringLiteral("ABC 1"), QStringLiteral("abc1"), QStringLiteral("abc"),
                            QStringLiteral("ÿ"), QStringLiteral("€"), QStringLiteral("Œ"),
                            QStringLiteral("aBc"), QStringLiteral("0"), QStringLiteral("9z"), QStringLiteral("a b")};
    {
        Table::Transaction tx(t);
        ASSERT_TRUE(tx.started().isDone());
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < texts.size(); ++i) {
                t.clearBuffer();
                // Each of the 27 texts is stored twice, as receipts 1 to 27 and 101 to 127, so
                // that equal keys also have to be put in order.
                t.buffer().setInteger("NRORECIBO", round * 100 + i + 1);
                t.buffer().setText("DOMINIO", texts[i]);
                ASSERT_TRUE(t.add().isDone());
            }
        ASSERT_TRUE(tx.commit().isDone());
    }
    const KeyDef &byPlate = receiptKey("x_Dominio");
    const std::vector<Record> stored = t.page(byPlate, Direction::Forward, Bound::edge(), 1000);
    ASSERT_EQ(stored.size(), size_t(2 * texts.size()));
    std::vector<Record> compared = stored;
    std::sort(compared.begin(), compared.end(), [&](const Record &a, const Record &b) {
        // The last argument asks for the row id to decide between equal keys. Without it the sort
        // could leave those records in any order and the comparison by row id would fail.
        return RankIndex::compare(byPlate, positionOf(byPlate, a), positionOf(byPlate, b), true) < 0;
    });
    for (size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(stored[i].rowId(), compared[i].rowId())
            << i << ": the store has \"" << stored[i].text("DOMINIO").toStdString() << "\", the index \""
            << compared[i].text("DOMINIO").toStdString() << "\"";
    // A bound finds its equal keys in any case, as the index's search does.
    Record probe(tableDef(TableId::Recibos));
    // "AB" is not among the texts, but "Ab" and "ab" are, and both fold to the same key. An
    // inclusive bound must land on one of them.
    probe.setText("DOMINIO", QStringLiteral("AB"));
    const std::vector<Record> from = t.page(byPlate, Direction::Forward, Bound::key(probe), 1);
    ASSERT_EQ(from.size(), 1u);
    EXPECT_EQ(from.front().text("DOMINIO").toLower(), QStringLiteral("ab"));
}

// ---------------------------------------------------------------- any store

namespace {

// A store kept in memory, with a version moved by hand as commits would:
// what any engine gives the rank index, without SQLite.
struct MemoryStore {
    // Guards both the records and the version, as the index's worker reads them from its own
    // thread while a test writes.
    std::mutex mutex;
    std::vector<Record> records;
    std::uint64_t commits = 1;
};

// Sorts with the row id deciding ties, so there is one possible order. The sample reader and the
// expected positions both use it, which makes their ranks comparable.
std::vector<RankIndex::Position> orderOf(const KeyDef &key, const std::vector<Record> &records)
{
    std::vector<RankIndex::Position> order;
    for (const Record &r : records)
        order.push_back(positionOf(key, r));
    std::sort(order.begin(), order.end(), [&](const auto &a, const auto &b) { return RankIndex::compare(key, a, b, true) < 0; });
    return order;
}

class MemoryReader final : public SampleReader {
public:
    explicit MemoryReader(MemoryStore &store) : m_store(store) {}
    // The records and the version are taken under one lock, so the copy is exactly what that
    // version holds. The walk then works on the copy, and later commits cannot change it halfway.
    std::optional<StoreVersion> begin() override
    {
        const std::lock_guard lock(m_store.mutex);
        m_records = m_store.records;
        return StoreVersion(m_store.commits, {});
    }
    // Reads the store's present version, not that of the copy, so a commit made during the reading
    // can be noticed.
    std::optional<StoreVersion> versionNow() override
    {
        const std::lock_guard lock(m_store.mutex);
        return StoreVersion(m_store.commits, {});
    }
    // Hands over each stride-th position with its rank and returns how many records there are.
    // With 10 records and a stride of 4 the ranks are 0, 4 and 8 and the result is 10. If the
    // callback refuses one, there is no result. The filter is ignored, as the tests on this store
    // pass none.
    std::optional<std::int64_t> walk(const KeyDef &key, const RowFilter *, std::int64_t stride,
                                     const std::function<bool(RankIndex::Position &&, std::int64_t)> &keep) override
    {
        std::vector<RankIndex::Position> order = orderOf(key, m_records);
        for (size_t i = 0; i < order.size(); i += size_t(stride))
            if (!keep(std::move(order[i]), std::int64_t(i)))
                return std::nullopt;
        return std::int64_t(order.size());
    }

private:
    MemoryStore &m_store;
    std::vector<Record> m_records;
};

class MemorySamples final : public SampleStore {
public:
    explicit MemorySamples(MemoryStore &store) : m_store(store) {}
    std::unique_ptr<SampleReader> reader(const TableDef &) override { return std::make_unique<MemoryReader>(m_store); }
    // There is no connection to keep open here, so nothing is kept, lent or taken back.
    bool kept() const override { return false; }
    std::unique_ptr<StoreConnection> lendKeeper() override { return nullptr; }
    bool takeKeeper(std::unique_ptr<StoreConnection> &) override { return false; }

private:
    MemoryStore &m_store;
};

// One connection's source; the counts walk every record.
class MemorySource final : public RankSource {
public:
    MemorySource(MemoryStore &store, QString name) : m_store(store), m_name(std::move(name)) {}
    std::optional<StoreVersion> version() override
    {
        const std::lock_guard lock(m_store.mutex);
        return StoreVersion(m_store.commits, {});
    }
    // The name decides who shares samples: two sources with the same name count as connections to
    // one store, and a new name starts with none.
    std::optional<QString> storeIdentity() override { return m_name; }
    std::unique_ptr<SampleStore> sampleStore(bool) override { return std::make_unique<MemorySamples>(m_store); }
    // Counts records with the same key as the given row, on one side of it by row id; the row
    // itself counts only if inclusive. With equal keys in rows 3, 5 and 8 and the row 5, greater
    // and inclusive gives 2 (5 and 8), while neither gives 1 (only 3).
    std::int64_t countRun(const KeyDef &key, const Bound &row, bool greater, bool inclusive, const RowFilter *) override
    {
        const RankIndex::Position at = positionOf(key, *row.record);
        return countIf(key, [&](const RankIndex::Position &p) {
            return RankIndex::compare(key, p, at, false) == 0
                   && (p.rowId == at.rowId ? inclusive : (p.rowId > at.rowId) == greater);
        });
    }
    // An inclusive bound lies before its equal records and an exclusive one after them, at both
    // ends of the range. For the keys 1, 2, 2, 3 from the edge, the count up to an inclusive 2 is
    // 1 and up to an exclusive 2 is 3. Two ranges that meet at a bound therefore never count a
    // record twice.
    std::int64_t countRange(const KeyDef &key, const Bound &from, const Bound &to, const RowFilter *) override
    {
        const auto side = [&](const Bound &b, const RankIndex::Position &p) {
            // An edge sets no limit, and its 0 is never used, since both conditions below test for
            // an edge first. The row id takes part only for a row bound; a key bound treats all
            // equal keys alike.
            return b.kind == Bound::Kind::Edge ? 0 : RankIndex::compare(key, p, positionOf(key, *b.record), b.kind == Bound::Kind::Row);
        };
        return countIf(key, [&](const RankIndex::Position &p) {
            const int f = side(from, p);
            const int t = side(to, p);
            return (from.kind == Bound::Kind::Edge || f > 0 || (f == 0 && from.inclusive))
                   && (to.kind == Bound::Kind::Edge || t < 0 || (t == 0 && !to.inclusive));
        });
    }

private:
    template<typename Test>
    std::int64_t countIf(const KeyDef &key, Test test)
    {
        // Counts the records as they are now, not a reader's copy. The mutex is not recursive, so
        // a caller must not hold it when it asks the index for something that may be counted here.
        const std::lock_guard lock(m_store.mutex);
        std::int64_t n = 0;
        for (const Record &r : m_store.records)
            n += test(positionOf(key, r)) ? 1 : 0;
        return n;
    }

    MemoryStore &m_store;
    QString m_name;
};

} // namespace

class RankIndexOnAStore : public ::testing::Test {
protected:
    const TableDef &def = tableDef(TableId::Recibos);
    const KeyDef &byDate = receiptKey("x_FechaCobro");
    const KeyDef &byPlate = receiptKey("x_Dominio");
    MemoryStore store;
    std::mt19937 random{17};
    // Serves as receipt number and as row id. It only goes up, so a row id removed from the store
    // is never given out again.
    int nextRow = 1;

    Record receipt()
    {
        Record r(def);
        fillReceipt(r, random, nextRow);
        r.setRowId(nextRow++);
        return r;
    }

    void fill(int count)
    {
        // However many records are added, the version moves by one, as for a single transaction.
        const std::lock_guard lock(store.mutex);
        for (int i = 0; i < count; ++i)
            store.records.push_back(receipt());
        ++store.commits;
    }

    // A commit of the index's own table: `moved` is how far the version moved meanwhile.
    void commitOwn(RankIndex &index, std::uint64_t moved)
    {
        // Follows the order of a real commit: begin, the store changed, the index told of each
        // record, the version moved, then committed. The version must move before the last call,
        // where the index can see how far it went. Moving by 1 means nobody else wrote; 2 means
        // another commit came between.
        index.begin();
        const Record added = receipt();
        Record removed(def);
        {
            const std::lock_guard lock(store.mutex);
            store.records.push_back(added);
            // The oldest record goes for each one added, so the total stays the same and only the
            // ranks move. A check of the total alone would not notice a missed change.
            removed = store.records.front();
            store.records.erase(store.records.begin());
        }
        index.inserted(added);
        index.removed(removed);
        {
            const std::lock_guard lock(store.mutex);
            store.commits += moved;
        }
        index.committed();
    }

    static bool waitReady(RankIndex &index, const KeyDef &key)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            // Asks for the samples in every round and then looks whether they have come, for at
            // most 20 seconds.
            index.sample(key, nullptr);
            if (index.ready(key, nullptr))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The index's counts and anchors against the key order of the records as stored now.
    void expectExact(RankIndex &index, const KeyDef &key)
    {
        SCOPED_TRACE(key.name.toStdString());
        std::vector<Record> records;
        {
            // The lock is held only for the copy. The calls to the index below may count through
            // the source, which takes the same mutex and would block for ever if it were still
            // held.
            const std::lock_guard lock(store.mutex);
            records = store.records;
        }
        const std::vector<RankIndex::Position> order = orderOf(key, records);
        std::map<std::int64_t, const Record *> byRow;
        for (const Record &r : records)
            byRow[r.rowId()] = &r;
        EXPECT_EQ(index.total(nullptr), std::int64_t(records.size()));
        // Each 37th place is enough here: for 3000 records that is 82 places, from 0 to 2997.
        for (size_t i = 0; i < order.size(); i += 37) {
            const Record &r = *byRow.at(order[i].rowId);
            EXPECT_EQ(index.countBefore(key, Bound::row(r, true), nullptr), std::int64_t(i));
            EXPECT_EQ(index.countBefore(key, Bound::row(r, false), nullptr), std::int64_t(i + 1));
            // Goes back to the first record with the same key, since an inclusive key bound counts
            // only what comes before the whole run.
            size_t firstEqual = i;
            while (firstEqual > 0 && RankIndex::compare(key, order[firstEqual - 1], order[i], false) == 0)
                --firstEqual;
            EXPECT_EQ(index.countBefore(key, Bound::key(r), nullptr), std::int64_t(firstEqual));
            const std::optional<RankIndex::Anchor> anchor = index.anchorAt(key, nullptr, std::int64_t(i));
            ASSERT_TRUE(anchor);
            // The anchor must be at or before the wanted offset and less than one stride away, so
            // reaching the record takes fewer steps than a stride.
            EXPECT_LE(anchor->rank, std::int64_t(i));
            EXPECT_GT(anchor->rank + RankIndex::stride, std::int64_t(i));
            // An anchor may come without a position; then only its rank can be checked.
            if (anchor->position) {
                EXPECT_EQ(order[size_t(anchor->rank)].rowId, anchor->position->rowId());
            }
        }
    }
};

TEST_F(RankIndexOnAStore, AnswersExactlyAndFollowsOnlyItsOwnCommitsOfOneVersion)
{
    struct Case {
        const char *what;
        std::uint64_t ownCommitMoved;   // 0: no commit of its own
        std::uint64_t othersCommits;
        bool savepointRolledBack;
        bool stillSampled;
    };
    // The samples may survive only when the version moved by exactly the index's own commit. In
    // the second case it moves by 2 in one step, and in the fourth another's commit comes first,
    // so the index's own commit no longer starts from the version sampled.
    const Case cases[] = {
        {"its own commit, one version later", 1, 0, false, true},
        {"its own commit, with another's between", 2, 0, false, false},
        {"another's commit alone", 0, 1, false, false},
        {"its own commit after another's", 1, 1, false, false},
        {"its own commit with a savepoint taken back", 1, 0, true, false},
    };
    fill(3000);
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new name for each case, so that no case starts with the samples of the one before. The
        // source is declared before the index and therefore outlives it.
        MemorySource source(store, QStringLiteral("memory:%1").arg(++n));
        RankIndex index(def);
        index.attach(source, true);
        ASSERT_TRUE(waitReady(index, byDate));
        ASSERT_TRUE(waitReady(index, byPlate));
        expectExact(index, byDate);
        expectExact(index, byPlate);
        {
            const std::lock_guard lock(store.mutex);
            // Only the version moves and the records stay the same: the index has to go by the
            // version alone.
            store.commits += c.othersCommits;
        }
        if (c.ownCommitMoved) {
            if (c.savepointRolledBack) {
                index.begin();
                // False takes back a savepoint and not the whole transaction, which still commits.
                // The version moves by just one, yet the samples are expected to be dropped.
                index.rolledBack(false);
                {
                    const std::lock_guard lock(store.mutex);
                    store.commits += c.ownCommitMoved;
                }
                index.committed();
            } else {
                commitOwn(index, c.ownCommitMoved);
            }
        }
        // Checked before samples are asked for again, so samples that are ready here are the old
        // ones, moved along, and not new ones.
        EXPECT_EQ(index.ready(byDate, nullptr), c.stillSampled);
        EXPECT_EQ(index.ready(byPlate, nullptr), c.stillSampled);
        if (c.stillSampled) {
            expectExact(index, byDate);
            expectExact(index, byPlate);
        } else {
            // Without samples for the present version the index gives no count at all, which
            // leaves the caller to count the store. A number from old samples would look valid and
            // be wrong.
            EXPECT_FALSE(index.countBefore(byDate, Bound::key(store.records.front()), nullptr));
            ASSERT_TRUE(waitReady(index, byDate)) << "read again at the new version";
            expectExact(index, byDate);
        }
        index.detach();
    }
}

TEST_F(RankIndexOnAStore, ConnectionsToOneStoreShareTheSamplesAndEachOthersCommits)
{
    fill(3000);
    // Two sources with one name act as two connections of the process to the same store.
    MemorySource first(store, QStringLiteral("memory:shared"));
    MemorySource second(store, QStringLiteral("memory:shared"));
    RankIndex a(def);
    RankIndex b(def);
    a.attach(first, true);
    ASSERT_TRUE(waitReady(a, byDate));
    b.attach(second, true);
    EXPECT_TRUE(b.ready(byDate, nullptr)) << "the samples another connection read";
    commitOwn(b, 1);
    // The fill leaves the version at 2, b's commit makes it 3 and this one 4. Index a must have
    // followed b's commit, or its own would seem to jump from 2 to 4 and the samples would be
    // lost.
    commitOwn(a, 1);
    for (RankIndex *index : {&a, &b}) {
        EXPECT_TRUE(index->ready(byDate, nullptr));
        expectExact(*index, byDate);
    }
    // A rollback leaves the samples as they were.
    a.begin();
    // The receipt is told to the index but never stored. If the rollback did not forget it, the
    // total and the ranks after it would be one too high.
    a.inserted(receipt());
    a.rolledBack(true);
    EXPECT_TRUE(b.ready(byDate, nullptr));
    expectExact(b, byDate);
}
