// A working folder of table files moved onto the tests' PostgreSQL server:
// everything or nothing, checked by counts and amount sums, the files left
// byte for byte as they were.
#include "BackupRun.h"
#include "Control.h"
#include "Installer.h"
#include "JournalCheck.h"
#include "Migration.h"
#include "OwnerKey.h"
#include "ProgramState.h"
#include "ServerFolders.h"
#include "ServerStartup.h"
#include "StoreSnapshot.h"
#include "Startup.h"
#include "Table.h"
#include "Tables.h"
#include "WorkingFolderLock.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <map>

using namespace dvk;
using namespace serverfolders;

namespace {

// What the test stored in one table file, counted by the test itself.
struct Stored {
    QString file;
    QString table;             // its name on the server
    std::int64_t records = 0;
    std::int64_t totalCents = 0;   // TOTAL of receipts, SELLADOS of periods
    QString rowIds;            // "1,2,4" in stored order
    JournalHead journal = {};  // the file's journal as its writes left it
};

// Each test gets a freshly installed folder with four table files written through Table. What they
// hold is recorded in stored and their digests in before, so a test can compare the server with
// the first and the folder with the second.
class Migration : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallOptions o;
        o.folder = folder();
        o.password = QStringLiteral("clave123");
        o.year = 2026;
        ASSERT_EQ(install(o), QString());
        // The tables below are opened with this key, so it has to be read after the installation
        // has written it and before the first call to receipts.
        key = ownerKey::read(folder());
        // Both competences, two years of cars, a receipt deleted between others, and a period.
        stored.push_back(receipts(TableId::Recibos, QStringLiteral("AUTOS/SELLADOS/REC2026.DVK"), {1500, 250075, 99, 100000001, 42}, 2));
        stored.push_back(receipts(TableId::RecibosM, QStringLiteral("MOTOS/SELLADOS/REC2026.DVK"), {7000, 1}, -1));
        stored.push_back(receipts(TableId::Recibos, QStringLiteral("AUTOS/SELLADOS/REC2025.DVK"), {333, 444, 555}, -1));
        stored.push_back(period(QStringLiteral("General/Peri2026.DVK"), 98765));
        // Taken after the last write to the folder's tables. Any later difference therefore comes
        // from the migration or from what the test does after it.
        before = tableFileBytes();
        ASSERT_EQ(before.size(), 5u) << "the settings and the four files above";
    }

    QString folder() const { return QDir(dir.path()).filePath(QStringLiteral("oficina")); }

    // Writes one receipt per total, numbered from 1, and returns what should be left. The last
    // argument is a receipt number, not an index, and a negative one deletes nothing: with 2, the
    // receipt of 250075 cents goes and four remain.
    Stored receipts(TableId id, const QString &file, const std::vector<std::int64_t> &totals, int deleted)
    {
        // The server's table name comes from the path: "AUTOS/SELLADOS/REC2026.DVK" becomes
        // "autos_sellados_rec2026" once slashes turn into underscores, letters become small and
        // the four characters of the extension are cut.
        Stored s{file, QString(file).replace(QLatin1Char('/'), QLatin1Char('_')).toLower().chopped(4), 0, 0, {}};
        Table t(tableDef(id));
        EXPECT_TRUE(t.open(QDir(folder()).filePath(file), key).opened());
        // Keyed by stored position, so the loop that builds the id list walks it in ascending
        // order, the same order the server query asks for.
        std::map<std::int64_t, std::int64_t> kept;
        for (size_t i = 0; i < totals.size(); ++i) {
            t.clearBuffer();
            t.buffer().setInteger(field::receipt::NRORECIBO, std::int64_t(i + 1));
            // The index also gives the day of March, so a list of totals can't be longer than 31.
            t.buffer().setDate(field::receipt::FECHACOBRO, Date::fromYmd(2026, 3, int(i + 1)));
            t.buffer().setText(field::receipt::DOMINIO, QStringLiteral("AB%1CD").arg(i));
            // Whole division drops the odd cent: a total of 99 gives a SELLADO of 49. The sums the
            // command reports later depend on this.
            t.buffer().setDecimal(field::receipt::SELLADO, Decimal::fromCents(totals[i] / 2));
            t.buffer().setDecimal(field::receipt::TOTAL, Decimal::fromCents(totals[i]));
            EXPECT_TRUE(t.add().isDone());
            kept[t.buffer().rowId()] = totals[i];
        }
        if (deleted >= 0) {
            t.buffer().setInteger(field::receipt::NRORECIBO, deleted);
            // Finds the receipt by its number and loads it into the buffer, which gives the stored
            // position to strike from the expected ones before the record is removed.
            EXPECT_TRUE(t.fetch(QStringLiteral("x_Recibo")).isDone());
            kept.erase(t.buffer().rowId());
            EXPECT_TRUE(t.remove().isDone());
        }
        QStringList ids;
        for (const auto &[rowId, total] : kept) {
            ids << QString::number(rowId);
            s.totalCents += total;
        }
        s.records = std::int64_t(kept.size());
        s.rowIds = ids.join(QLatin1Char(','));
        // Read after the last add or removal, so that the head covers the deletion too.
        s.journal = t.journalHead();
        return s;
    }

    Stored period(const QString &file, std::int64_t sealedCents)
    {
        Table t(tableDef(TableId::Periodos));
        EXPECT_TRUE(t.open(QDir(folder()).filePath(file), key).opened());
        t.buffer().setReal(field::period::ANIO, 2026);
        t.buffer().setInteger(field::period::SEMANA, 1);
        t.buffer().setDecimal(field::period::SELLADOS, Decimal::fromCents(sealedCents));
        EXPECT_TRUE(t.add().isDone());
        return {file, QStringLiteral("general_peri2026"), 1, sealedCents, QString::number(t.buffer().rowId()), t.journalHead()};
    }

    // Every table file of the folder with its bytes' digest.
    std::map<QString, QByteArray> tableFileBytes() const
    {
        std::map<QString, QByteArray> files;
        // Both extensions are needed: the settings are in a .TPS file, the receipts and periods in
        // .DVK files. Other files, such as the server setting that a migration adds, stay out of
        // the comparison.
        QDirIterator it(folder(), {QStringLiteral("*.DVK"), QStringLiteral("*.TPS")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            files[QDir(folder()).relativeFilePath(f.fileName())] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
        }
        return files;
    }

    static QString totalColumn(const Stored &s)
    {
        // The quotes are needed because PostgreSQL folds unquoted names to lower case and would
        // not find these columns.
        return s.table == QLatin1String("general_peri2026") ? QStringLiteral("\"SELLADOS\"") : QStringLiteral("\"TOTAL\"");
    }

    QTemporaryDir dir;
    QString key;
    std::vector<Stored> stored;
    std::map<QString, QByteArray> before;
};

} // namespace

