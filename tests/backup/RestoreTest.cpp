#include "ArchiveRestore.h"
#include "BackupFixture.h"
#include "DailyBackup.h"
#include "WorkingFolderLock.h"

#include <zip.h>

using namespace dvk;

namespace {

void flipByteAt(const QString &file, qint64 offset)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(offset);
    char c = 0;
    f.getChar(&c);
    f.seek(offset);
    f.putChar(char(c ^ 0x5a));
}

// Rewrites the archive's manifest through `edit`, leaving its entries as they are.
void editManifest(const QString &archive, const std::function<void(BackupManifest &)> &edit)
{
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), 0, &error);
    ASSERT_TRUE(za);
    const zip_int64_t index = zip_name_locate(za, "manifest.json", 0);
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(za, zip_uint64_t(index), 0, &st), 0);
    QByteArray json(qsizetype(st.size), Qt::Uninitialized);
    zip_file_t *f = zip_fopen_index(za, zip_uint64_t(index), 0);
    ASSERT_EQ(zip_fread(f, json.data(), st.size), zip_int64_t(st.size));
    zip_fclose(f);
    std::optional<BackupManifest> m = BackupManifest::fromJson(json);
    ASSERT_TRUE(m);
    edit(*m);
    const QByteArray edited = m->toJson();   // libzip reads it at zip_close
    zip_source_t *source = zip_source_buffer(za, edited.constData(), zip_uint64_t(edited.size()), 0);
    ASSERT_EQ(zip_file_replace(za, zip_uint64_t(index), source, 0), 0);
    ASSERT_EQ(zip_close(za), 0);
}

} // namespace

class RestoreFixture : public BackupFixture {
protected:
    void SetUp() override
    {
        BackupFixture::SetUp();
        const BackupResult r = backupTo(outside.path());
        ASSERT_TRUE(r.outcome.isDone()) << r.outcome.error.toStdString();
        archive = r.archive;
        backedUp = contents();
        // Work after the backup: a receipt added, a category deleted.
        Session s(state);
        addReceipt(s, TableId::Recibos, 500);
        Table &rubros = opened(s, TableId::Rubros);
        rubros.clearBuffer();
        rubros.buffer().setInteger("ID", 3);
        ASSERT_TRUE(rubros.fetch(QStringLiteral("x_id")).isDone());
        ASSERT_TRUE(rubros.remove().isDone());
    }

    ArchiveRestore restorer() const { return ArchiveRestore(source(), state.ownerKey()); }

    QString archive;
    std::map<QString, QStringList> backedUp;
};

TEST_F(RestoreFixture, RestoreGivesBackTheRecordsOfEveryTableAndKeepsASafetyArchive)
{
    const auto changed = contents();
    ASSERT_NE(changed, backedUp);

    // A -wal left beside a receipt file from earlier work: it must not be applied to the restored file.
    const QString receipts = path(QStringLiteral("AUTOS/SELLADOS/REC2026.DVK"));
    {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(receipts).constData(), &db);
        sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0; UPDATE records SET DOMINIO = 'ZZZ999'", nullptr, nullptr, nullptr);
        QFile::copy(receipts + QStringLiteral("-wal"), receipts + QStringLiteral("-wal.kept"));
        sqlite3_close(db);
        QFile::rename(receipts + QStringLiteral("-wal.kept"), receipts + QStringLiteral("-wal"));
    }
    ASSERT_TRUE(QFileInfo::exists(receipts + QStringLiteral("-wal")));

    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    ASSERT_TRUE(QFile::setPermissions(receipts, ownerOnly));
    // A file lost since the backup comes back, the owner's only.
    const QString directory = path(QStringLiteral("General/BaseCuit.DVK"));
    ASSERT_TRUE(QFile::remove(directory));
    ArchiveRestore r = restorer();
    ASSERT_TRUE(r.check(archive, nullptr).isDone());
    EXPECT_EQ(r.manifest().receiptCount(), 42);
    const StepOutcome replaced = r.replace(nullptr);
    ASSERT_TRUE(replaced.isDone()) << replaced.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(receipts + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(receipts + QStringLiteral("-shm")));
    EXPECT_EQ(QFile::permissions(receipts) & 0x7077, ownerOnly) << "the restored file keeps the replaced one's modes";
    EXPECT_EQ(QFile::permissions(directory) & 0x7077, ownerOnly);
    EXPECT_EQ(contents(), backedUp);
    Table t(tableDef(TableId::Recibos));
    ASSERT_TRUE(t.open(receipts, state.ownerKey()).opened());
    EXPECT_EQ(t.integrityCheck(), QStringLiteral("ok"));
    t.close();

    // The safety archive holds the work done after the backup; restoring it brings that back.
    ASSERT_TRUE(r.safetyArchive().startsWith(dir.path() + QStringLiteral("/Respaldo-anterior-")));
    ArchiveRestore back = restorer();
    ASSERT_TRUE(back.check(r.safetyArchive(), nullptr).isDone());
    ASSERT_TRUE(back.replace(nullptr).isDone());
    auto again = contents();
    auto expected = changed;
    // The stale -wal was part of the folder's state when it was set aside.
    again.erase(QStringLiteral("AUTOS/SELLADOS/REC2026.DVK"));
    expected.erase(QStringLiteral("AUTOS/SELLADOS/REC2026.DVK"));
    // The directory was lost when the safety archive was made: the archive is the whole data set.
    expected.erase(QStringLiteral("General/BaseCuit.DVK"));
    EXPECT_EQ(back.notInArchive(), QStringList{QStringLiteral("General/BaseCuit.DVK")});
    EXPECT_EQ(again, expected);
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral(".recuperando-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
}

