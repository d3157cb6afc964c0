#include "ArchiveReader.h"
#include "BackupFixture.h"
#include "DailyBackup.h"
#include "JournalCheck.h"
#include "Progress.h"
#include "ProgressPhase.h"
#include "Snapshot.h"
#include "sqlite/SqliteFile.h"

#include <QProcess>
#include <QStandardPaths>
#include <set>
#include <sqlite3.h>

using namespace dvk;

namespace {

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST_F(BackupFixture, ArchiveHoldsEveryTableFileWithItsManifest)
{
    const BackupResult r = backupTo(outside.path());
    ASSERT_TRUE(r.outcome.isDone()) << r.outcome.error.toStdString();
    EXPECT_EQ(r.archive, QDir(outside.path()).filePath(QStringLiteral("Respaldo.zip")));
    EXPECT_EQ(filesIn(outside.path()), QStringList{QStringLiteral("Respaldo.zip")});   // no temporary left

    QTemporaryDir unpacked;
    BackupManifest m;
    ProgressPhase phase(nullptr);
    phase.begin(1);
    ASSERT_TRUE(ArchiveReader::verify(r.archive, unpacked.path(), m, phase).isDone());
    std::set<QString> paths;
    for (const BackupManifest::File &f : m.files) {
        paths.insert(f.path);
        EXPECT_EQ(f.sha256, fileSha256(QDir(unpacked.path()).filePath(f.path)));
        EXPECT_EQ(f.size, QFileInfo(QDir(unpacked.path()).filePath(f.path)).size());
    }
    EXPECT_EQ(paths, (std::set<QString>{"AUTOS/SELLADOS/REC2026.DVK", "General/BaseCuit.DVK", "General/DORVIKA.TPS",
                                        "General/Peri2026.DVK", "General/Rubros.DVK", "MOTOS/SELLADOS/REC2026.DVK"}));
    EXPECT_EQ(m.receiptCount(), 42);
    EXPECT_EQ(m.registryCode, registryCode);
    EXPECT_EQ(m.registryName, QStringLiteral("Registro de prueba"));
    EXPECT_EQ(m.version, QStringLiteral("2.021-test"));
    EXPECT_LE(qAbs(m.createdAt.secsTo(QDateTime::currentDateTime())), 60);
    for (const BackupManifest::File &f : m.files) {
        if (f.path == QLatin1String("General/Rubros.DVK")) {
            EXPECT_EQ(f.records.at(QStringLiteral("records")), 5);
        }
    }
}

// Every file's journal head as of the backup's moment goes into the manifest, as the table layer tells it. A
// journal whose chain no longer holds in the working folder is backed up with no head: the archive stays a
// backup of the data, and the break goes with it for the journal's check to tell.
TEST_F(BackupFixture, ManifestCarriesTheJournalHeadOfEveryFileWhoseChainHolds)
{
    // Per file "entries hash", or "none".
    using Heads = std::map<std::string, std::string>;
    const auto text = [](std::int64_t entries, const QString &hash) {
        return std::to_string(entries) + ' ' + hash.toStdString();
    };
    Heads expected;
    for (const JournalStore &store : journaledStores(dir.path())) {
        Table t(*store.def);
        ASSERT_TRUE(t.open(store.file, state.ownerKey()).opened());
        const JournalHead head = t.journalHead();
        expected[QDir(dir.path()).relativeFilePath(store.file).toStdString()] = text(head.entries, head.lastHash);
    }
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(expected["AUTOS/SELLADOS/REC2026.DVK"].substr(0, 3), "30 ");
    EXPECT_EQ(expected["General/Peri2026.DVK"], "0 ");

    const auto manifestHeads = [&](const BackupManifest &m) {
        Heads found;
        for (const BackupManifest::File &f : m.files)
            found[f.path.toStdString()] = f.journalEntries ? text(*f.journalEntries, f.journalHash) : "none";
        return found;
    };
    const BackupResult r = backupTo(outside.path());
    ASSERT_TRUE(r.outcome.isDone()) << r.outcome.error.toStdString();
    EXPECT_EQ(manifestHeads(r.manifest), expected);
    QString problem;
    const std::optional<BackupManifest> written = ArchiveReader::manifestOf(r.archive, problem);
    ASSERT_TRUE(written.has_value()) << problem.toStdString();
    EXPECT_EQ(manifestHeads(*written), expected);

    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path(QStringLiteral("General/Rubros.DVK"))).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "UPDATE dvk_diario SET usuario = 'otro' WHERE numero = 2", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const BackupResult broken = backupTo(outside.path());
    ASSERT_TRUE(broken.outcome.isDone()) << broken.outcome.error.toStdString();
    expected["General/Rubros.DVK"] = "none";
    EXPECT_EQ(manifestHeads(broken.manifest), expected);
    QTemporaryDir unpacked;
    BackupManifest m;
    ProgressPhase phase(nullptr);
    phase.begin(1);
    const StepOutcome verified = ArchiveReader::verify(broken.archive, unpacked.path(), m, phase);
    EXPECT_TRUE(verified.isDone()) << verified.error.toStdString();
}