TEST_F(Migration, CopiesEveryTableFileAndTheFolderStartsOnTheServerWithItsFilesUntouched)
{
    const QString db = database();
    const MigrationOutcome outcome = migrate(folder(), server(db));
    ASSERT_TRUE(outcome.done()) << outcome.error.toStdString();
    EXPECT_EQ(outcome.tables.size(), 5u);

    // The expected figures come from the test's own bookkeeping, not from the migration's report,
    // so a wrong copy that reports itself as right still fails.
    for (const Stored &s : stored) {
        SCOPED_TRACE(s.file.toStdString());
        EXPECT_EQ(value(db, QStringLiteral("SELECT count(*) FROM %1").arg(s.table)), QString::number(s.records));
        // The sum is compared as whole cents. For the 2026 car receipts it is 1500 + 99 +
        // 100000001 + 42 = 100001642, without the deleted 250075.
        EXPECT_EQ(value(db, QStringLiteral("SELECT sum(%1) FROM %2").arg(totalColumn(s), s.table)), QString::number(s.totalCents));
        // Comparing the positions themselves, not just their number, shows that the gap left by
        // the deleted receipt was kept and nothing was renumbered.
        EXPECT_EQ(value(db, QStringLiteral("SELECT string_agg(rowid::text, ',' ORDER BY rowid) FROM %1").arg(s.table)), s.rowIds)
            << "equal keys keep their stored order";
        // Looked up by file name, so the test doesn't depend on the order in which the migration
        // reports its tables.
        const auto reported = std::find_if(outcome.tables.begin(), outcome.tables.end(), [&](const MigratedTable &t) { return t.file == s.file; });
        ASSERT_NE(reported, outcome.tables.end());
        EXPECT_EQ(reported->records, s.records);
        // The history goes with the records, its chain going on where the file's stopped.
        ASSERT_GT(s.journal.entries, 0);
        EXPECT_EQ(value(db, QStringLiteral("SELECT count(*) FROM dvk_diario WHERE almacen = '%1'").arg(s.table)),
                  QString::number(s.journal.entries));
        // The newest entry must carry the hash that ended the file's journal, since the next entry
        // on the server is chained to it.
        EXPECT_EQ(value(db, QStringLiteral("SELECT hash FROM dvk_diario WHERE almacen = '%1' ORDER BY numero DESC LIMIT 1").arg(s.table)),
                  s.journal.lastHash);
    }
    // The settings table is the fifth one copied. It has no entry in stored, so the loop above
    // doesn't cover it.
    EXPECT_EQ(value(db, "SELECT count(*) FROM general_dorvika"), "2");
    EXPECT_EQ(tableFileBytes(), before);

    std::optional<StandardMessage> problem;
    // From here on the folder is opened as the program would open it at start: the check yields
    // the connection, and prepare hands it to the state, whose file names then lead to tables on
    // the server.
    const QString connection = serverStartup::check(folder(), key, problem);
    ASSERT_FALSE(problem) << problem->errorText.toStdString();
    InFolder in(folder());
    ProgramState state;
    startup::prepare(state, QDir(folder()), connection);
    ASSERT_TRUE(control(state).opened());
    EXPECT_EQ(state.codReg(), 1);
    // The next receipt on the server takes a stored position past the copied ones.
    Table cars(tableDef(TableId::Recibos));
    ASSERT_TRUE(cars.open(state.fileName(TableId::Recibos), key).opened());
    EXPECT_EQ(cars.count(), stored.front().records);
    cars.clearBuffer();
    // Numbers 1 to 5 were given out by the fixture, so 6 is new whether or not the deleted 2 could
    // be used again.
    cars.buffer().setInteger(field::receipt::NRORECIBO, 6);
    const Result added = cars.add();
    EXPECT_TRUE(added.isDone()) << added.error().errorText.toStdString();
    EXPECT_EQ(value(db, "SELECT count(*) FROM autos_sellados_rec2026"), QString::number(stored.front().records + 1));
    // The check runs over copied and new entries together, so it fails if the added receipt was
    // not linked to the last copied hash.
    const JournalCheckResult chain = checkJournal(cars);
    EXPECT_TRUE(chain.whole()) << (chain.broken ? chain.broken->text.toStdString() : chain.readError.toStdString());
    EXPECT_EQ(cars.journalHead().entries, stored.front().journal.entries + 1);

    // A backup of the folder now holds the server's tables, the receipt just added among them.
    QTemporaryDir archives;
    // The server part is taken from the settings table's location. Were it empty, the backup would
    // have no server to read, hence the assertion that follows.
    const BackupSource source{folder(), QStringLiteral("prueba"), 1, QStringLiteral("Registro"), key,
                              storeServerOf(state.fileName(TableId::Dorvika))};
    ASSERT_FALSE(source.server.isEmpty());
    const BackupResult backup = BackupRun::make(source, archives.path(), QStringLiteral("Respaldo.zip"), nullptr);
    ASSERT_TRUE(backup.outcome.isDone()) << backup.outcome.error.toStdString();
    std::int64_t receipts = 0;
    for (const Stored &s : stored)
        if (s.table != QLatin1String("general_peri2026"))
            receipts += s.records;
    // Periods are not receipts and were skipped in the sum: 4 + 2 + 3 copied ones plus the one
    // just added make 10. The files hold only 9, so a backup made from them would fail here.
    EXPECT_EQ(backup.manifest.receiptCount(), receipts + 1);
    // Compared again because a receipt has been added and a backup made since the first
    // comparison, and neither may write to the old files.
    EXPECT_EQ(tableFileBytes(), before);
}

