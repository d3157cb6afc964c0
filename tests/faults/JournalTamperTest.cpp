#include "JournalCheck.h"
#include "RawFile.h"
#include "StoreFixture.h"

#include <QFile>

using namespace dvk;

namespace {

// Five entries on the receipts of the year: three adds, a change, a delete.
void writeFive(dvk::Table &t)
{
    for (int n = 1; n <= 3; ++n) {
        t.clearBuffer();
        t.buffer().setInteger("NRORECIBO", n);
        t.buffer().setDecimal("BASEIMPONIBLE", Decimal::fromCents(15000000));
        ASSERT_TRUE(t.add().isDone());
    }
    t.buffer().setDecimal("BASEIMPONIBLE", Decimal::fromCents(20000000));
    ASSERT_TRUE(t.put().isDone());
    ASSERT_TRUE(t.remove().isDone());
}

std::int64_t journalRows(RawFile &raw, const char *where = "1")
{
    sqlite3_stmt *st = nullptr;
    const std::string sql = std::string("SELECT count(*) FROM dvk_diario WHERE ") + where;
    EXPECT_EQ(sqlite3_prepare_v2(raw.handle(), sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    const std::int64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
}

} // namespace

using JournalTamper = StoreFixture;

// The journal edited with the store's own tools: the check names the file,
// the entry and what was done to it. The table itself still opens: its
// records are not the journal's to refuse.
TEST_F(JournalTamper, TheChainCheckNamesTheEntryEditedRemovedOrInserted)
{
    // Entry 2 copied as the new 3, the old 3 on shifted up by one (the copy's hash left as it was or made right).
    const char *shiftUp = "UPDATE dvk_diario SET numero = numero + 100 WHERE numero >= 3;"
                          "UPDATE dvk_diario SET numero = numero - 99 WHERE numero >= 100;";
    struct Case {
        const char *name;
        std::string sql;
        JournalBreak::Kind kind;
        std::int64_t number;
        bool forgeHash = false;   // the inserted entry's hash computed as the program does
    };
    const Case cases[] = {
        {"a value of an entry changed", "UPDATE dvk_diario SET cambios = replace(cambios, '150000', '1500') WHERE numero = 2",
         JournalBreak::Kind::Edited, 2},
        {"the station of an entry changed", "UPDATE dvk_diario SET estacion = 'otra' WHERE numero = 4",
         JournalBreak::Kind::Edited, 4},
        {"an entry removed", "DELETE FROM dvk_diario WHERE numero = 3", JournalBreak::Kind::Removed, 3},
        {"two entries removed", "DELETE FROM dvk_diario WHERE numero IN (2, 3)", JournalBreak::Kind::Removed, 2},
        {"an entry removed and the rest renumbered",
         "DELETE FROM dvk_diario WHERE numero = 3; UPDATE dvk_diario SET numero = numero - 1 WHERE numero > 3",
         JournalBreak::Kind::Removed, 3},
        {"an entry inserted in the middle",
         std::string(shiftUp) + "INSERT INTO dvk_diario SELECT 3, fecha, estacion, usuario, procedimiento, tabla, clave, "
                                "accion, cambios, hash, hash FROM dvk_diario WHERE numero = 2",
         JournalBreak::Kind::Inserted, 3},
        {"an entry inserted in the middle with its hash made right",
         std::string(shiftUp) + "INSERT INTO dvk_diario SELECT 3, fecha, estacion, usuario, procedimiento, tabla, clave, "
                                "accion, cambios, hash, '' FROM dvk_diario WHERE numero = 2",
         JournalBreak::Kind::Inserted, 3, true},
        {"an entry added at the end",
         "INSERT INTO dvk_diario SELECT 6, fecha, estacion, usuario, procedimiento, tabla, clave, accion, cambios, "
         "'0000', 'ffff' FROM dvk_diario WHERE numero = 5",
         JournalBreak::Kind::Inserted, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = state.fileName(TableId::Recibos);
        for (const QString &f : {file, file + "-wal", file + "-shm"})
            QFile::remove(f);
        {
            Session s(state);
            writeFive(opened(s, TableId::Recibos));
            const std::vector<JournalCheckResult> whole = checkJournals(journaledStores(dir.path()), state.ownerKey());
            ASSERT_FALSE(whole.empty());
            EXPECT_EQ(journalProblems(whole), QString());
        }
        {
            RawFile raw(file);
            ASSERT_EQ(raw.exec(c.sql.c_str()), SQLITE_OK) << sqlite3_errmsg(raw.handle());
            if (c.forgeHash) {
                Session s(state);
                Table &t = opened(s, TableId::Recibos);
                JournalFilter third;
                third.recordKey = QStringLiteral("NRORECIBO=2");
                JournalEntry forged;
                t.readJournal(third, [&forged](const JournalEntry &e) { return e.number == 3 ? (forged = e, false) : true; });
                ASSERT_EQ(forged.number, 3);
                const std::string hash = journal::hashOf(forged).toStdString();
                sqlite3_stmt *st = nullptr;
                ASSERT_EQ(sqlite3_prepare_v2(raw.handle(), "UPDATE dvk_diario SET hash = ? WHERE numero = 3", -1, &st, nullptr),
                          SQLITE_OK);
                sqlite3_bind_text(st, 1, hash.c_str(), -1, SQLITE_TRANSIENT);
                ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
                sqlite3_finalize(st);
            }
        }
        Session s(state);
        Table &t = opened(s, TableId::Recibos);
        const JournalCheckResult walked = checkJournal(t);
        ASSERT_TRUE(walked.broken.has_value());
        EXPECT_EQ(walked.broken->kind, c.kind) << walked.broken->text.toStdString();
        EXPECT_EQ(walked.broken->number, c.number) << walked.broken->text.toStdString();
        const QString told = journalProblems(checkJournals(journaledStores(dir.path()), state.ownerKey()));
        EXPECT_TRUE(told.contains(QStringLiteral("SELLADOS/REC2026.DVK"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("entrada %1").arg(c.number)) || told.contains(QStringLiteral("entradas %1").arg(c.number)))
            << told.toStdString();
    }
}

// The car and motorcycle receipts of a year are files of one name: the
// clerk's account names each by its path in the working folder.
TEST_F(JournalTamper, TheAccountNamesTheCompetenceOfTheFileTampered)
{
    const struct {
        TableId table;
        const char *where;
        const char *other;
    } cases[] = {
        {TableId::Recibos, "AUTOS/SELLADOS/REC2026.DVK", "MOTOS/"},
        {TableId::RecibosM, "MOTOS/SELLADOS/REC2026.DVK", "AUTOS/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        const QString file = state.fileName(c.table);
        for (const QString &f : {file, file + "-wal", file + "-shm"})
            QFile::remove(f);
        {
            Session s(state);
            writeFive(opened(s, c.table));
        }
        {
            RawFile raw(file);
            ASSERT_EQ(raw.exec("UPDATE dvk_diario SET estacion = 'otra' WHERE numero = 2"), SQLITE_OK);
        }
        const QString told = journalProblems(checkJournals(journaledStores(dir.path()), state.ownerKey()), dir.path());
        EXPECT_TRUE(told.startsWith(QStringLiteral("El historial de %1 fue alterado").arg(QLatin1String(c.where))))
            << told.toStdString();
        EXPECT_FALSE(told.contains(QLatin1String(c.other))) << told.toStdString();
        QFile::remove(file);
    }
}

// A file laid out before the journal was kept opens as it did, gains the
// journal on its first writable opening, and its first change is entry 1.
TEST_F(JournalTamper, AFileWithoutTheJournalOpensAndGainsIt)
{
    const QString file = state.fileName(TableId::BaseCuit);
    {
        Session s(state);
        Table &t = opened(s, TableId::BaseCuit);
        t.buffer().setText("CUIT", QStringLiteral("20-12345678-6"));
        ASSERT_TRUE(t.add().isDone());
    }
    {
        RawFile raw(file);
        ASSERT_EQ(raw.exec("DROP TABLE dvk_diario"), SQLITE_OK);
    }
    Session s(state);
    Table &t = opened(s, TableId::BaseCuit);
    EXPECT_EQ(t.journalHead().entries, 0);
    EXPECT_EQ(t.count(), 1);
    t.buffer().setText("CUIT", QStringLiteral("20-12345678-6"));
    ASSERT_TRUE(t.fetch(QStringLiteral("x_Cuit")).isDone());
    t.buffer().setText("NOMBRE", QStringLiteral("PEREZ JUAN"));
    ASSERT_TRUE(t.put().isDone());
    EXPECT_EQ(t.journalHead().entries, 1);
    EXPECT_TRUE(checkJournal(t).whole());
    RawFile raw(file);
    EXPECT_EQ(journalRows(raw, "clave = 'CUIT=20-12345678-6'"), 1);
}

// The journal only as the program lays it out: another shape under its name is refused as any foreign object.
TEST_F(JournalTamper, AJournalOfAnotherShapeIsRefused)
{
    const QString file = state.fileName(TableId::Recibos);
    {
        Session s(state);
        opened(s, TableId::Recibos);
    }
    {
        RawFile raw(file);
        ASSERT_EQ(raw.exec("DROP TABLE dvk_diario; CREATE TABLE dvk_diario (numero INTEGER PRIMARY KEY, texto)"), SQLITE_OK);
    }
    Session s(state);
    const OpenOutcome outcome = s.open(TableId::Recibos);
    ASSERT_TRUE(outcome.fatal.has_value());
    EXPECT_EQ(outcome.fatal->id, StdMsg::RebuildFailed);
}

// The journal's key index dropped is a damaged key: made again on opening, the entries as they were.
TEST_F(JournalTamper, ADroppedJournalIndexIsMadeAgain)
{
    const QString file = state.fileName(TableId::Recibos);
    {
        Session s(state);
        writeFive(opened(s, TableId::Recibos));
    }
    {
        RawFile raw(file);
        ASSERT_EQ(raw.exec("DROP INDEX dvk_diario_clave"), SQLITE_OK);
    }
    Session s(state);
    const OpenOutcome outcome = s.open(TableId::Recibos);
    ASSERT_TRUE(outcome.opened());
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].id, StdMsg::InvalidKey);
    EXPECT_TRUE(checkJournal(s.table(TableId::Recibos)).whole());
    RawFile raw(file);
    EXPECT_EQ(journalRows(raw), 5);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw.handle(), "SELECT count(*) FROM sqlite_master WHERE name = 'dvk_diario_clave'", -1, &st,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    sqlite3_finalize(st);
}

// A table file that cannot be read at all is told in the clerk's words, as
// the backup tells the same file, and never in the store's own English.
TEST_F(JournalTamper, AnUnreadableFileIsToldInSpanish)
{
    const struct {
        const char *name;
        bool keepHeader;   // the first 100 bytes left as SQLite wrote them
        const char *reason;
        const char *store;
    } cases[] = {
        {"overwritten with junk", false, "no es una base de datos", "not a database"},
        {"pages overwritten past the header", true, "la base de datos está dañada", "malformed"},
    };
    const QString file = state.fileName(TableId::Periodos);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &f : {file, file + "-wal", file + "-shm"})
            QFile::remove(f);
        {
            Session s(state);
            opened(s, TableId::Periodos);
        }
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
        const qint64 from = c.keepHeader ? 100 : 0;
        ASSERT_TRUE(damaged.seek(from));
        const QByteArray junk(int(std::max<qint64>(damaged.size(), 8192) - from), '\x5a');
        ASSERT_EQ(damaged.write(junk), junk.size());
        damaged.close();
        const QString told = journalProblems(checkJournals(journaledStores(dir.path()), state.ownerKey()), dir.path());
        EXPECT_TRUE(told.startsWith(QStringLiteral("El historial de General/Peri2026.DVK no se pudo verificar: %1")
                                        .arg(QString::fromUtf8(c.reason))))
            << told.toStdString();
        EXPECT_FALSE(told.contains(QLatin1String(c.store))) << told.toStdString();
    }
}
