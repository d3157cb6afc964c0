// The transaction contract of TableStore and the opening checks, on every
// engine; then what only a server has (its layout in a shared database, its
// connection).
#include "StoreFixture.h"
#include "TableError.h"
#include "Tables.h"

using namespace dvk;

namespace {

Result addCategory(Table &t, int id, const QString &name)
{
    t.clearBuffer();
    t.buffer().setInteger("ID", id);
    t.buffer().setText("TRAMITE", name);
    return t.add();
}

Result addReceipt(Table &t, int number)
{
    t.clearBuffer();
    t.buffer().setInteger("NRORECIBO", number);
    t.buffer().setDate("FECHACOBRO", Date::fromYmd(2026, 3, 2));
    return t.add();
}

// A short lock wait for one test, the usual one after it.
struct ShortLockWait {
    ShortLockWait() { Table::setLockWait(200); }
    ~ShortLockWait() { Table::setLockWait(10000); }
};

} // namespace

class StoreContract : public EngineFixture {};
DVK_ON_EVERY_ENGINE(StoreContract);

// Case folds only A to Z, to lower case, as the table files always did
// ("A_" comes before "Ab"); every other
// character keeps its place by its bytes, and equal keys their stored order.
TEST_P(StoreContract, TextKeysFoldOnlyUnaccentedLetters)
{
    Session s(state);
    Table &t = opened(s, TableId::Rubros);
    int id = 0;
    for (const char *name : {"élan", "Zeta", "Élan", "alta", "ALTA", "b", "A_", "Ab", "a b", "Ñandú", "ñandú"})
        ASSERT_TRUE(addCategory(t, ++id, QString::fromUtf8(name)).isDone());
    QStringList seen;
    t.setToStart("x_Descrip");
    while (t.next().isDone())
        seen << t.buffer().text("TRAMITE");
    EXPECT_EQ(seen, QStringList({"a b", "A_", "Ab", "alta", "ALTA", "b", "Zeta", QString::fromUtf8("Élan"),
                                 QString::fromUtf8("Ñandú"), QString::fromUtf8("élan"), QString::fromUtf8("ñandú")}));
    // A locator folds the same way: "ÉLAN" is Élan's key, not élan's, and "ELAN" neither.
    t.clearBuffer();
    t.buffer().setText("TRAMITE", QString::fromUtf8("ÉLAN"));
    ASSERT_TRUE(t.fetch("x_Descrip").isDone());
    EXPECT_EQ(t.buffer().text("TRAMITE"), QString::fromUtf8("Élan"));
    t.buffer().setText("TRAMITE", QStringLiteral("ELAN"));
    EXPECT_TRUE(t.fetch("x_Descrip").isMissing());
    t.buffer().setText("TRAMITE", QString::fromUtf8("éLAN"));
    ASSERT_TRUE(t.fetch("x_Descrip").isDone());
    EXPECT_EQ(t.buffer().text("TRAMITE"), QString::fromUtf8("élan"));
    t.clearBuffer();
    t.buffer().setText("TRAMITE", QStringLiteral("ALTA"));
    ASSERT_TRUE(t.fetch("x_Descrip").isDone());
    EXPECT_EQ(t.buffer().text("TRAMITE"), "alta");   // the first stored of two equal keys
}

