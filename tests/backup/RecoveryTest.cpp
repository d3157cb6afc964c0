// Restores from another installation: a new working folder made from an
// archive (a lost disk, a new computer), another installation's archive of
// the same registry taken into this one, and the archives a restore can be
// made from, listed from their manifests.
#include "ArchiveCatalog.h"
#include "ArchiveRestore.h"
#include "BackupFixture.h"
#include "DailyBackup.h"
#include "ManifestEdit.h"
#include "NewInstallationRestore.h"
#include "OfficeFixture.h"
#include "sqlite/SqliteFile.h"

#include <QDirIterator>
#include <zip.h>

using namespace dvk;

namespace {

// The key is read from the file's metadata, not through the program state. A file that can't be
// opened gives a null string, which matches no real key.
QString ownerOf(const QString &tableFile)
{
    SqliteFile db;
    return db.open(tableFile, SqliteFile::Mode::Check) ? db.metaValue(QStringLiteral("owner")) : QString();
}

// Names under a folder, hidden ones included: what a run left behind.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Each test starts with a filled installation on `lost`, its archive on `stick` and nothing on
// `disk`. New or second installations are made on `disk`, so the first one can still be compared
// with them.
class Recovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lost.isValid());
        ASSERT_TRUE(disk.isValid());
        ASSERT_TRUE(stick.isValid());
        first.install();
        archive = first.backUp(stick.path());
        ASSERT_FALSE(archive.isEmpty());
        // Nothing writes to the folder between the backup and this reading, so these are the rows
        // a restore has to give back.
        archived = dataSet::of(first.folder());
    }

    QString on(const QString &name) const { return QDir(disk.path()).filePath(name); }

    QTemporaryDir lost;    // the disk that was lost
    QTemporaryDir disk;    // the new computer's home
    QTemporaryDir stick;   // the USB stick with the archive
    // Declared after `lost` because its initialiser reads that folder's path, and members are
    // built in the order of declaration. The subfolder itself appears only with install().
    Office first{QDir(lost.path()).filePath(QStringLiteral("DorvikaSellado"))};
    QString archive;
    std::map<QString, QStringList> archived;
};

} // namespace

TEST_F(Recovery, TheArchiveNamesTheInstallationsKeyDigestNeverThePassword)
{
    QString problem;
    const std::optional<BackupManifest> m = ArchiveCatalog::readManifest(archive, problem);
    ASSERT_TRUE(m) << problem.toStdString();
    EXPECT_EQ(m->ownerKey, ownerKey::read(first.folder()));
    EXPECT_TRUE(m->ownerKey.startsWith(QStringLiteral("sha256:")));
    EXPECT_EQ(m->registryCode, Office::carCode);
    // 25 and 9 are the defaults of Office::install(), which SetUp() calls without arguments.
    EXPECT_EQ(m->receiptCount(QStringLiteral("AUTOS")), 25);
    EXPECT_EQ(m->receiptCount(QStringLiteral("MOTOS")), 9);
}

// A new working folder made from the archive: the same receipts, periods and
// settings, the same key as the archive's installation, nothing left beside it.
TEST_F(Recovery, ANewWorkingFolderIsMadeFromTheArchive)
{
    struct Case {
        const char *name;
        bool keyInManifest;
    };
    for (const Case &c : {Case{"an archive that names its key", true}, Case{"an archive older than the key in its manifest", false}}) {
        SCOPED_TRACE(c.name);
        const QString copy = QDir(stick.path()).filePath(QStringLiteral("copia.zip"));
        // QFile::copy doesn't overwrite, so the copy of the previous turn has to go first.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(archive, copy));
        if (!c.keyInManifest)
            rewriteManifest(copy, [](QJsonObject &root) { root.remove(QStringLiteral("ownerKey")); });
        // Each case needs a name of its own: both folders are made on the same `disk`, and a
        // restore refuses a folder that exists.
        const QString folder = on(QString::fromLatin1(c.keyInManifest ? "DorvikaSellado" : "Antiguo"));

        const NewInstallationRestore::Result made = NewInstallationRestore::make(copy, folder, nullptr);
        ASSERT_TRUE(made.outcome.isDone()) << made.outcome.error.toStdString();
        // Without a kind the count covers both: 25 car receipts and 9 motorcycle receipts.
        EXPECT_EQ(made.manifest.receiptCount(), 34);
        EXPECT_EQ(dataSet::of(folder), archived);
        // With the manifest's key the new folder takes over the old identity; with that field
        // removed it gets another key, while the rows compared above are the same in both cases.
        const QString key = ownerKey::read(folder);
        if (c.keyInManifest)
            EXPECT_EQ(key, ownerKey::read(first.folder())) << "the installation's setting comes from the archive";
        else
            EXPECT_NE(key, ownerKey::read(first.folder())) << "a key of its own, taken by every file";
        // An Office over the restored folder, without install(): open() reads the key found there,
        // and the table files must then accept it.
        Office restored(folder);
        restored.open();
        EXPECT_TRUE(restored.opensWithItsKey());
        // Laid out as the installer lays a folder out, and nothing of the run left.
        for (const char *sub : {"ATER", "Planillas", "fondos", "Respaldos"})
            EXPECT_TRUE(QFileInfo(QDir(folder).filePath(QString::fromLatin1(sub))).isDir()) << sub;
        // In QFile::Permissions the mask 0x0077 covers the group's and the others' bits, so an
        // empty result means that neither has any access.
        EXPECT_EQ(QFile::permissions(folder) & 0x0077, QFile::Permissions());
        const QStringList top = namesIn(folder);
        EXPECT_TRUE(top.filter(QStringLiteral("Respaldo-anterior")).isEmpty()) << top.join(' ').toStdString();
        EXPECT_TRUE(top.filter(QStringLiteral(".recuperando")).isEmpty()) << top.join(' ').toStdString();
        // Searched in the parent, since this name would be left beside the new folder and not
        // inside it.
        EXPECT_TRUE(namesIn(disk.path()).filter(QStringLiteral(".nuevo")).isEmpty());
    }
}

