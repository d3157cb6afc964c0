/*
 * Drives the table layer through sessions: records go in through a table's buffer and come back by
 * key scans, pages, offsets, counts and reads from a second session. Tests on EngineFixture run
 * once per storage engine; those on the plain StoreFixture work with the SQLite file in the
 * folder, and some damage it, swap it or close it to writing between two openings. The adding
 * helpers leave the buffer on the record just stored, and some tests go on from there with a
 * change. Where one process is not enough, a helper program is started on the same file with the
 * same owner key.
 */
#include "StoreFixture.h"

#include <QFile>
#include <QProcess>
#include <unistd.h>
#include <sqlite3.h>

using namespace dvk;

namespace {

// Clears the buffer first so that no field of the previous record is carried into the new one.
// ASSERT_TRUE returns from the helper only: the test records the failure but runs on.
void addCategory(Table &t, int id, const QString &name)
{
    t.clearBuffer();
    t.buffer().setInteger("ID", id);
    t.buffer().setText("TRAMITE", name);
    ASSERT_TRUE(t.add().isDone());
}

// The year goes in as a real and the week as an integer, the types the tests also use when reading
// the two fields back.
void addPeriod(Table &t, double year, int week)
{
    t.clearBuffer();
    t.buffer().setReal("ANIO", year);
    t.buffer().setInteger("SEMANA", week);
    ASSERT_TRUE(t.add().isDone());
}

// Stores number, collection date and plate only. An empty Date and an empty plate are accepted, as
// the numbering test uses them when just the number matters.
void addReceipt(Table &t, int number, Date cobro, const QString &plate)
{
    t.clearBuffer();
    t.buffer().setInteger("NRORECIBO", number);
    t.buffer().setDate("FECHACOBRO", cobro);
    t.buffer().setText("DOMINIO", plate);
    ASSERT_TRUE(t.add().isDone());
}

// Every record of a key, in order, as one text per record.
QStringList scan(Table &t, const QString &key, const std::function<QString(const Record &)> &show)
{
    QStringList seen;
    // Positions before the first record, so the first next() delivers it. The loop stops at any
    // result that is not done, a failure included, which is why callers compare with the full
    // expected list.
    t.setToStart(key);
    while (t.next().isDone())
        seen << show(t.buffer());
    return seen;
}

// Goes around the table layer to alter the file with plain SQL. Call it with no session open on
// the file, and on a SQLite file only; sqlite3_open expects the path in UTF-8.
void rawExec(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

} // namespace

// Through the table layer, on every engine.
class TableOrder : public EngineFixture {};
// TEST_P bodies run only for a suite that is instantiated, so each suite on EngineFixture needs
// this line. It gives every test of the suite one run named Sqlite and one named Postgres.
DVK_ON_EVERY_ENGINE(TableOrder);

TEST_P(TableOrder, PeriodsComeNewestFirstAndTenBeforeNine)
{
    Session s(state);
    Table &t = opened(s, TableId::Periodos);
    addPeriod(t, 2025, 52);
    addPeriod(t, 2026, 9);
    addPeriod(t, 2026, 1);
    addPeriod(t, 2026, 10);
    // Both key fields descend and the week compares as a number. Compared as text, "9" would rank
    // above "10" and 2026/9 would come first.
    const QStringList seen = scan(t, "x_Anio_Semana", [](const Record &r) {
        return QStringLiteral("%1/%2").arg(r.real("ANIO")).arg(r.integer("SEMANA"));
    });
    EXPECT_EQ(seen, QStringList({"2026/10", "2026/9", "2026/1", "2025/52"}));

    // The period key is unique: a second 2026/9 is refused naming the key.
    t.clearBuffer();
    // Only the key fields are filled, so the refusal can come from nothing but the key. The
    // message is the table's prefix, a colon and the key's name.
    t.buffer().setReal("ANIO", 2026);
    t.buffer().setInteger("SEMANA", 9);
    const Result dup = t.add();
    ASSERT_TRUE(dup.isFailed());
    EXPECT_EQ(dup.error().id, StdMsg::DuplicateKey);
    EXPECT_EQ(dup.error().message, "PER:x_Anio_Semana");
}

TEST_P(TableOrder, EqualKeysKeepStoredOrderAndTextIgnoresCase)
{
    Session s(state);
    Table &t = opened(s, TableId::Rubros);
    addCategory(t, 7, "transferencia");
    addCategory(t, 3, "Alta");
    addCategory(t, 7, "INSCRIPCION");
    addCategory(t, 3, "Baja");
    addCategory(t, 5, "TRAMITE B");

    const auto show = [](const Record &r) { return QStringLiteral("%1 %2").arg(r.integer("ID")).arg(r.text("TRAMITE")); };
    // The two records numbered 7 tell stored order from text order: "transferencia" was added
    // first and stays first, though by description it would follow "INSCRIPCION".
    EXPECT_EQ(scan(t, "x_id", show),
              QStringList({"3 Alta", "3 Baja", "5 TRAMITE B", "7 transferencia", "7 INSCRIPCION"}));
    EXPECT_EQ(scan(t, "x_Descrip", show),
              QStringList({"3 Alta", "3 Baja", "7 INSCRIPCION", "5 TRAMITE B", "7 transferencia"}));

    // A locator: the first record equal to or after "tra", whatever the case.
    t.clearBuffer();
    // This lower-case locator is what proves that case is ignored. In plain character order
    // capitals sort before small letters, so "tra" would pass over "TRAMITE B" and land on
    // "transferencia".
    t.buffer().setText("TRAMITE", "tra");
    t.setAtBuffer("x_Descrip");
    ASSERT_TRUE(t.next().isDone());
    EXPECT_EQ(t.buffer().text("TRAMITE"), "TRAMITE B");

    // Read by key finds the first of two equal numbers.
    t.clearBuffer();
    t.buffer().setInteger("ID", 7);
    ASSERT_TRUE(t.fetch("x_id").isDone());
    EXPECT_EQ(t.buffer().text("TRAMITE"), "transferencia");
    // Number 8 lies beyond the highest one stored: a read by key must match exactly and report
    // missing, where the locator above settles for the next record.
    t.buffer().setInteger("ID", 8);
    EXPECT_TRUE(t.fetch("x_id").isMissing());
}

TEST_P(TableOrder, PagesWalkBothWaysFromAnyBound)
{
    Session s(state);
    Table &t = opened(s, TableId::Recibos);
    const Date day = Date::fromYmd(2026, 3, 2);
    // The date moves on every ten numbers: 1 to 9 fall on the first day, 10 to 19 on the next, and
    // 200 alone on the last. Pages of 25 therefore end inside a run of equal dates, which is where
    // paging by date alone would lose or repeat records.
    for (int i = 1; i <= 200; ++i)
        addReceipt(t, i, day.addDays(i / 10), QStringLiteral("AB%1CD").arg(i, 3, 10, QLatin1Char('0')));
    const KeyDef &byDate = *t.def().key("x_FechaCobro");

    std::vector<Record> first = t.page(byDate, Direction::Forward, Bound::edge(), 25);
    ASSERT_EQ(first.size(), 25u);
    EXPECT_EQ(first.front().integer("NRORECIBO"), 1);
    // A row bound leaves out its own record unless told otherwise, so the last record of one page
    // can be passed straight in to get the next. Number 25 and number 26 share a date; the bound
    // has to tell them apart by their place in stored order.
    std::vector<Record> second = t.page(byDate, Direction::Forward, Bound::row(first.back()), 25);
    ASSERT_EQ(second.size(), 25u);
    EXPECT_EQ(second.front().integer("NRORECIBO"), 26);   // equal dates continue in stored order
    // A backward page comes nearest first: from 26 it yields 25, 24, 23, not the same three in
    // ascending order.
    std::vector<Record> back = t.page(byDate, Direction::Backward, Bound::row(second.front()), 3);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].integer("NRORECIBO"), 25);
    EXPECT_EQ(back[2].integer("NRORECIBO"), 23);
    std::vector<Record> last = t.page(byDate, Direction::Backward, Bound::edge(), 1);
    EXPECT_EQ(last.at(0).integer("NRORECIBO"), 200);

    // Random access for a list's scroll bar: the record at an offset, and the
    // offset of a located value, agree with the pages.
    const std::optional<Record> at = t.keyAt(byDate, 25);
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(at->rowId(), second.front().rowId());
    EXPECT_FALSE(t.keyAt(byDate, 200).has_value());
    // An inclusive bound starts at its own record, so the 25 before it count. An exclusive bound
    // starts just after, so the record itself is counted too, giving 26.
    EXPECT_EQ(t.countBefore(byDate, Bound::row(second.front(), true)), 25);
    EXPECT_EQ(t.countBefore(byDate, Bound::row(second.front(), false)), 26);
    Record locate(t.def());
    locate.setDate("FECHACOBRO", day.addDays(3));   // numbers 30 to 39
    EXPECT_EQ(t.countBefore(byDate, Bound::key(locate)), 29);
    // Knowing the count, each side may be the one counted; the answers agree.
    for (const auto &[bound, expected] : std::vector<std::pair<Bound, std::int64_t>>{
             {Bound::key(locate), 29},
             {Bound::row(second.front(), true), 25},
             {Bound::row(second.front(), false), 26},
             {Bound::row(last.front(), true), 199},
             {Bound::row(first.front(), false), 1}}) {
        // The last argument is the total the caller already knows. It may change how the answer is
        // reached but never the answer, so bounds near the start, such as 1, and near the end,
        // such as 199, are both tried.
        EXPECT_EQ(t.countBefore(byDate, bound, nullptr, 200), expected);
    }
    // A range of keys, both ends taken: numbers 10 to 39 were collected on days 1 to 3.
    Record firstDay(t.def());
    firstDay.setDate("FECHACOBRO", day.addDays(1));
    // The result is the start of the second bound less the start of the first: 39 records lie up
    // to the end of day 3 and 9 before day 1, so 30. With the ends swapped the difference is 19
    // less 29, and the answer is 0, not a negative count.
    EXPECT_EQ(t.countBetween(byDate, Bound::key(firstDay, true), Bound::key(locate, false)), 30);
    EXPECT_EQ(t.countBetween(byDate, Bound::key(locate, true), Bound::key(firstDay, false)), 0);

    // The side is chosen from a middle remembered across changes; the count stays exact.
    for (int i = 0; i < 15; ++i)
        addReceipt(t, 1000 + i, day, "ZZ999ZZ");   // all before the second page's date
    // The fifteen new receipts carry the first day's date, so both bounds move by 15: 25 becomes
    // 40 and 29 becomes 44. The total passed in has to follow, from 200 to 215.
    EXPECT_EQ(t.countBefore(byDate, Bound::row(second.front(), true), nullptr, 215), 40);
    EXPECT_EQ(t.countBefore(byDate, Bound::key(locate), nullptr, 215), 44);
    // Takes the extra receipts out again, each read by its number so that the buffer stands on the
    // record to remove. The checks below count on exactly 200 records numbered 1 to 200.
    for (std::int64_t number = 1000; number < 1015; ++number) {
        t.clearBuffer();
        t.buffer().setInteger("NRORECIBO", number);
        ASSERT_TRUE(t.fetch("x_Recibo").isDone());
        ASSERT_TRUE(t.remove().isDone());
    }
    // The offsets take in both ends and the pair 99 and 100 on either side of the middle of 200
    // records. The same offset asked for without the total is the reference.
    for (std::int64_t offset : {0, 25, 99, 100, 150, 199}) {
        const std::optional<Record> near = t.keyAt(byDate, offset, nullptr, 200);
        ASSERT_TRUE(near.has_value());
        EXPECT_EQ(near->rowId(), t.keyAt(byDate, offset)->rowId()) << offset;
    }
    const KeyDef &byPeriod = *tableDef(TableId::Periodos).key("x_Anio_Semana");
    Table &periods = opened(s, TableId::Periodos);
    addPeriod(periods, 2026, 2);
    addPeriod(periods, 2026, 1);
    addPeriod(periods, 2025, 50);
    Record week(periods.def());
    week.setReal("ANIO", 2026);
    week.setInteger("SEMANA", 1);
    // The key descends, so "before" means newer: 2026/2 precedes 2026/1, while 2025/50 comes after
    // it. Comparing with ascending order would count 2025/50 instead, also 1 but the wrong record.
    EXPECT_EQ(periods.countBefore(byPeriod, Bound::key(week)), 1);   // only 2026/2 comes first

    // The scan crosses page boundaries both ways without losing or repeating a record.
    int seen = 0;
    t.setToStart("x_Recibo");
    while (t.next().isDone())
        EXPECT_EQ(t.buffer().integer("NRORECIBO"), ++seen);
    EXPECT_EQ(seen, 200);
    // The number reached on the way up is the first one expected on the way down. Checking that it
    // ends at 0 shows that no record was left out at the start of the table.
    t.setToEnd("x_Recibo");
    while (t.previous().isDone())
        EXPECT_EQ(t.buffer().integer("NRORECIBO"), seen--);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(t.count(), 200);
}