// One writer per table: a second waits its lock wait and is told the table
// is busy, while readers go on seeing the last commit; once the first has
// committed, the second writes.
TEST_P(StoreContract, OneWriterPerTableReadersGoOn)
{
    ShortLockWait wait;
    Session a(state);
    Session b(state);
    Table &ta = opened(a, TableId::Recibos);
    Table &tb = opened(b, TableId::Recibos);
    Table &otherTable = opened(b, TableId::Periodos);
    {
        Table::Transaction tx(ta);
        ASSERT_TRUE(tx.started().isDone());
        ASSERT_TRUE(addReceipt(ta, 1).isDone());
        EXPECT_EQ(ta.count(), 1);   // its own write, inside its transaction
        EXPECT_EQ(tb.count(), 0);   // not another's
        const Result refused = addReceipt(tb, 2);
        ASSERT_TRUE(refused.isFailed());
        EXPECT_EQ(refused.error().id, StdMsg::AddError);
        EXPECT_TRUE(refused.error().errorText.contains(QStringLiteral("en uso por otro proceso")))
            << refused.error().errorText.toStdString();
        otherTable.clearBuffer();
        otherTable.buffer().setReal("ANIO", 2026);
        otherTable.buffer().setInteger("SEMANA", 1);
        EXPECT_TRUE(otherTable.add().isDone());   // another table has a lock of its own
        ASSERT_TRUE(tx.commit().isDone());
    }
    EXPECT_EQ(tb.count(), 1);
    EXPECT_TRUE(addReceipt(tb, 2).isDone());
    EXPECT_EQ(ta.count(), 2);
}

// The change mark moves with another's commit and stays with its rollback;
// a nested level rolled back leaves the rest of its transaction.
TEST_P(StoreContract, ChangeMarkFollowsCommitsAndNestedLevelsRollBackAlone)
{
    Session a(state);
    Session b(state);
    Table &ta = opened(a, TableId::Rubros);
    Table &tb = opened(b, TableId::Rubros);
    ASSERT_TRUE(addCategory(ta, 1, "uno").isDone());
    const std::int64_t before = tb.changeMark();
    {
        Table::Transaction tx(ta);
        ASSERT_TRUE(addCategory(ta, 2, "dos").isDone());
        {
            Table::Transaction inner(ta);
            ASSERT_TRUE(inner.started().isDone());
            ASSERT_TRUE(addCategory(ta, 3, "tres").isDone());
        }   // rolled back alone
        EXPECT_EQ(ta.count(), 2);
    }   // rolled back whole
    EXPECT_EQ(tb.changeMark(), before);
    EXPECT_EQ(tb.count(), 1);
    {
        Table::Transaction tx(ta);
        ASSERT_TRUE(addCategory(ta, 2, "dos").isDone());
        {
            Table::Transaction inner(ta);
            ASSERT_TRUE(addCategory(ta, 3, "tres").isDone());
        }
        ASSERT_TRUE(tx.commit().isDone());
    }
    EXPECT_NE(tb.changeMark(), before);
    QStringList names;
    tb.setToStart("x_id");
    while (tb.next().isDone())
        names << tb.buffer().text("TRAMITE");
    EXPECT_EQ(names, QStringList({"uno", "dos"}));
}

// Highest plus one, read inside the write: a deleted last receipt's number is taken again.
TEST_P(StoreContract, DeletedLastNumberIsTakenAgain)
{
    Session s(state);
    Table &t = opened(s, TableId::Recibos);
    for (int expected = 1; expected <= 3; ++expected) {
        t.clearBuffer();
        ASSERT_TRUE(t.addAutoNumbered().isDone());
        EXPECT_EQ(t.buffer().integer("NRORECIBO"), expected);
    }
    ASSERT_TRUE(t.remove().isDone());
    t.clearBuffer();
    ASSERT_TRUE(t.addAutoNumbered().isDone());
    EXPECT_EQ(t.buffer().integer("NRORECIBO"), 3);
}

TEST_P(StoreContract, AnotherInstallationsTableIsRefused)
{
    {
        Session s(state);
        ASSERT_TRUE(addCategory(opened(s, TableId::Rubros), 1, "x").isDone());
    }
    state.setOwnerKey(QStringLiteral("sha256:other:key"));
    Session s(state);
    const OpenOutcome outcome = s.open(TableId::Rubros);
    ASSERT_TRUE(outcome.fatal.has_value());
    EXPECT_EQ(outcome.fatal->id, StdMsg::OpenError);
    EXPECT_EQ(outcome.fatal->file, state.fileName(TableId::Rubros));
}