// The program's own windows keep their tables open while it backs up. Their
// locks must outlast the backup, or another station closing its connection
// would take the file for unused, checkpoint it and delete the -wal under them.
TEST_F(BackupFixture, TablesOpenInTheProgramKeepTheirLocksThroughABackup)
{
    Session window(state);
    opened(window, TableId::Recibos);
    ASSERT_TRUE(backupTo(outside.path()).outcome.isDone());

    QProcess other;
    other.start(QStringLiteral("sqlite3"), {path("AUTOS/SELLADOS/REC2026.DVK"), "PRAGMA journal_mode=DELETE;"});
    ASSERT_TRUE(other.waitForFinished(30000));
    EXPECT_NE(other.readAllStandardOutput().trimmed(), QByteArray("delete"))
        << "another process could take the file from under an open table";
    EXPECT_TRUE(QFileInfo::exists(path("AUTOS/SELLADOS/REC2026.DVK-wal")));
}

TEST_F(BackupFixture, TypedFolderIsAFolderWithOrWithoutFinalSeparator)
{
    for (const QString &typed : {outside.path(), outside.path() + QLatin1Char('/'), outside.path() + QStringLiteral("/   ")}) {
        SCOPED_TRACE(typed.toStdString());
        QFile::remove(QDir(outside.path()).filePath(QStringLiteral("Respaldo.zip")));
        const BackupResult r = backupTo(typed);
        ASSERT_TRUE(r.outcome.isDone()) << r.outcome.error.toStdString();
        EXPECT_EQ(filesIn(outside.path()), QStringList{QStringLiteral("Respaldo.zip")});
    }
    EXPECT_EQ(BackupRun::folderOf(QStringLiteral("   ")), QString());
}

TEST_F(BackupFixture, CancelLeavesNoArchiveAndKeepsTheOlderOne)
{
    ASSERT_TRUE(backupTo(outside.path()).outcome.isDone());
    const QString archive = QDir(outside.path()).filePath(QStringLiteral("Respaldo.zip"));
    const QByteArray older = fileSha256(archive).toLatin1();
    dvk::Session s(state);
    addReceipt(s, TableId::Recibos, 99);
    for (std::int64_t at : {1, 200, 500, 900}) {
        SCOPED_TRACE(at);
        CancelAt cancel(at);
        const BackupResult r = BackupRun::make(source(), outside.path(), QStringLiteral("Respaldo.zip"), &cancel);
        EXPECT_TRUE(r.outcome.isCancelled()) << r.outcome.error.toStdString();
        EXPECT_EQ(filesIn(outside.path()), QStringList{QStringLiteral("Respaldo.zip")});
        EXPECT_EQ(fileSha256(archive).toLatin1(), older);
    }
}

// The full integrity check runs on the consistent copies while they are packed: a table file whose key index lacks
// a record (what quick_check does not see) is not backed up, and nothing is left in the destination.
TEST_F(BackupFixture, TableFileWhoseIndexLacksARecordIsNotBackedUp)
{
    const QString receipts = QDir(dir.path()).filePath(QStringLiteral("AUTOS/SELLADOS/REC2026.DVK"));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(receipts).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "DROP INDEX x_cuit; CREATE INDEX x_cuit ON records (\"CUIT_1\") WHERE rowid > 1;"
                           "PRAGMA writable_schema = ON;"
                           "UPDATE sqlite_master SET sql = 'CREATE INDEX \"x_cuit\" ON records (\"CUIT_1\")' WHERE name = 'x_cuit'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    {
        SqliteFile damaged;
        ASSERT_TRUE(damaged.open(receipts, SqliteFile::Mode::Check));
        ASSERT_EQ(damaged.quickCheck(), QStringLiteral("ok"));
        ASSERT_NE(damaged.integrityCheck(), QStringLiteral("ok"));
    }
    const BackupResult r = backupTo(outside.path());
    EXPECT_EQ(r.outcome.kind, StepOutcome::Kind::Failed);
    EXPECT_EQ(r.outcome.error, QStringLiteral("La copia de AUTOS/SELLADOS/REC2026.DVK no pasa el control de integridad: la "
                                              "base de datos está dañada"));
    EXPECT_EQ(filesIn(outside.path()), QStringList{});
}