TEST_F(Recovery, ANewWorkingFolderIsNotMadeFromABadArchiveNorOverAFolder)
{
    const QString existing = on(QStringLiteral("Existe"));
    ASSERT_TRUE(QDir().mkpath(existing));
    QFile note(QDir(existing).filePath(QStringLiteral("nota.txt")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();
    const QString damaged = QDir(stick.path()).filePath(QStringLiteral("dañado.zip"));
    ASSERT_TRUE(QFile::copy(archive, damaged));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Sixteen bytes in the middle are overwritten in place, so the file keeps its size and
        // only its content is wrong.
        f.seek(f.size() / 2);
        f.write("XXXXXXXXXXXXXXXX");
    }
    struct Case {
        const char *name;
        QString archive;
        QString folder;
        const char *error;
    };
    // The last two cases name the same folder, Nueva. If one of them left it behind, the check of
    // `disk` at the end of its turn would show it before the next case runs.
    const std::vector<Case> cases = {
        {"an existing folder", archive, existing, "ya existe: no se modifica"},
        {"a damaged archive", damaged, on(QStringLiteral("Nueva")), "dañado"},
        {"no archive", QDir(stick.path()).filePath(QStringLiteral("falta.zip")), on(QStringLiteral("Nueva")), "no existe"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const NewInstallationRestore::Result made = NewInstallationRestore::make(c.archive, c.folder, nullptr);
        ASSERT_EQ(made.outcome.kind, StepOutcome::Kind::Failed);
        EXPECT_TRUE(made.outcome.error.contains(QString::fromUtf8(c.error))) << made.outcome.error.toStdString();
        // `disk` held only Existe before the loop, so one comparison covers both the target folder
        // and any temporary one beside it.
        EXPECT_EQ(namesIn(disk.path()), QStringList{QStringLiteral("Existe")}) << "no folder made, nothing left";
        EXPECT_EQ(namesIn(existing), QStringList{QStringLiteral("nota.txt")});
    }
}

// Another installation of the same registry (a computer installed anew before
// the archive was found) takes the archive only when asked to: its files then
// open with this installation's key, which stays as it was.
TEST_F(Recovery, AnotherInstallationsArchiveOfThisRegistryIsTakenOnlyWhenAdopted)
{
    // Two car receipts and no motorcycle ones, against 25 and 9 in the archive, so the comparisons
    // below can tell an untouched folder from a restored one.
    Office second(on(QStringLiteral("Segunda")));
    second.install(2, 0);
    const QString secondKey = ownerKey::read(second.folder());
    ASSERT_NE(secondKey, ownerKey::read(first.folder()));
    const auto before = dataSet::of(second.folder());
    {
        // First without adopting: the check has to fail and leave the folder alone. The scope ends
        // this restore before another is made for the same folder.
        ArchiveRestore r(second.source(), secondKey);
        const StepOutcome checked = r.check(archive, nullptr);
        ASSERT_EQ(checked.kind, StepOutcome::Kind::Failed);
        EXPECT_TRUE(checked.error.contains(QStringLiteral("otra instalación"))) << checked.error.toStdString();
        // Other refusals are of kind Failed as well. This flag marks the one that adopting lifts;
        // for another registry's archive, further down, it stays false.
        EXPECT_TRUE(r.fromOtherInstallation());
    }
    EXPECT_EQ(dataSet::of(second.folder()), before);

    ArchiveRestore r(second.source(), secondKey);
    // Set before check(), since it is the check that refuses another installation's archive.
    r.setAdoptOtherInstallation(true);
    ASSERT_TRUE(r.check(archive, nullptr).isDone());
    ASSERT_TRUE(r.replace(nullptr).isDone());
    EXPECT_EQ(dataSet::of(second.folder()), archived);
    // The data set holds only the rows of `records`, so it can match the archive whatever the key
    // is; the key needs a check of its own.
    EXPECT_EQ(ownerKey::read(second.folder()), secondKey);
    EXPECT_TRUE(second.opensWithItsKey());
    EXPECT_EQ(ownerOf(QDir(first.folder()).filePath(QStringLiteral("General/DORVIKA.TPS"))), ownerKey::read(first.folder()))
        << "the archive's installation is left as it was";

    // Another registry is refused even so, and a mixture of two installations' files too.
    BackupSource otherRegistry = second.source();
    // Only the code differs from the second office's source: 99, where the archive says 1234.
    otherRegistry.registryCode = 99;
    ArchiveRestore refused(otherRegistry, secondKey);
    refused.setAdoptOtherInstallation(true);
    const StepOutcome checked = refused.check(archive, nullptr);
    ASSERT_EQ(checked.kind, StepOutcome::Kind::Failed);
    EXPECT_TRUE(checked.error.contains(QStringLiteral("no de este registro (99)"))) << checked.error.toStdString();
    EXPECT_FALSE(refused.fromOtherInstallation());

    // A manifest edited to this registry over another registry's data: the settings record tells.
    const QString edited = QDir(stick.path()).filePath(QStringLiteral("editado.zip"));
    ASSERT_TRUE(QFile::copy(archive, edited));
    // Now the manifest agrees with the 99 of `otherRegistry`, so the refusal has to come from the
    // data. The settings record inside still says 1234, and the message names both numbers.
    rewriteManifest(edited, [](QJsonObject &root) { root[QStringLiteral("registryCode")] = 99; });
    ArchiveRestore lied(otherRegistry, secondKey);
    lied.setAdoptOtherInstallation(true);
    const StepOutcome liedChecked = lied.check(edited, nullptr);
    ASSERT_EQ(liedChecked.kind, StepOutcome::Kind::Failed);
    EXPECT_EQ(liedChecked.error, QStringLiteral("El respaldo tiene los datos del registro 1234, no de este registro (99)"));
    EXPECT_EQ(dataSet::of(second.folder()), archived) << "nothing changed since the restore";

    // One file of a third installation among the archive's: not adopted whole, refused.
    {
        // Kept for the end because it spoils the first installation: one table file now carries a
        // different key from the rest. The comparisons that need that folder intact are already
        // done, and `archived` was read in SetUp().
        SqliteFile db;
        ASSERT_TRUE(db.open(QDir(first.folder()).filePath(QStringLiteral("General/Rubros.DVK")), SqliteFile::Mode::Create));
        ASSERT_TRUE(db.setMetaValue(QStringLiteral("owner"), QStringLiteral("sha256:00:tercera")));
    }
    // The path ending in "." is the stick itself, where the first archive has the same name;
    // `archive` is not used after this.
    const QString mixed = first.backUp(QDir(stick.path()).filePath(QStringLiteral(".")));
    ArchiveRestore mixture(second.source(), secondKey);
    mixture.setAdoptOtherInstallation(true);
    const StepOutcome mixedChecked = mixture.check(mixed, nullptr);
    ASSERT_EQ(mixedChecked.kind, StepOutcome::Kind::Failed);
    EXPECT_TRUE(mixedChecked.error.contains(QStringLiteral("sus archivos son de distintas instalaciones"))) << mixedChecked.error.toStdString();
    EXPECT_EQ(dataSet::of(second.folder()), archived);
}

// Checks which archives are found, their order, and what is said of files that are not backups.
// Dates are set by hand, in the manifests of the real archives and as file times on the others, so
// the order doesn't hang on how fast the test runs.
TEST_F(BackupFixture, RecuperarListsTheArchivesOfTheFolderOfRespaldosAndTheSafetyArchivesNewestFirst)
{
    // The clerk's archive on the stick, two daily backups, a safety archive,
    // and files that are not archives of this program.
    const QString chosen = outside.path();
    const QString daily = DailyBackup::folder(dir.path());
    ASSERT_TRUE(QDir().mkpath(daily));
    struct Made {
        QString folder;
        QString name;
        QString createdAt;
    };
    // Deliberately out of order by date: 10, 9, 11 and 12 March. The list has to come back as 12,
    // 11, 10, 9, across three folders.
    const std::vector<Made> made = {
        {chosen, QStringLiteral("Respaldo.zip"), QStringLiteral("2026-03-10T18:05:00")},
        {daily, QStringLiteral("Respaldo-20260309-120000.zip"), QStringLiteral("2026-03-09T12:00:00")},
        {daily, QStringLiteral("Respaldo-20260311-120000.zip"), QStringLiteral("2026-03-11T12:00:00")},
        {dir.path(), QStringLiteral("Respaldo-anterior-20260312-083000.zip"), QStringLiteral("2026-03-12T08:30:00")},
    };
    for (const Made &m : made) {
        const BackupResult r = BackupRun::make(source(), m.folder, m.name, nullptr);
        ASSERT_TRUE(r.outcome.isDone()) << r.outcome.error.toStdString();
        // The four archives are made moments apart, so their own dates would say little. Only the
        // manifest changes; the file's time stays that of today.
        rewriteManifest(r.archive, [&](QJsonObject &root) { root[QStringLiteral("createdAt")] = m.createdAt; });
    }
    // The two files without a manifest have no date of their own inside, so their file times are
    // set: fotos.zip to 1 January 2020 and otro.zip to the day before. That places them last, in
    // this order.
    const QDateTime old(QDate(2020, 1, 1), QTime(0, 0));
    {
        QFile garbage(QDir(chosen).filePath(QStringLiteral("fotos.zip")));
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, 'x'));
        // Bytes still in the buffer would be written on closing and renew the modification time,
        // so they go out before it is set.
        garbage.flush();
        garbage.setFileTime(old, QFileDevice::FileModificationTime);
        int error = 0;
        zip_t *za = zip_open(QFile::encodeName(QDir(chosen).filePath(QStringLiteral("otro.zip"))).constData(), ZIP_CREATE, &error);
        ASSERT_TRUE(za);
        // libzip reads this buffer only at zip_close, so it has to live until then.
        static const char text[] = "hola";
        zip_file_add(za, "nota.txt", zip_source_buffer(za, text, 4, 0), 0);
        ASSERT_EQ(zip_close(za), 0);
        QFile other(QDir(chosen).filePath(QStringLiteral("otro.zip")));
        // Setting the time needs an open file; ReadWrite leaves the content as it is, where
        // WriteOnly alone would truncate it.
        ASSERT_TRUE(other.open(QIODevice::ReadWrite));
        other.setFileTime(old.addDays(-1), QFileDevice::FileModificationTime);
    }

    // The working folder named as the chosen one too: each archive once.
    for (const QString &typed : {chosen, chosen + QStringLiteral("/.")}) {
        SCOPED_TRACE(typed.toStdString());
        // The second spelling ends in "/." but means the same folder, so comparing paths as plain
        // text would list its archives twice.
        const std::vector<ArchiveCatalog::Entry> listed = ArchiveCatalog::list(
            ArchiveCatalog::restoreFolders(typed, dir.path()) << daily);
        QStringList names;
        for (const ArchiveCatalog::Entry &e : listed)
            names << QFileInfo(e.file).fileName();
        EXPECT_EQ(names.join(QLatin1Char(' ')).toStdString(),
                  "Respaldo-anterior-20260312-083000.zip Respaldo-20260311-120000.zip Respaldo.zip "
                  "Respaldo-20260309-120000.zip fotos.zip otro.zip");
        // ASSERT, because the lines below index up to 5 and must not run on a shorter list.
        ASSERT_EQ(listed.size(), 6u);
        // The first four are the real archives, all made from the same source, so they share the
        // same code and counts whatever their date.
        for (size_t i = 0; i < 4; ++i) {
            ASSERT_TRUE(listed[i].manifest) << listed[i].problem.toStdString();
            EXPECT_EQ(listed[i].manifest->registryCode, registryCode);
            EXPECT_EQ(listed[i].manifest->receiptCount(QStringLiteral("AUTOS")), 30);
            EXPECT_EQ(listed[i].manifest->receiptCount(QStringLiteral("MOTOS")), 12);
        }
        // The createdAt written into the safety archive's manifest above, not the time at which
        // the file was made.
        EXPECT_EQ(listed[0].madeAt(), QDateTime(QDate(2026, 3, 12), QTime(8, 30)));
        EXPECT_FALSE(listed[4].manifest);
        // The two problems differ: 4096 times the letter x is no zip at all, while otro.zip is a
        // sound zip that has no manifest.
        EXPECT_EQ(listed[4].problem, QStringLiteral("no es un archivo zip completo"));
        EXPECT_FALSE(listed[5].manifest);
        EXPECT_EQ(listed[5].problem, QStringLiteral("no es un respaldo de este programa"));
    }
}