// A narrow read hands the asked fields in key order, within the range of
// the key's first field, stops when told, and leaves the table usable.
TEST_P(StoreContract, ARangeReadGivesTheFieldsInKeyOrderAndStopsWhenTold)
{
    Session s(state);
    Table &t = opened(s, TableId::Recibos);
    const Date day = Date::fromYmd(2026, 3, 2);
    for (int i = 1; i <= 12; ++i) {
        t.clearBuffer();
        t.buffer().setInteger("NRORECIBO", i);
        t.buffer().setDate("FECHACOBRO", day.addDays((13 - i) / 3));   // later numbers on earlier days
        t.buffer().setText("DOMINIO", QString::fromUtf8("ÑA%1").arg(i));
        t.buffer().setDecimal("TOTAL", Decimal::fromCents(100 * i + 5));
        ASSERT_TRUE(t.add().isDone());
    }
    const TableDef &def = t.def();
    const KeyDef &byDate = *def.key("x_FechaCobro");
    const std::vector<int> fields{def.fieldIndex("NRORECIBO"), def.fieldIndex("DOMINIO"), def.fieldIndex("TOTAL"),
                                  def.fieldIndex("FECHACOBRO")};
    QStringList seen;
    ASSERT_TRUE(t.readRange(byDate, day.addDays(1), day.addDays(2), fields, [&](const FieldRow &row) {
                     seen << QStringLiteral("%1 %2 %3 %4")
                                 .arg(row.integer(0))
                                 .arg(QString::fromUtf8(row.text(1).data(), qsizetype(row.text(1).size())))
                                 .arg(row.decimal(2).cents())
                                 .arg(row.date(3).dayNumber() - day.dayNumber());
                     return true;
                 }).isDone());
    EXPECT_EQ(seen, QStringList({QString::fromUtf8("8 ÑA8 805 1"), QString::fromUtf8("9 ÑA9 905 1"),
                                 QString::fromUtf8("10 ÑA10 1005 1"), QString::fromUtf8("5 ÑA5 505 2"),
                                 QString::fromUtf8("6 ÑA6 605 2"), QString::fromUtf8("7 ÑA7 705 2")}));
    int visited = 0;
    ASSERT_TRUE(t.readRange(byDate, day, day.addDays(9), fields, [&](const FieldRow &) { return ++visited < 2; }).isDone());
    EXPECT_EQ(visited, 2);
    EXPECT_EQ(t.count(), 12);   // the next statement runs
}

// ---------------------------------------------------------------- the server

class PgServer : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        database = pgtest::freshDatabase();
        for (TableId id : allTables)
            state.setFileName(id, database + QLatin1Char('#') + QDir(dir.path()).relativeFilePath(state.fileName(id)));
    }
    QString sql(const QString &text) { return pgtest::exec(database, text); }

    QString database;
};

