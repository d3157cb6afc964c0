// Backup and restore of a working folder whose tables are on the tests' PostgreSQL server.
#include "ArchiveRestore.h"
#include "BackupFixture.h"
#include "DailyBackup.h"
#include "StoreSnapshot.h"
#include "TableStore.h"

#include <QDir>

using namespace dvk;

namespace {

const TableId savedTables[] = {TableId::Dorvika, TableId::Rubros, TableId::BaseCuit, TableId::Periodos, TableId::Recibos,
                               TableId::RecibosM};

} // namespace

// The folder of BackupFixture on its table files, and a second installation
// of the same registry and key whose tables are on a fresh server database.
class ServerBackupFixture : public BackupFixture {
protected:
    void SetUp() override
    {
        BackupFixture::SetUp();
        ASSERT_TRUE(serverFolder.isValid());
        ASSERT_TRUE(QDir(serverFolder.path()).mkpath(QStringLiteral("Respaldos")));
        database = pgtest::freshDatabase();
        onServer.setOwnerKey(state.ownerKey());
        for (TableId id : dvk::allTables)
            onServer.setFileName(id, database + QLatin1Char('#') + QDir(dir.path()).relativeFilePath(state.fileName(id)));
        // Less than the folder holds, and other receipts, so a restore shows.
        Session s(onServer);
        for (int i = 0; i < 7; ++i) {
            Table &t = s.table(TableId::Recibos).isOpen() ? s.table(TableId::Recibos) : opened(s, TableId::Recibos);
            t.clearBuffer();
            t.buffer().setText("DOMINIO", QStringLiteral("SV%1XX").arg(i, 3, 10, QLatin1Char('0')));
            t.buffer().setDecimal("TOTAL", Decimal::fromCents(99000 + i));
            ASSERT_TRUE(t.addAutoNumbered().isDone());
        }
        Table &rubros = opened(s, TableId::Rubros);
        rubros.clearBuffer();
        rubros.buffer().setInteger("ID", 40);
        rubros.buffer().setText("TRAMITE", QStringLiteral("Del servidor"));
        ASSERT_TRUE(rubros.add().isDone());
        opened(s, TableId::Dorvika);
    }

    BackupSource serverSource() const
    {
        BackupSource s = source();
        s.workingFolder = serverFolder.path();
        s.server = database;
        return s;
    }

    // Every record of every table as the table layer reads it, with its
    // stored position, and each table's journal head.
    struct Held {
        std::map<QString, QStringList> records;
        std::map<QString, JournalHead> heads;
        bool operator==(const Held &) const = default;
    };
    Held held(const ProgramState &at) const
    {
        Held h;
        for (TableId id : savedTables) {
            const QString location = at.fileName(id);
            const QString name = location.mid(location.indexOf(QLatin1Char('#')) + 1);
            const QString file = QDir(dir.path()).relativeFilePath(QDir(dir.path()).filePath(name));
            std::unique_ptr<TableStore> store = tableStoreAt(tableDef(id), location);
            if (!store->open(location, at.ownerKey()).opened())
                continue;
            QStringList &rows = h.records[file];
            const KeyDef &key = tableDef(id).keys.front();
            Bound from;
            for (;;) {
                const std::vector<Record> page = store->page(key, Direction::Forward, from, 100, nullptr);
                for (const Record &r : page) {
                    QStringList values{QString::number(r.rowId())};
                    for (int f = 0; f < r.fieldCount(); ++f)
                        values << QString::fromStdString(std::visit([](const auto &v) { return describe(v); }, r.value(f)));
                    rows << values.join(QLatin1Char('|'));
                }
                if (page.size() < 100)
                    break;
                from = Bound::row(page.back());
            }
            rows.sort();
            h.heads[file] = store->journalHead();
        }
        return h;
    }
    template <class T> static std::string describe(const T &v)
    {
        if constexpr (std::is_same_v<T, QString>)
            return v.toStdString();
        else if constexpr (std::is_same_v<T, Decimal>)
            return std::to_string(v.cents());
        else if constexpr (std::is_same_v<T, Date>)
            return std::to_string(v.dayNumber());
        else
            return std::to_string(v);
    }
    // What a restore of `archived` leaves: its records and journals, and the
    // restore's own entry after the settings' journal.
    static Held restoredFrom(Held archived)
    {
        archived.heads[QStringLiteral("General/DORVIKA.TPS")].entries += 1;
        return archived;
    }
    static bool sameButLastHash(const Held &a, const Held &b)
    {
        if (a.records != b.records || a.heads.size() != b.heads.size())
            return false;
        for (const auto &[file, head] : a.heads)
            if (head.entries != b.heads.at(file).entries
                || (file != QStringLiteral("General/DORVIKA.TPS") && head.lastHash != b.heads.at(file).lastHash))
                return false;
        return true;
    }
    // The folder's tables read the same way, as file locations.
    Held heldInFolder() const { return held(state); }
    Held heldOnServer() const { return held(onServer); }