TEST_F(BackupFixture, MissingDestinationIsReportedAndWritesNothing)
{
    const QString missing = QDir(outside.path()).filePath(QStringLiteral("no/existe"));
    const BackupResult r = backupTo(missing);
    EXPECT_EQ(r.outcome.kind, StepOutcome::Kind::Failed);
    EXPECT_EQ(r.outcome.error, QStringLiteral("No existe la carpeta %1").arg(missing));
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(backupTo(QString()).outcome.error, QStringLiteral("No eligió la carpeta del respaldo"));
}

// A full and a read-only disk, as file systems mounted where only the child
// sees them (a user and mount namespace: no root needed, nothing left behind).
TEST_F(BackupFixture, FullOrReadOnlyDestinationIsReportedAndLeavesNoArchive)
{
    const QString namespaces = mountNamespace();
    if (namespaces.isEmpty())
        GTEST_SKIP() << "no mount namespace on this machine";
    {
        // Enough receipts that the archive cannot fit in the small disk.
        dvk::Session s(state);
        Table &t = opened(s, TableId::Recibos);
        Table::Transaction tx(t);
        for (int i = 0; i < 3000; ++i) {
            t.clearBuffer();
            t.buffer().setText("DOMINIO", QStringLiteral("AB%1CD").arg(i % 1000, 3, 10, QLatin1Char('0')));
            t.buffer().setText("CUIT_2", QString::number(quint64(i) * 2654435761u % 99999999999u));
            t.buffer().setDecimal("TOTAL", Decimal::fromCents(150000 + i * 37));
            ASSERT_TRUE(t.addAutoNumbered().isDone());
        }
        ASSERT_TRUE(tx.commit().isDone());
    }
    struct Case {
        const char *mount;
        const char *expected;
    };
    for (const Case &c : {Case{"size=40k", "No hay espacio suficiente en el disco"},
                          Case{"ro", "El disco es de sólo lectura"}}) {
        SCOPED_TRACE(c.mount);
        int exitCode = 0;
        const QString out = childOnMount(namespaces, QString::fromLatin1(c.mount), outside.path(), {dir.path(), outside.path()}, exitCode);
        EXPECT_EQ(exitCode, 1) << out.toStdString();
        // The message names the cause; the listing after it is empty: no archive, no temporary.
        EXPECT_TRUE(out.endsWith(QString::fromUtf8(c.expected))) << out.toStdString();
    }
    EXPECT_TRUE(filesIn(outside.path()).isEmpty());
}

// Receipts keep being saved by another program while the backup runs: the
// archive holds every receipt saved before it began, and its files are sound.
TEST_F(BackupFixture, BackupWhileAnotherProgramSavesHoldsEveryReceiptCommittedBefore)
{
    QProcess writer;
    writer.start(QStringLiteral(DVK_FAULT_CHILD), {"save", path("AUTOS/SELLADOS/REC2026.DVK"), state.ownerKey()});
    ASSERT_TRUE(writer.waitForStarted());
    std::set<qint64> acknowledged;
    auto readAcknowledged = [&] {
        while (writer.canReadLine())
            acknowledged.insert(writer.readLine().trimmed().split(' ').value(0).toLongLong());   // "NUMBER WAIT_MS"
    };
    while (acknowledged.size() < 200 && writer.state() == QProcess::Running) {
        writer.waitForReadyRead(5000);
        readAcknowledged();
    }
    ASSERT_GE(acknowledged.size(), 200u);
    const std::set<qint64> before = acknowledged;

    const BackupResult r = backupTo(outside.path());
    writer.waitForReadyRead(2000);
    readAcknowledged();
    writer.kill();
    writer.waitForFinished();
    ASSERT_TRUE(r.outcome.isDone()) << r.outcome.error.toStdString();
    EXPECT_GT(acknowledged.size(), before.size()) << "the writer went on during the backup";

    QTemporaryDir unpacked;
    BackupManifest m;
    ProgressPhase phase(nullptr);
    phase.begin(1);
    ASSERT_TRUE(ArchiveReader::verify(r.archive, unpacked.path(), m, phase).isDone());
    Table restored(tableDef(TableId::Recibos));
    ASSERT_TRUE(restored.open(QDir(unpacked.path()).filePath(QStringLiteral("AUTOS/SELLADOS/REC2026.DVK")), state.ownerKey())
                    .opened());
    EXPECT_EQ(restored.integrityCheck(), QStringLiteral("ok"));
    for (qint64 number : before) {
        restored.clearBuffer();
        restored.buffer().setInteger("NRORECIBO", number);
        ASSERT_TRUE(restored.fetch(QStringLiteral("x_Recibo")).isDone()) << "receipt " << number;
        EXPECT_EQ(restored.buffer().text("CONDICION"), QStringLiteral("COMPLETO"));
    }
}