// Every kind of bound, both ways, inclusive or not, with and without a
// filter, selects exactly its side of the key as a walk of the whole key
// order sees it; and countBefore counts what a forward page skips.
TEST_P(TableOrder, EveryBoundSelectsItsSideOfTheKey)
{
    Session s(state);
    Table &receipts = opened(s, TableId::Recibos);
    const Date day = Date::fromYmd(2026, 3, 2);
    // Since 7 and 40 share no factor, i * 7 % 40 takes each value from 0 to 39 once, and dividing
    // by 3 makes the runs; the last day is left with one record. Numbers 6, 23 and 40, for
    // instance, give 2, 1 and 0 and share the first day.
    for (int i = 1; i <= 40; ++i)   // equal dates in runs of three, stored out of date order
        addReceipt(receipts, i, day.addDays((i * 7 % 40) / 3), QStringLiteral("AB%1CD").arg(i, 3, 10, QLatin1Char('0')));
    Table &periods = opened(s, TableId::Periodos);
    for (int i = 0; i < 30; ++i) {   // a descending key of two fields; half of them liquidated
        // Weeks run from 50 down to 21 without repeating, so the unique key accepts all thirty
        // records while the three years alternate in stored order.
        periods.clearBuffer();
        periods.buffer().setReal("ANIO", 2024 + i % 3);
        periods.buffer().setInteger("SEMANA", 50 - i);
        periods.buffer().setDecimal("SELLADOS", Decimal::fromCents(i % 2 ? 100 * i : 0));
        ASSERT_TRUE(periods.add().isDone());
    }
    const RowFilter liquidated{QStringLiteral("SELLADOS"), false};
    struct Case {
        Table *table;
        const char *key;
        const RowFilter *filter;
    } cases[] = {
        {&receipts, "x_FechaCobro", nullptr},
        {&receipts, "", nullptr},   // stored order: row bounds only
        {&periods, "x_Anio_Semana", nullptr},
        {&periods, "x_Anio_Semana", &liquidated},
    };
    for (const Case &c : cases) {
        Table &t = *c.table;
        // An empty name stands for stored order, a key without parts. The code below recognises it
        // by key.parts being empty.
        const KeyDef &key = *c.key ? *t.def().key(QString::fromLatin1(c.key)) : Table::storedOrder();
        // The reference for this case: the whole key order, already filtered. The limit of 1000
        // has to stay above the number of records stored, or the reference itself would be cut
        // short.
        const std::vector<Record> all = t.page(key, Direction::Forward, Bound::edge(), 1000, nullptr, c.filter);
        ASSERT_FALSE(all.empty());
        // Compares the key's own fields and not the row, so two receipts of one date count as the
        // same key. Without parts any two records are equal, which does no harm because key bounds
        // are skipped for stored order.
        const auto sameKey = [&](const Record &a, const Record &b) {
            for (const KeyPart &part : key.parts)
                if (!(a.value(part.field) == b.value(part.field)))
                    return false;
            return true;
        };
        const auto rows = [](const std::vector<Record> &records) {
            std::vector<std::int64_t> ids;
            for (const Record &r : records)
                ids.push_back(r.rowId());
            return ids;
        };
        const std::vector<std::int64_t> order = rows(all);
        // The expected page from a position in the reference order. Positions one step outside are
        // valid and give an empty page: the record count going forward, -1 going backward. That is
        // why they are signed.
        const auto slice = [&](std::ptrdiff_t from, Direction direction) {
            std::vector<std::int64_t> ids;
            if (direction == Direction::Forward)
                ids.assign(order.begin() + std::max<std::ptrdiff_t>(from, 0), order.end());
            else
                for (std::ptrdiff_t i = std::min<std::ptrdiff_t>(from, std::ptrdiff_t(order.size()) - 1); i >= 0; --i)
                    ids.push_back(order[size_t(i)]);
            return ids;
        };
        for (size_t at = 0; at < all.size(); ++at) {
            // The run of records whose key equals this one's.
            size_t runStart = at, runEnd = at + 1;
            while (runStart > 0 && sameKey(all[runStart - 1], all[at]))
                --runStart;
            while (runEnd < all.size() && sameKey(all[runEnd], all[at]))
                ++runEnd;
            const std::ptrdiff_t i = std::ptrdiff_t(at), a = std::ptrdiff_t(runStart), b = std::ptrdiff_t(runEnd);
            // Where a page from the bound begins in each direction. For a record at 4 in a run
            // covering 3 to 5, the row bound gives 4 and 4 inclusive, 5 and 3 exclusive; the key
            // bound gives 3 and 5 inclusive, 6 and 2 exclusive.
            struct Expect {
                Bound bound;
                std::ptrdiff_t forwardFrom, backwardFrom;
            } expects[] = {
                {Bound::row(all[at], true), i, i},
                {Bound::row(all[at], false), i + 1, i - 1},
                {Bound::key(all[at], true), a, b - 1},
                {Bound::key(all[at], false), b, a - 1},
            };
            for (const Expect &e : expects) {
                // Stored order has no key fields for a key bound to compare, so only row bounds
                // are tried on it.
                if (key.parts.empty() && e.bound.kind == Bound::Kind::Key)
                    continue;
                const std::string what = std::string(c.key) + (c.filter ? " filtered" : "") + " at " + std::to_string(at)
                                         + (e.bound.kind == Bound::Kind::Row ? " row" : " key")
                                         + (e.bound.inclusive ? " inclusive" : " exclusive");
                EXPECT_EQ(rows(t.page(key, Direction::Forward, e.bound, 1000, nullptr, c.filter)),
                          slice(e.forwardFrom, Direction::Forward))
                    << what;
                EXPECT_EQ(rows(t.page(key, Direction::Backward, e.bound, 1000, nullptr, c.filter)),
                          slice(e.backwardFrom, Direction::Backward))
                    << what;
                // The position where a forward page starts is also the number of records it skips,
                // so one expected value serves both the page and the count.
                EXPECT_EQ(t.countBefore(key, e.bound, nullptr, -1, c.filter), e.forwardFrom) << what;
                EXPECT_EQ(t.countBetween(key, e.bound, Bound::edge(), nullptr, c.filter),
                          std::int64_t(all.size()) - e.forwardFrom)
                    << what;
                // Pairs each bound with each of the four at the same record, itself included. A
                // pair in reverse order must count 0, hence the max.
                for (const Expect &to : expects)
                    if (!key.parts.empty() || to.bound.kind == Bound::Kind::Row) {
                        EXPECT_EQ(t.countBetween(key, e.bound, to.bound, nullptr, c.filter),
                                  std::max<std::ptrdiff_t>(0, to.forwardFrom - e.forwardFrom))
                            << what << " to " << (to.bound.kind == Bound::Kind::Row ? "row" : "key")
                            << (to.bound.inclusive ? " inclusive" : " exclusive");
                    }
            }
        }
        EXPECT_EQ(t.count(nullptr, c.filter), std::int64_t(all.size()));
    }
}