// A table laid out by something else, or with SQL of its own run at every
// write, is refused and left as it is.
TEST_F(PgServer, ATableLaidOutByAnotherIsRefusedAndKept)
{
    struct Case {
        const char *name;
        const char *setup;
        const char *errorPart;
    } cases[] = {
        {"not ours", "CREATE TABLE general_basecuit (cuit text); INSERT INTO general_basecuit VALUES ('x')", "no es una tabla"},
        {"another layout", "DROP TABLE general_basecuit; CREATE TABLE general_basecuit (rowid bigint, x text); "
                           "INSERT INTO general_basecuit VALUES (1, 'x'); INSERT INTO dvk_tables (name, layout, owner, format) "
                           "VALUES ('general_basecuit', 'BaseCuit', 'sha256:test:key', '1')",
         "no contiene la tabla"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(sql(QString::fromLatin1(c.setup)), QString());
        Session s(state);
        const OpenOutcome outcome = s.open(TableId::BaseCuit);
        ASSERT_TRUE(outcome.fatal.has_value());
        EXPECT_EQ(outcome.fatal->id, StdMsg::RebuildFailed);
        EXPECT_TRUE(outcome.fatal->errorText.contains(QString::fromLatin1(c.errorPart))) << outcome.fatal->errorText.toStdString();
        ASSERT_FALSE(outcome.messages.empty());
        EXPECT_EQ(outcome.messages[0].id, StdMsg::InvalidKey);
        EXPECT_EQ(sql(QStringLiteral("DO $$ BEGIN IF (SELECT count(*) FROM general_basecuit) <> 1 THEN RAISE 'emptied'; END IF; END $$")),
                  QString());
    }
    // A trigger put on one of ours.
    {
        Session s(state);
        ASSERT_TRUE(addCategory(opened(s, TableId::Rubros), 1, "x").isDone());
    }
    ASSERT_EQ(sql("CREATE FUNCTION f() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END $$; "
                  "CREATE TRIGGER t BEFORE INSERT ON general_rubros FOR EACH ROW EXECUTE FUNCTION f()"),
              QString());
    Session s(state);
    const OpenOutcome outcome = s.open(TableId::Rubros);
    ASSERT_TRUE(outcome.fatal.has_value());
    EXPECT_TRUE(outcome.fatal->errorText.contains(QStringLiteral("objeto ajeno"))) << outcome.fatal->errorText.toStdString();
}

TEST_F(PgServer, AMissingKeyIsRebuiltAndRecordsKept)
{
    {
        Session s(state);
        ASSERT_TRUE(addCategory(opened(s, TableId::Rubros), 9, "Conservado").isDone());
    }
    ASSERT_EQ(sql("DROP INDEX general_rubros_x_descrip"), QString());
    Session s(state);
    const OpenOutcome outcome = s.open(TableId::Rubros);
    ASSERT_TRUE(outcome.opened());
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].id, StdMsg::InvalidKey);
    Table &t = s.table(TableId::Rubros);
    EXPECT_EQ(t.count(), 1);
    EXPECT_EQ(t.integrityCheck(), "ok");
    Session again(state);
    EXPECT_TRUE(again.open(TableId::Rubros).messages.empty());
}

// The server dropped the connection (a restart, a network cut): the save
// fails with the standard message and nothing half written; the next one
// connects again and goes on.
TEST_F(PgServer, ALostConnectionFailsOneActionAndTheNextReconnects)
{
    Session s(state);
    Table &t = opened(s, TableId::Recibos);
    ASSERT_TRUE(addReceipt(t, 1).isDone());
    ASSERT_EQ(sql("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity "
                  "WHERE datname = current_database() AND pid <> pg_backend_pid()"),
              QString());
    const Result lost = addReceipt(t, 2);
    ASSERT_TRUE(lost.isFailed());
    EXPECT_EQ(lost.error().id, StdMsg::AddError);
    EXPECT_TRUE(lost.error().errorText.contains(QStringLiteral("conexión"))) << lost.error().errorText.toStdString();
    EXPECT_TRUE(addReceipt(t, 2).isDone());
    EXPECT_EQ(t.count(), 2);
}

// Lost inside a transaction: nothing more of it runs on a new connection,
// where it would be stored without the rest; its commit fails.
TEST_F(PgServer, ALostConnectionEndsTheTransactionItHappenedIn)
{
    Session s(state);
    Table &t = opened(s, TableId::Recibos);
    ASSERT_TRUE(addReceipt(t, 1).isDone());
    {
        Table::Transaction tx(t);
        ASSERT_TRUE(addReceipt(t, 2).isDone());
        ASSERT_EQ(sql("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity "
                      "WHERE datname = current_database() AND pid <> pg_backend_pid()"),
                  QString());
        EXPECT_TRUE(addReceipt(t, 3).isFailed());
        EXPECT_TRUE(addReceipt(t, 4).isFailed());
        EXPECT_TRUE(tx.commit().isFailed());
    }
    EXPECT_TRUE(addReceipt(t, 5).isDone());
    QStringList numbers;
    t.setToStart("x_Recibo");
    while (t.next().isDone())
        numbers << QString::number(t.buffer().integer("NRORECIBO"));
    EXPECT_EQ(numbers, QStringList({"1", "5"}));
}