TEST_F(Migration, RefusesAServerThatHoldsDataAndLeavesBothSidesAsTheyWere)
{
    const QString foreign = database();
    ASSERT_EQ(pgtest::exec(foreign, "CREATE TABLE clientes (id int)"), QString());
    const QString other = database();
    InstallOptions o;
    o.folder = QDir(dir.path()).filePath(QStringLiteral("otra"));
    o.password = QStringLiteral("otra clave");
    // Installing straight onto the server lays out another installation's tables there, under a
    // key of its own.
    o.server = server(other);
    ASSERT_EQ(install(o), QString());
    const QString copied = database();
    ASSERT_TRUE(migrate(folder(), server(copied)).done());
    // The successful migration left the folder pointing at the server. Without removing that
    // setting, the cases below would be refused for already having a server, before the target's
    // contents mattered.
    ASSERT_TRUE(QFile::remove(serverSetting::settingFile(folder())));

    struct Case {
        QString database;
        const char *told;
    };
    // The third message names just three of the five tables holding data, the first ones in
    // alphabetical order.
    const Case cases[] = {
        {foreign, "tiene tablas que no son de Dorvika Sellado (clientes): no se modifica"},
        {other, "tiene las tablas de otra instalación de Dorvika Sellado: no se modifica"},
        {copied, "ya tiene datos (autos_sellados_rec2025, autos_sellados_rec2026, general_dorvika): no se modifica"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.told);
        const MigrationOutcome outcome = migrate(folder(), server(c.database));
        EXPECT_FALSE(outcome.done());
        EXPECT_TRUE(outcome.error.contains(QString::fromUtf8(c.told))) << outcome.error.toStdString();
        EXPECT_FALSE(serverSetting::present(folder()));
    }
    // to_regclass gives NULL for a table that doesn't exist, so "t" means the refusal did not even
    // create the program's own table in the foreign database.
    EXPECT_EQ(value(foreign, "SELECT to_regclass('dvk_tables') IS NULL"), "t");
    EXPECT_EQ(value(other, "SELECT count(*) FROM autos_sellados_rec2026"), "0");
    // Still the four receipts of the first migration: the refused second one neither doubled nor
    // removed them.
    EXPECT_EQ(value(copied, "SELECT count(*) FROM autos_sellados_rec2026"), QString::number(stored.front().records));

    // Nor while the program is open in the folder.
    WorkingFolderLock program(folder());
    // Held until the test ends, so it has to come after the migrations above, which would
    // otherwise meet the lock first.
    ASSERT_TRUE(program.share());
    const MigrationOutcome open = migrate(folder(), server(database()));
    EXPECT_TRUE(open.error.contains(QStringLiteral("El programa está abierto en la carpeta"))) << open.error.toStdString();
    EXPECT_FALSE(serverSetting::present(folder()));
    EXPECT_EQ(tableFileBytes(), before);
}