// Through the table layer, on every engine.
class TableSharing : public EngineFixture {};
DVK_ON_EVERY_ENGINE(TableSharing);

// The fixture gives both table ids the same file name. Each table adds one record and both must
// then read the two, in key order, within a single session.
TEST_P(TableSharing, CarAndMotorcycleCategoriesAreOneFile)
{
    Session s(state);
    Table &cars = opened(s, TableId::Rubros);
    Table &motos = opened(s, TableId::RubrosM);
    addCategory(motos, 40, "Alta moto");
    addCategory(cars, 41, "Alta auto");
    const auto names = [](const Record &r) { return r.text("TRAMITE"); };
    EXPECT_EQ(scan(cars, "x_id", names), QStringList({"Alta moto", "Alta auto"}));
    EXPECT_EQ(scan(motos, "x_id", names), QStringList({"Alta moto", "Alta auto"}));
}

TEST_P(TableSharing, ChangedByAnotherSessionIsNotOverwritten)
{
    Session a(state);
    Session b(state);
    Table &ta = opened(a, TableId::Rubros);
    Table &tb = opened(b, TableId::Rubros);
    addCategory(ta, 1, "Original");

    // Both sessions read the record before either writes. If A read after B's change, its buffer
    // would already match the stored record and put() would have nothing to refuse.
    ta.buffer().setInteger("ID", 1);
    ASSERT_TRUE(ta.fetch("x_id").isDone());
    tb.buffer().setInteger("ID", 1);
    ASSERT_TRUE(tb.fetch("x_id").isDone());

    tb.buffer().setText("TRAMITE", "Cambiado por B");
    ASSERT_TRUE(tb.put().isDone());

    ta.buffer().setText("TRAMITE", "Cambiado por A");
    const Result r = ta.put();
    ASSERT_TRUE(r.isFailed());
    EXPECT_EQ(r.error().id, StdMsg::ChangedByOther);
    EXPECT_EQ(ta.buffer().text("TRAMITE"), "Cambiado por B");   // the other user's values are shown

    // Having seen them, A may write over them.
    ta.buffer().setText("TRAMITE", "Cambiado por A");
    // The refused put() has reloaded the buffer with B's values, so this second one starts from
    // what is stored now and goes through.
    EXPECT_TRUE(ta.put().isDone());
    tb.buffer().setInteger("ID", 1);
    ASSERT_TRUE(tb.fetch("x_id").isDone());
    EXPECT_EQ(tb.buffer().text("TRAMITE"), "Cambiado por A");
}

