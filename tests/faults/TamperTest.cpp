/*
 * Plants one foreign schema object at a time in a freshly filled receipts file, then checks that a
 * normal open refuses it. Each case goes through the same steps: a session writes twenty receipts,
 * a raw SQLite connection runs the case's SQL, a new session tries to open the file, and a raw
 * connection counts and sums what is left.
 */
#include "RawFile.h"
#include "StoreFixture.h"

#include <QFile>

using namespace dvk;

using Tamper = StoreFixture;

// A file edited with the store's own tools to skim or destroy: refused as
// damaged, its records left as they are, and nothing of it ever run.
TEST_F(Tamper, ObjectsOutsideTheLayoutAreRefusedAndNothingOfThemRuns)
{
    struct Case {
        const char *name;
        const char *sql;
    };
    // In the third case the doubled quote stands for one quote inside the name. Pasted unescaped
    // into a quoted DROP INDEX, it would end the name early and the DELETE would leave 3 of the 20
    // receipts.
    const Case cases[] = {
        {"a trigger that skims every save",
         "CREATE TRIGGER skim AFTER INSERT ON records BEGIN "
         "UPDATE records SET SELLADO = SELLADO - 100 WHERE rowid = new.rowid; END"},
        {"a trigger that runs at every change",
         "CREATE TRIGGER t2 AFTER UPDATE ON records BEGIN DELETE FROM records WHERE rowid < new.rowid; END"},
        // The rebuild once dropped indexes by the names it read: this one
        // would have run the DELETE.
        {"an index whose name is SQL, with a key missing",
         "DROP INDEX x_cuit; CREATE INDEX \"x_cuit\"\"; DELETE FROM records WHERE rowid > 3; --\" ON records (DOMINIO)"},
        {"a view", "CREATE VIEW v AS SELECT * FROM records"},
        {"another table", "CREATE TABLE copia (x)"},
        {"an index of another name", "CREATE INDEX otro ON records (TOTAL)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = state.fileName(TableId::Recibos);
        // The side files go too, so no -wal of the previous case lies beside the new file.
        for (const QString &f : {file, file + "-wal", file + "-shm"})
            QFile::remove(f);
        {
            Session s(state);
            Table &t = opened(s, TableId::Recibos);
            for (int n = 1; n <= 20; ++n) {
                t.clearBuffer();
                t.buffer().setInteger("NRORECIBO", n);
                t.buffer().setDecimal("SELLADO", Decimal::fromCents(100000));
                ASSERT_TRUE(t.add().isDone());
            }
        }
        {
            RawFile raw(file);
            ASSERT_EQ(raw.exec(c.sql), SQLITE_OK);
        }
        Session s(state);
        const OpenOutcome outcome = s.open(TableId::Recibos);
        ASSERT_TRUE(outcome.fatal.has_value());
        EXPECT_EQ(outcome.fatal->id, StdMsg::RebuildFailed);
        ASSERT_FALSE(outcome.messages.empty());
        EXPECT_EQ(outcome.messages[0].id, StdMsg::InvalidKey);
        EXPECT_EQ(outcome.messages[0].file, file);
        RawFile raw(file);
        sqlite3_stmt *st = nullptr;
        // Read past the store, since the open was refused. A DELETE would lower the count, and an
        // altered SELLADO would move the sum from 2000000 cents.
        ASSERT_EQ(sqlite3_prepare_v2(raw.handle(), "SELECT count(*), sum(SELLADO) FROM records", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), 20);
        EXPECT_EQ(sqlite3_column_int64(st, 1), 20 * 100000);
        sqlite3_finalize(st);
    }
}