TEST_F(Migration, ATableTheServerRefusesLeavesNothingOfTheOthers)
{
    // Laid out beforehand under this installation's key, every table writable
    // by the password role but the motorcycle receipts, the last one copied.
    const QString db = database();
    const QString asOwner = serverSetting::connection(server(db));
    // Opening each table as the owner creates it empty on the server. This comes before the grants
    // because ALL TABLES covers only those that exist when the statement runs.
    for (const Stored &s : stored) {
        Table t(tableDef(s.file.startsWith(QLatin1String("MOTOS")) ? TableId::RecibosM
                         : s.file.startsWith(QLatin1String("AUTOS")) ? TableId::Recibos
                                                                     : TableId::Periodos));
        ASSERT_TRUE(t.open(serverSetting::location(asOwner, folder(), s.file), key).opened());
    }
    Table settings(tableDef(TableId::Dorvika));
    ASSERT_TRUE(settings.open(serverSetting::location(asOwner, folder(), fileNames::settings()), key).opened());
    settings.close();
    // The REVOKE has to follow the GRANT, which would otherwise give the right to insert straight
    // back.
    ASSERT_EQ(pgtest::exec(db, QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1; "
                                              "GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO %1; "
                                              "REVOKE INSERT ON motos_sellados_rec2026 FROM %1")
                                   .arg(passwordRole)),
              QString());

    // Connecting as the restricted role is what makes the copy fail: the owner could insert into
    // every table, the motorcycle receipts included.
    const MigrationOutcome outcome = migrate(folder(), server(db, passwordRole, rolePassword));
    EXPECT_FALSE(outcome.done());
    EXPECT_TRUE(outcome.error.contains(QStringLiteral("No se copió nada al servidor"))) << outcome.error.toStdString();
    // Tables that accepted their rows must be empty as well, so the copy has to be undone as a
    // whole and not table by table.
    for (const Stored &s : stored)
        EXPECT_EQ(value(db, QStringLiteral("SELECT count(*) FROM %1").arg(s.table)), "0") << s.table.toStdString();
    EXPECT_EQ(value(db, "SELECT count(*) FROM general_dorvika"), "0");
    EXPECT_FALSE(serverSetting::present(folder()));
    EXPECT_EQ(tableFileBytes(), before);
}

TEST_F(Migration, TheCommandReportsEachTableAndNeedsAServer)
{
    const QString db = database();
    const Ran none = run(QStringLiteral(DVK_MIGRATE), {folder()});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("Indique el servidor con --servidor."))) << none.err.toStdString();

    const Ran moved = run(QStringLiteral(DVK_MIGRATE), {folder(), "--servidor", address(db), "--servidor-usuario", "dvk"});
    ASSERT_EQ(moved.exitCode, 0) << moved.err.toStdString();
    // The sums come from the fixture: halves of 750 + 49 + 50000000 + 21 cents give SELLADO
    // 500008.20, and the four totals give 1000016.42. The other amounts were never set and stay at
    // zero.
    EXPECT_TRUE(moved.out.contains(QStringLiteral("AUTOS/SELLADOS/REC2026.DVK: 4 registros, BASEIMPONIBLE 0.00, SELLADO 500008.20, MULTA 0.00, INTERESES 0.00, IMPORTEFOJAS 0.00, TOTAL 1000016.42")))
        << moved.out.toStdString();
    EXPECT_TRUE(moved.out.contains(QStringLiteral("usa ahora el servidor; sus archivos quedaron sin cambios")));
    EXPECT_TRUE(serverSetting::present(folder()));

    // A new database is given this time, so the refusal can only come from the folder, which
    // already has its server setting.
    const Ran again = run(QStringLiteral(DVK_MIGRATE), {folder(), "--servidor", address(database()), "--servidor-usuario", "dvk"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("ya tiene sus tablas en un servidor"))) << again.err.toStdString();
}