TEST_P(TableSharing, DuplicateReceiptNumberNamesItsKey)
{
    Session s(state);
    for (TableId id : {TableId::Recibos, TableId::RecibosM}) {
        Table &t = opened(s, id);
        addReceipt(t, 5, Date::fromYmd(2026, 1, 5), "ABC123");
        t.clearBuffer();
        t.buffer().setInteger("NRORECIBO", 5);
        const Result r = t.add();
        ASSERT_TRUE(r.isFailed());
        EXPECT_EQ(r.error().id, StdMsg::DuplicateKey);
        EXPECT_EQ(r.error().message, id == TableId::Recibos ? "REC:x_Recibo" : "REM:x_Recibo");
        // The refused add left nothing behind: only the first receipt 5 is there.
        EXPECT_EQ(t.count(), 1);

        // A change onto another record's number is refused the same way.
        addReceipt(t, 6, Date::fromYmd(2026, 1, 5), "ABC124");
        // The buffer still stands on receipt 6, just added, so put() tries to renumber that record
        // to 5.
        t.buffer().setInteger("NRORECIBO", 5);
        EXPECT_EQ(t.put().error().id, StdMsg::DuplicateKey);
    }
}

// Through the table layer, on every engine.
class AutoNumber : public EngineFixture {};
DVK_ON_EVERY_ENGINE(AutoNumber);