    QTemporaryDir serverFolder;   // the server installation's working folder: archives, staging
    QString database;
    ProgramState onServer;
};

TEST_F(ServerBackupFixture, BackupOnTheServerIsVerifiedWithTheServersCountsAndJournal)
{
    const Held before = heldOnServer();
    const BackupResult made = BackupRun::make(serverSource(), outside.path(), QStringLiteral("Respaldo.zip"), nullptr);
    ASSERT_TRUE(made.outcome.isDone()) << made.outcome.error.toStdString();
    std::map<QString, std::int64_t> records;
    for (const BackupManifest::File &f : made.manifest.files)
        records[f.path] = f.records.at(QStringLiteral("records"));
    const std::map<QString, std::int64_t> expected{
        {QStringLiteral("General/DORVIKA.TPS"), 0},        {QStringLiteral("General/Rubros.DVK"), 1},
        {QStringLiteral("General/BaseCuit.DVK"), 0},       {QStringLiteral("General/Peri2026.DVK"), 0},
        {QStringLiteral("AUTOS/SELLADOS/REC2026.DVK"), 7}, {QStringLiteral("MOTOS/SELLADOS/REC2026.DVK"), 0}};
    EXPECT_EQ(records, expected);
    EXPECT_EQ(made.manifest.receiptCount(), 7);
    // Each copy is a table file of the same records, stored positions and journal chain.
    for (const BackupManifest::File &f : made.manifest.files)
        EXPECT_EQ(f.records.at(QStringLiteral("dvk_diario")), before.heads.at(f.path).entries) << f.path.toStdString();
    EXPECT_GT(before.heads.at(QStringLiteral("AUTOS/SELLADOS/REC2026.DVK")).entries, 0);
}

// A receipt another station saves while the tables are copied is wholly out of the copies, even of a table copied after it.
TEST_F(ServerBackupFixture, CopiesOnTheServerAreOfOneMoment)
{
    QTemporaryDir copies;
    std::vector<StoreSnapshot::Taken> taken;
    bool saved = false;
    const StepOutcome outcome = storeSnapshotAt(serverFolder.path(), database)->take(copies.path(), taken, [&](double) {
        if (!saved) {
            saved = true;
            Session s(onServer);
            Table &t = opened(s, TableId::Recibos);
            t.clearBuffer();
            t.buffer().setText("DOMINIO", QStringLiteral("ME123DIO"));
            EXPECT_TRUE(t.addAutoNumbered().isDone());
        }
        return true;
    });
    ASSERT_TRUE(outcome.isDone()) << outcome.error.toStdString();
    ASSERT_TRUE(saved);
    // The receipts are copied after the first report, when the receipt was saved.
    ASSERT_GE(taken.size(), 2u);
    const auto cars = std::find_if(taken.begin() + 1, taken.end(), [](const StoreSnapshot::Taken &t) {
        return t.table == QLatin1String("AUTOS/SELLADOS/REC2026.DVK");
    });
    ASSERT_NE(cars, taken.end());
    EXPECT_EQ(cars->records.at(QStringLiteral("records")), 7);
    EXPECT_EQ(heldOnServer().records.at(QStringLiteral("AUTOS/SELLADOS/REC2026.DVK")).size(), 8);
}