TEST_F(RestoreFixture, DamagedOrForeignArchiveIsRefusedWithNothingChanged)
{
    struct Case {
        const char *name;
        std::function<void(const QString &)> spoil;
        BackupSource installation;
        QString ownerKey;
        const char *error;
    };
    const qint64 size = QFileInfo(archive).size();
    BackupSource otherRegistry = source();
    otherRegistry.registryCode = 8;
    const std::vector<Case> cases = {
        {"flipped byte", [&](const QString &f) { flipByteAt(f, size / 2); }, source(), state.ownerKey(), "dañado"},
        {"flipped byte near the end", [&](const QString &f) { flipByteAt(f, size - 300); }, source(), state.ownerKey(), ""},
        {"truncated", [&](const QString &f) { QFile(f).resize(size * 2 / 3); }, source(), state.ownerKey(), "dañado"},
        {"empty", [&](const QString &f) { QFile(f).resize(0); }, source(), state.ownerKey(), ""},
        {"missing", [&](const QString &f) { QFile::remove(f); }, source(), state.ownerKey(), "No se encontró el respaldo"},
        {"another registry", [](const QString &) {}, otherRegistry, state.ownerKey(), "no de este registro (8)"},
        {"a manifest that understates a file",
         [](const QString &f) {
             editManifest(f, [](BackupManifest &m) { m.files.back().size = 100; });
         },
         source(), state.ownerKey(), "no coincide con su suma de control"},
        {"a manifest edited to another registry",
         [](const QString &f) {
             editManifest(f, [](BackupManifest &m) { m.registryCode = 8; });
         },
         source(), state.ownerKey(), "no de este registro"},
        {"another installation's key", [](const QString &) {}, source(), QStringLiteral("sha256:otra:clave"), "otra instalación"},
    };
    const auto before = digests();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString copy = QDir(outside.path()).filePath(QStringLiteral("copia/Respaldo.zip"));
        QDir().mkpath(QFileInfo(copy).path());
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(archive, copy));
        c.spoil(copy);
        {
            ArchiveRestore r(c.installation, c.ownerKey);
            const StepOutcome checked = r.check(copy, nullptr);
            ASSERT_EQ(checked.kind, StepOutcome::Kind::Failed);
            EXPECT_TRUE(checked.error.contains(QString::fromUtf8(c.error))) << checked.error.toStdString();
        }
        EXPECT_EQ(digests(), before);
    }
}

TEST_F(RestoreFixture, FailureMidwayPutsThePreviousDataBack)
{
    const auto changed = contents();
    for (int failAt : {1, 4, 9}) {
        SCOPED_TRACE(failAt);
        ArchiveRestore r = restorer();
        ASSERT_TRUE(r.check(archive, nullptr).isDone());
        int calls = 0;
        r.setRename([&](const QString &from, const QString &to) {
            if (++calls == failAt)
                return false;
            return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
        });
        const StepOutcome replaced = r.replace(nullptr);
        ASSERT_EQ(replaced.kind, StepOutcome::Kind::Failed);
        EXPECT_TRUE(replaced.error.contains(QStringLiteral("Los datos anteriores quedaron como estaban"))) << replaced.error.toStdString();
        EXPECT_EQ(contents(), changed);
        EXPECT_TRUE(QFileInfo::exists(r.safetyArchive()));
        Table t(tableDef(TableId::Recibos));
        ASSERT_TRUE(t.open(path(QStringLiteral("AUTOS/SELLADOS/REC2026.DVK")), state.ownerKey()).opened());
        EXPECT_EQ(t.integrityCheck(), QStringLiteral("ok"));
    }
}

TEST(WorkingFolderLock, RestoreHasTheFolderOnlyWhenNoOtherCopyRuns)
{
    QTemporaryDir dir;
    WorkingFolderLock mine(dir.path());
    ASSERT_TRUE(mine.share());
    {
        WorkingFolderLock other(dir.path());   // another running copy of the program
        ASSERT_TRUE(other.share());
        EXPECT_FALSE(mine.takeAlone());
        WorkingFolderLock third(dir.path());
        EXPECT_TRUE(third.share()) << "a refused restore keeps its shared hold and blocks nobody";
    }
    ASSERT_TRUE(mine.takeAlone());
    WorkingFolderLock starting(dir.path());
    EXPECT_FALSE(starting.share()) << "no copy starts while a restore runs";
    mine.release();
    EXPECT_TRUE(starting.share());
    EXPECT_FALSE(mine.takeAlone());
}

TEST_F(BackupFixture, DailyBackupOncePerDayKeepingTheNewestTen)
{
    const QString folder = DailyBackup::folder(dir.path());
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList older;
    for (int day = 1; day <= 12; ++day) {
        older << QStringLiteral("Respaldo-202601%1-120000.zip").arg(day, 2, 10, QLatin1Char('0'));
        QFile f(QDir(folder).filePath(older.last()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QDate today = QDate::currentDate();
    EXPECT_TRUE(DailyBackup::due(dir.path(), today));
    const BackupResult r = DailyBackup::make(source(), nullptr);
    ASSERT_TRUE(r.outcome.isDone()) << r.outcome.error.toStdString();
    EXPECT_FALSE(DailyBackup::due(dir.path(), today));
    EXPECT_TRUE(DailyBackup::due(dir.path(), today.addDays(1)));
    const QStringList left = QDir(folder).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(left.size(), DailyBackup::kept);
    EXPECT_EQ(left.first(), older[3]);   // the three oldest went
    EXPECT_EQ(left.last(), QFileInfo(r.archive).fileName());
}