TEST_P(AutoNumber, FirstIsOneThenHighestPlusOneAcrossSessions)
{
    Session a(state);
    Session b(state);
    Table &ta = opened(a, TableId::Recibos);
    Table &tb = opened(b, TableId::Recibos);
    ta.clearBuffer();
    // The number is taken by storing a record at once, which is how session B, with a table of its
    // own, gets 2 and not 1 again.
    ASSERT_TRUE(ta.addAutoNumbered().isDone());
    EXPECT_EQ(ta.buffer().integer("NRORECIBO"), 1);
    tb.clearBuffer();
    ASSERT_TRUE(tb.addAutoNumbered().isDone());
    EXPECT_EQ(tb.buffer().integer("NRORECIBO"), 2);

    // A number typed over the proposal raises the next one.
    addReceipt(ta, 100, Date(), "");
    tb.clearBuffer();
    ASSERT_TRUE(tb.addAutoNumbered().isDone());
    EXPECT_EQ(tb.buffer().integer("NRORECIBO"), 101);

    // The motorcycle file numbers on its own.
    Table &motos = opened(a, TableId::RecibosM);
    motos.clearBuffer();
    ASSERT_TRUE(motos.addAutoNumbered().isDone());
    EXPECT_EQ(motos.buffer().integer("NRORECIBO"), 1);

    // A cancelled insert removes its reservation.
    ASSERT_TRUE(tb.remove().isDone());
    EXPECT_EQ(tb.count(), 3);
}