// A location is shown in messages: a password typed into it is refused and never shown.
TEST_F(PgServer, APasswordInTheLocationIsRefusedAndNotShown)
{
    for (const QString &location :
         {QStringLiteral("postgresql://dvk:secreto@127.0.0.1:1/x#General/Rubros.DVK"),
          QStringLiteral("postgresql://127.0.0.1:1/x?user=dvk&password=secreto#General/Rubros.DVK")}) {
        state.setFileName(TableId::Rubros, location);
        Session s(state);
        const OpenOutcome outcome = s.open(TableId::Rubros);
        ASSERT_TRUE(outcome.fatal.has_value());
        EXPECT_EQ(outcome.fatal->id, StdMsg::OpenError);
        EXPECT_FALSE(outcome.fatal->file.contains(QStringLiteral("secreto"))) << outcome.fatal->file.toStdString();
        EXPECT_FALSE(outcome.fatal->errorText.contains(QStringLiteral("secreto")));
    }
    // A server that does not answer is named in words.
    state.setFileName(TableId::Rubros, QStringLiteral("postgresql://dvk@127.0.0.1:1/x#General/Rubros.DVK"));
    Session s(state);
    const OpenOutcome outcome = s.open(TableId::Rubros);
    ASSERT_TRUE(outcome.fatal.has_value());
    EXPECT_TRUE(outcome.fatal->errorText.startsWith(QStringLiteral("No se pudo conectar con el servidor")))
        << outcome.fatal->errorText.toStdString();
}

// A duplicate the server's own unique index refuses (a writer that skipped
// the table layer's check) is named as the table layer names the key.
TEST_F(PgServer, TheServersDuplicateNamesTheKey)
{
    const TableDef &def = tableDef(TableId::Recibos);
    const std::unique_ptr<TableStore> store = tableStoreAt(def, state.fileName(TableId::Recibos));
    ASSERT_TRUE(store->open(state.fileName(TableId::Recibos), state.ownerKey()).opened());
    Record rec(def);
    rec.setInteger("NRORECIBO", 7);
    store->begin(0);
    store->insert(rec);
    try {
        store->insert(rec);
        ADD_FAILURE() << "a second number 7 was stored";
    } catch (const std::exception &e) {
        EXPECT_TRUE(tableErrorText(e).contains(QStringLiteral("REC:x_Recibo"))) << tableErrorText(e).toStdString();
    }
    store->rollback(0);
}

// A login that may only read: told once, opened for reading, never written.
TEST_F(PgServer, ALoginThatMayOnlyReadOpensReadOnly)
{
    {
        Session s(state);
        ASSERT_TRUE(addCategory(opened(s, TableId::Rubros), 1, "uno").isDone());
    }
    const QString role = QStringLiteral("lector_%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    ASSERT_EQ(sql(QStringLiteral("CREATE ROLE %1 LOGIN; GRANT SELECT ON general_rubros, dvk_tables TO %1").arg(role)), QString());
    QString location = state.fileName(TableId::Rubros);
    location.replace(QStringLiteral("postgresql://dvk@"), QStringLiteral("postgresql://%1@").arg(role));
    state.setFileName(TableId::Rubros, location);
    Session s(state);
    const OpenOutcome outcome = s.open(TableId::Rubros);
    ASSERT_TRUE(outcome.opened());
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].id, StdMsg::AccessDenied);
    EXPECT_TRUE(outcome.readOnly);
    Table &t = s.table(TableId::Rubros);
    EXPECT_EQ(t.count(), 1);
    const Result refused = addCategory(t, 2, "dos");
    ASSERT_TRUE(refused.isFailed());
    EXPECT_EQ(refused.error().id, StdMsg::AccessDenied);
}