// Each close makes an archive when the data changed since the last one, so
// nothing entered after the day's first close is left out of every backup.
TEST_F(BackupFixture, EveryCloseAfterAChangeMakesOneMoreDailyBackupKeepingTen)
{
    const QString folder = DailyBackup::folder(dir.path());
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto archives = [&] { return QDir(folder).entryList({QStringLiteral("Respaldo-*.zip")}, QDir::Files, QDir::Name); };
    // What the program does as it closes.
    const auto close = [&] {
        if (DailyBackup::due(dir.path())) {
            ASSERT_TRUE(DailyBackup::make(source(), nullptr).outcome.isDone());
        }
    };
    close();
    ASSERT_EQ(archives().size(), 1);
    close();
    EXPECT_EQ(archives().size(), 1) << "a close without a change makes none";
    int receipt = 100;
    {
        Session s(state);
        addReceipt(s, TableId::Recibos, receipt++);
    }
    close();
    const QStringList two = archives();
    ASSERT_EQ(two.size(), 2) << "the same day, after a change";
    BackupManifest latest;
    ProgressPhase phase(nullptr);
    QTemporaryDir unpacked;
    ASSERT_TRUE(ArchiveReader::verify(QDir(folder).filePath(two.last()), unpacked.path(), latest, phase).isDone());
    EXPECT_EQ(latest.receiptCount(), 30 + 12 + 1);

    // A change held in a table still open (its -wal) counts as well.
    Session open(state);
    for (int i = 0; i < 9; ++i) {
        addReceipt(open, TableId::RecibosM, receipt++);
        close();
    }
    const QStringList left = archives();
    ASSERT_EQ(left.size(), DailyBackup::kept);
    EXPECT_FALSE(left.contains(two.first())) << "the oldest went";
    EXPECT_EQ(left.first(), two.last());
}

// Two copies of the program on one working folder close one after the other.
// The second one's close, the last connection to the files, moves what the
// first wrote from the -wal into the tables: no change, so no second archive
// of the same data; a receipt the second copy saved is one.
TEST_F(BackupFixture, TheSecondCopyClosingMakesAnArchiveOnlyWhenItWrote)
{
    const QString folder = DailyBackup::folder(dir.path());
    const auto archives = [&] { return QDir(folder).entryList({QStringLiteral("Respaldo-*.zip")}, QDir::Files, QDir::Name); };
    const auto close = [&] {
        if (DailyBackup::due(dir.path())) {
            ASSERT_TRUE(DailyBackup::make(source(), nullptr).outcome.isDone());
        }
    };
    const struct {
        const char *name;
        bool secondWrites;
        int archives;
    } cases[] = {
        {"the second copy wrote nothing", false, 1},
        {"the second copy saved a receipt", true, 2},
    };
    int receipt = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder));
        {
            Session second(state);
            opened(second, TableId::Recibos);
            opened(second, TableId::Dorvika);
            {
                Session first(state);
                addReceipt(first, TableId::Recibos, receipt++);
            }
            close();
            ASSERT_EQ(archives().size(), 1) << "the first copy's close";
            ASSERT_TRUE(QFileInfo(state.fileName(TableId::Recibos) + QStringLiteral("-wal")).size() > 0)
                << "the first copy's receipt waits in the -wal";
            if (c.secondWrites)
                addReceipt(second, TableId::Recibos, receipt++);
        }
        EXPECT_FALSE(QFileInfo::exists(state.fileName(TableId::Recibos) + QStringLiteral("-wal")))
            << "the last close moved the -wal into the table";
        close();
        EXPECT_EQ(archives().size(), c.archives);
    }
}

// A file's journal head goes through the manifest as written; an archive
// made before the journal existed reads as one without it.
TEST(BackupManifestJournal, TheJournalHeadIsKeptAndAnOlderManifestHasNone)
{
    BackupManifest m;
    m.version = QStringLiteral("2.021-test");
    m.createdAt = QDateTime::currentDateTime();
    BackupManifest::File withJournal{QStringLiteral("AUTOS/SELLADOS/REC2026.DVK"), 4096, QString(64, QLatin1Char('a')),
                                     {{QStringLiteral("records"), 3}}, 7, QString(64, QLatin1Char('b'))};
    BackupManifest::File older{QStringLiteral("General/Rubros.DVK"), 4096, QString(64, QLatin1Char('c')),
                               {{QStringLiteral("records"), 5}}, std::nullopt, QString()};
    m.files = {withJournal, older};
    const std::optional<BackupManifest> back = BackupManifest::fromJson(m.toJson());
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->files.size(), 2u);
    EXPECT_EQ(back->files[0].journalEntries, std::optional<std::int64_t>(7));
    EXPECT_EQ(back->files[0].journalHash, QString(64, QLatin1Char('b')));
    EXPECT_FALSE(back->files[1].journalEntries.has_value());
}