TEST_P(AutoNumber, TwoProcessesNeverShareANumber)
{
    const QString file = state.fileName(TableId::Recibos);
    QList<QProcess *> children;
    // Both children are started before either is waited for, so that their reservations can
    // overlap. Each one reserves 150 numbers and prints them one to a line.
    for (int i = 0; i < 2; ++i) {
        auto *p = new QProcess;
        p->start(QStringLiteral(DVK_STORE_CHILD), {"reserve", file, state.ownerKey(), "150"});
        children << p;
    }
    QStringList numbers;
    for (QProcess *p : children) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        numbers << QString::fromLatin1(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        delete p;
    }
    // The total is checked first: without it, a child that printed too few numbers could still
    // pass as having no duplicates.
    EXPECT_EQ(numbers.size(), 300);
    QStringList unique = numbers;
    unique.removeDuplicates();
    EXPECT_EQ(unique.size(), numbers.size());
}

using TableOpening = StoreFixture;

TEST_F(TableOpening, MissingFolderIsFatalNamingTheFile)
{
    state.setFileName(TableId::Recibos, path("NOEXISTE/SELLADOS/REC2026.DVK"));
    Session s(state);
    // Opens directly and not through opened(), which expects success without messages.
    const OpenOutcome outcome = s.open(TableId::Recibos);
    ASSERT_TRUE(outcome.fatal.has_value());
    EXPECT_EQ(outcome.fatal->id, StdMsg::CreateError);
    EXPECT_EQ(outcome.fatal->file, path("NOEXISTE/SELLADOS/REC2026.DVK"));
    EXPECT_FALSE(outcome.fatal->errorText.isEmpty());
    EXPECT_FALSE(QDir(path("NOEXISTE")).exists());   // the store never makes folders
}