TEST_F(ServerBackupFixture, ArchiveOfTheFilesRestoresOntoTheServerAndTheServersOntoTheFiles)
{
    const BackupResult fromFiles = backupTo(outside.path());
    ASSERT_TRUE(fromFiles.outcome.isDone()) << fromFiles.outcome.error.toStdString();
    const Held files = heldInFolder();
    // A year the folder never had: the archive is the whole data set, so it goes.
    const QString lastYear = QStringLiteral("AUTOS/SELLADOS/REC2025.DVK");
    {
        Table old(tableDef(TableId::Recibos));
        ASSERT_TRUE(old.open(database + QLatin1Char('#') + lastYear, state.ownerKey()).opened());
    }
    const Held serverBefore = heldOnServer();
    ASSERT_NE(files, serverBefore);
    const std::unique_ptr<StoreSnapshot> server = storeSnapshotAt(serverFolder.path(), database);
    ASSERT_TRUE(server->tables().contains(lastYear));

    ArchiveRestore onto(serverSource(), state.ownerKey());
    ASSERT_TRUE(onto.check(fromFiles.archive, nullptr).isDone());
    const StepOutcome replaced = onto.replace(nullptr);
    ASSERT_TRUE(replaced.isDone()) << replaced.error.toStdString();
    EXPECT_TRUE(sameButLastHash(heldOnServer(), restoredFrom(files)));
    EXPECT_EQ(onto.notInArchive(), QStringList{lastYear});
    EXPECT_FALSE(server->tables().contains(lastYear));
    // The server's data as it was is kept, and a table added there later is numbered on from the highest position.
    ASSERT_TRUE(onto.safetyArchive().startsWith(serverFolder.path() + QStringLiteral("/Respaldo-anterior-")));
    EXPECT_TRUE(QDir(serverFolder.path()).entryList({QStringLiteral(".recuperando-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
    {
        Session s(onServer);
        Table &t = opened(s, TableId::Recibos);
        t.clearBuffer();
        t.buffer().setText("DOMINIO", QStringLiteral("NU001EV"));
        ASSERT_TRUE(t.addAutoNumbered().isDone());
        EXPECT_EQ(t.buffer().integer("NRORECIBO"), 31);
    }

    // Back onto the files: a backup made on the server gives the folder the server's data.
    const Held serverNow = heldOnServer();
    QTemporaryDir second;
    const BackupResult fromServer = BackupRun::make(serverSource(), second.path(), QStringLiteral("Respaldo.zip"), nullptr);
    ASSERT_TRUE(fromServer.outcome.isDone()) << fromServer.outcome.error.toStdString();
    ArchiveRestore back(source(), state.ownerKey());
    ASSERT_TRUE(back.check(fromServer.archive, nullptr).isDone());
    const StepOutcome put = back.replace(nullptr);
    ASSERT_TRUE(put.isDone()) << put.error.toStdString();
    EXPECT_TRUE(sameButLastHash(heldInFolder(), restoredFrom(serverNow)));

    // And the server's safety archive puts the server's first data back on it.
    ArchiveRestore undo(serverSource(), state.ownerKey());
    ASSERT_TRUE(undo.check(onto.safetyArchive(), nullptr).isDone());
    ASSERT_TRUE(undo.replace(nullptr).isDone());
    EXPECT_TRUE(sameButLastHash(heldOnServer(), restoredFrom(serverBefore)));
    EXPECT_TRUE(server->tables().contains(lastYear));
}

// A restore that fails after it began replacing, for every way it can: the server keeps all it had.
TEST_F(ServerBackupFixture, RestoreFailingHalfWayLeavesTheServerAsItWas)
{
    QTemporaryDir copies;
    std::vector<StoreSnapshot::Taken> taken;
    ASSERT_TRUE(storeSnapshotAt(dir.path())->take(copies.path(), taken, [](double) { return true; }).isDone());
    QStringList tables;
    for (const StoreSnapshot::Taken &t : taken)
        tables << t.table;
    ASSERT_GE(tables.size(), 4);

    struct Case {
        const char *name;
        std::function<void(const QString &database, const QString &copies, const QString &last)> midway;
    };
    const Case cases[] = {
        {"a copy that cannot be read", [](const QString &, const QString &folder, const QString &last) {
             ASSERT_TRUE(QFile::remove(QDir(folder).filePath(last)));
         }},
        {"the connection ended by the server", [](const QString &db, const QString &, const QString &) {
             const QString error = pgtest::exec(db, QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                                                                    "datname = current_database() AND pid <> pg_backend_pid()"));
             ASSERT_TRUE(error.isEmpty()) << error.toStdString();
         }},
    };
    const std::unique_ptr<StoreSnapshot> server = storeSnapshotAt(serverFolder.path(), database);
    const Held before = heldOnServer();
    const QStringList tablesBefore = server->tables();
    const QByteArray markBefore = server->changeMark();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir staged;
        ASSERT_TRUE(dataSet::copy(copies.path(), staged.path()));
        int reports = 0;
        // Once two tables are replaced inside the transaction.
        const StepOutcome outcome = server->replaceAll(staged.path(), tables, [&](double) {
            if (++reports == 3)
                c.midway(database, staged.path(), tables.back());
            return true;
        });
        EXPECT_GE(reports, 3);
        ASSERT_FALSE(outcome.isDone() || outcome.isCancelled());
        EXPECT_TRUE(outcome.error.contains(QStringLiteral("Los datos anteriores quedaron como estaban"))) << outcome.error.toStdString();
        EXPECT_EQ(heldOnServer(), before);
        EXPECT_EQ(server->tables(), tablesBefore);
        EXPECT_EQ(server->changeMark(), markBefore);
    }
}

TEST_F(ServerBackupFixture, DailyBackupOnTheServerIsDueAgainOnlyAfterAWrite)
{
    const BackupSource at = serverSource();
    EXPECT_TRUE(DailyBackup::due(at.workingFolder, at.server));
    const BackupResult made = DailyBackup::make(at, nullptr);
    ASSERT_TRUE(made.outcome.isDone()) << made.outcome.error.toStdString();
    EXPECT_FALSE(DailyBackup::due(at.workingFolder, at.server));
    {
        Session s(onServer);
        Table &t = opened(s, TableId::Recibos);
        t.clearBuffer();
        t.buffer().setText("DOMINIO", QStringLiteral("OT123RO"));
        ASSERT_TRUE(t.addAutoNumbered().isDone());
    }
    EXPECT_TRUE(DailyBackup::due(at.workingFolder, at.server));
}

// A database nothing laid out yet takes a restore whole, and a failed one leaves it as empty as it was.
TEST_F(ServerBackupFixture, ANewServerDatabaseTakesARestoreWholeOrNotAtAll)
{
    QTemporaryDir copies;
    std::vector<StoreSnapshot::Taken> taken;
    ASSERT_TRUE(storeSnapshotAt(dir.path())->take(copies.path(), taken, [](double) { return true; }).isDone());
    QStringList tables;
    for (const StoreSnapshot::Taken &t : taken)
        tables << t.table;

    const QString empty = pgtest::freshDatabase();
    const std::unique_ptr<StoreSnapshot> server = storeSnapshotAt(serverFolder.path(), empty);
    QTemporaryDir cut;
    ASSERT_TRUE(dataSet::copy(copies.path(), cut.path()));
    ASSERT_TRUE(QFile::remove(QDir(cut.path()).filePath(tables.back())));
    EXPECT_FALSE(server->replaceAll(cut.path(), tables, [](double) { return true; }).isDone());
    EXPECT_TRUE(pgtest::exec(empty, QStringLiteral("SELECT 1 FROM dvk_tables")).contains(QStringLiteral("does not exist")));

    const StepOutcome put = server->replaceAll(copies.path(), tables, [](double) { return true; });
    ASSERT_TRUE(put.isDone()) << put.error.toStdString();
    EXPECT_EQ(server->tables(), tables);
    ProgramState there;
    there.setOwnerKey(state.ownerKey());
    for (TableId id : dvk::allTables)
        there.setFileName(id, empty + QLatin1Char('#') + QDir(dir.path()).relativeFilePath(state.fileName(id)));
    EXPECT_EQ(held(there), heldInFolder());
}