TEST_F(TableOpening, DamagedKeysAreRebuiltAndRecordsKept)
{
    {
        // The block ends the session before the index is dropped from outside.
        Session s(state);
        addCategory(opened(s, TableId::Rubros), 9, "Conservado");
    }
    rawExec(state.fileName(TableId::Rubros), "DROP INDEX x_Descrip");

    Session s(state);
    const OpenOutcome outcome = s.open(TableId::Rubros);
    ASSERT_TRUE(outcome.opened());
    // A rebuilt key is reported but is not fatal: the table opens with exactly one message, and
    // its record is still there.
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].id, StdMsg::InvalidKey);
    Table &t = s.table(TableId::Rubros);
    EXPECT_EQ(t.count(), 1);
    EXPECT_EQ(t.integrityCheck(), "ok");

    // Once rebuilt, the next opening has nothing to say.
    Session again(state);
    EXPECT_TRUE(again.open(TableId::Rubros).messages.empty());
}

TEST_F(TableOpening, ForeignOrGarbageFileIsReportedNeverEmptied)
{
    struct Case {
        const char *name;
        QByteArray content;
        StdMsg fatal;
        bool invalidKeyFirst;
    };
    const std::vector<Case> cases = {
        {"not a database", QByteArray(4096, 'x'), StdMsg::RebuildFailed, true},
        // Only a missing file is created: an empty one would restart the numbering at 1.
        {"empty file", QByteArray(), StdMsg::RebuildFailed, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(state.fileName(TableId::BaseCuit));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        // Closing writes out the buffered bytes before the session looks at the file. Opening for
        // writing also cut off what the previous case left, so each case starts from its own
        // content alone.
        f.close();
        Session s(state);
        const OpenOutcome outcome = s.open(TableId::BaseCuit);
        ASSERT_TRUE(outcome.fatal.has_value());
        EXPECT_EQ(outcome.fatal->id, c.fatal);
        EXPECT_EQ(!outcome.messages.empty() && outcome.messages[0].id == StdMsg::InvalidKey, c.invalidKeyFirst);
        QFile check(state.fileName(TableId::BaseCuit));
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), c.content);   // left as it was for whoever repairs it
    }
}

TEST_F(TableOpening, AnotherInstallationsFileIsRefused)
{
    {
        Session s(state);
        addCategory(opened(s, TableId::Rubros), 1, "x");
    }
    // The table and the path stay the same and only the owner key differs, so the refusal can be
    // put down to the key.
    state.setOwnerKey(QStringLiteral("sha256:other:key"));
    Session s(state);
    const OpenOutcome outcome = s.open(TableId::Rubros);
    ASSERT_TRUE(outcome.fatal.has_value());
    EXPECT_EQ(outcome.fatal->id, StdMsg::OpenError);
}

TEST_F(TableOpening, AFileOfAnotherTableIsRefused)
{
    {
        Session s(state);
        addCategory(opened(s, TableId::Rubros), 1, "x");
    }
    // The owner key is unchanged here: the file is refused because it holds the layout of a
    // different table.
    state.setFileName(TableId::BaseCuit, state.fileName(TableId::Rubros));
    Session s(state);
    EXPECT_FALSE(s.open(TableId::BaseCuit).opened());
}

using FieldLimits = StoreFixture;

TEST_F(FieldLimits, ValuesTheFieldCannotHoldAreRefused)
{
    Session s(state);
    Table &t = opened(s, TableId::Recibos);
    Record &r = t.buffer();
    // Limits are checked when a field is set, before add() or put() comes into play. With 7
    // digits, 2 of them decimals, the highest value is 99999.99, or 9999999 cents.
    EXPECT_THROW(r.setDecimal("IMPORTEFOJAS", Decimal::fromCents(10000000)), FieldError);   // 100000.00 in 7,2
    EXPECT_NO_THROW(r.setDecimal("IMPORTEFOJAS", Decimal::fromCents(9999999)));
    // The plate holds 8 characters. Nine are refused, while the ten below shrink to 7 once
    // trailing blanks are dropped; fixedText() pads them back to 8.
    EXPECT_THROW(r.setText("DOMINIO", "ABC123456"), FieldError);
    EXPECT_NO_THROW(r.setText("DOMINIO", "AB123CD   "));   // trailing blanks do not count
    EXPECT_EQ(r.text("DOMINIO"), "AB123CD");
    EXPECT_EQ(r.fixedText("DOMINIO"), "AB123CD ");
    EXPECT_THROW(r.setText("CONDICION", QString::fromUtf8("中")), FieldError);
    EXPECT_THROW(r.setInteger("ID_RUBRO", 70000), FieldError);
    EXPECT_THROW(r.setInteger("NRORECIBO", -1), FieldError);
    // A refused value leaves the field as it was: still 0 after the attempt with 70000.
    EXPECT_EQ(r.integer("ID_RUBRO"), 0);
}

TEST_F(TableOpening, AFileThatCannotBeWrittenIsReadOnly)
{
    {
        Session s(state);
        addReceipt(opened(s, TableId::Recibos), 1, Date::fromYmd(2026, 1, 2), "ABC123");
    }
    const QString file = state.fileName(TableId::Recibos);
    // Nothing but the file itself is closed to writing: its folder stays open, as for a clerk's copy.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // SQLite may keep a write-ahead log and a shared-memory file beside the database. Removing any
    // left over makes the child start from the read-only file alone.
    for (const QString &f : {file + "-wal", file + "-shm"})
        QFile::remove(f);
    QStringList command{QStringLiteral(DVK_STORE_CHILD), "readonly", file, state.ownerKey()};
    if (::geteuid() == 0) {
        // Root writes anything: the check runs as an ordinary user.
        for (const QString &d : {dir.path(), path("AUTOS"), path("AUTOS/SELLADOS")})
            QFile::setPermissions(d, QFile::permissions(d) | QFile::ReadOther | QFile::ExeOther | QFile::WriteOther);
        // The build folder may be closed to that user: the child runs from here.
        const QString child = path("store_child");
        ASSERT_TRUE(QFile::copy(QStringLiteral(DVK_STORE_CHILD), child));
        QFile::setPermissions(child, QFile::permissions(child) | QFile::ExeOther | QFile::ReadOther);
        command[0] = child;
        // The result reads setpriv, its options, the child, then the child's arguments. Clearing
        // the groups keeps root's own group memberships from granting access.
        command = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups"} + command;
        command.prepend("setpriv");
    }
    QProcess child;
    // start() takes the argument list by reference, so it sees the list after takeFirst() has
    // removed the program, whichever argument is evaluated first.
    child.start(command.takeFirst(), command);
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}
