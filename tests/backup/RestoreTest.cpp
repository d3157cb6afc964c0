#include "ArchiveReader.h"
#include "ArchiveRestore.h"
#include "ProgressPhase.h"
#include "BackupFixture.h"
#include "ManifestEdit.h"
#include "DailyBackup.h"
#include "Journal.h"
#include "JournalCheck.h"
#include "JournalText.h"
#include "sqlite/SqliteFile.h"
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
    rewriteManifest(archive, [&](QJsonObject &root) {
        std::optional<BackupManifest> m = BackupManifest::fromJson(QJsonDocument(root).toJson());
        ASSERT_TRUE(m);
        edit(*m);
        root = QJsonDocument::fromJson(m->toJson()).object();
    });
}


QByteArray entryBytes(const QString &archive, const QString &entry)
{
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    EXPECT_TRUE(za);
    zip_stat_t st;
    EXPECT_EQ(zip_stat(za, entry.toUtf8().constData(), 0, &st), 0);
    QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
    zip_file_t *f = zip_fopen(za, entry.toUtf8().constData(), 0);
    EXPECT_EQ(zip_fread(f, bytes.data(), st.size), zip_int64_t(st.size));
    zip_fclose(f);
    zip_discard(za);
    return bytes;
}

// Puts `bytes` in place of an entry, or drops it when null, with the manifest recomputed over it, as a forger would.
void forgeEntry(const QString &archive, const QString &entry, const QByteArray &bytes,
                const std::map<QString, std::int64_t> &records = {})
{
    editManifest(archive, [&](BackupManifest &m) {
        for (auto it = m.files.begin(); it != m.files.end(); ++it)
            if (it->path == entry) {
                if (bytes.isNull()) {
                    m.files.erase(it);
                    return;
                }
                it->size = bytes.size();
                it->sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
                it->records = records;
                return;
            }
        ADD_FAILURE() << "no entry " << entry.toStdString();
    });
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), 0, &error);
    ASSERT_TRUE(za);
    const zip_int64_t index = zip_name_locate(za, entry.toUtf8().constData(), 0);
    ASSERT_GE(index, 0);
    if (bytes.isNull()) {
        ASSERT_EQ(zip_delete(za, zip_uint64_t(index)), 0);
    } else {
        zip_source_t *source = zip_source_buffer(za, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        ASSERT_EQ(zip_file_replace(za, zip_uint64_t(index), source, 0), 0);
    }
    ASSERT_EQ(zip_close(za), 0);
}

void run(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
}

// Changes a table file of the archive through `doctor` and puts the file back with a manifest that agrees with it.
void doctorEntry(const QString &archive, const QString &entry, const std::function<void(sqlite3 *)> &doctor)
{
    QTemporaryDir work;
    const QString file = QDir(work.path()).filePath(QStringLiteral("doctored.db"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(entryBytes(archive, entry));
    }
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    doctor(db);
    sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::map<QString, std::int64_t> records;
    {
        SqliteFile counted;
        ASSERT_TRUE(counted.open(file, SqliteFile::Mode::Check));
        ASSERT_TRUE(counted.countRecords(records));
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    forgeEntry(archive, entry, f.readAll(), records);
}

void doctorEntry(const QString &archive, const QString &entry, const char *sql)
{
    doctorEntry(archive, entry, [sql](sqlite3 *db) { run(db, sql); });
}

// The last journal entry of a file, as stored.
JournalEntry lastJournalEntry(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT numero, fecha, estacion, usuario, procedimiento, tabla, clave, accion, cambios, "
                                 "anterior, hash FROM dvk_diario ORDER BY numero DESC LIMIT 1",
                                 -1, &st, nullptr),
              SQLITE_OK);
    JournalEntry e;
    if (sqlite3_step(st) == SQLITE_ROW) {
        const auto text = [st](int c) { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))); };
        e = {sqlite3_column_int64(st, 0), text(1), text(2), text(3), text(4), text(5), text(6), text(7), text(8), text(9), text(10)};
    }
    sqlite3_finalize(st);
    return e;
}

void writeJournalEntry(sqlite3 *db, const JournalEntry &e)
{
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "INSERT OR REPLACE INTO dvk_diario (numero, fecha, estacion, usuario, procedimiento, tabla, "
                                 "clave, accion, cambios, anterior, hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                 -1, &st, nullptr),
              SQLITE_OK);
    sqlite3_bind_int64(st, 1, e.number);
    int n = 2;
    std::vector<QByteArray> texts;
    for (const QString *t : {&e.when, &e.station, &e.user, &e.procedure, &e.table, &e.recordKey, &e.action, &e.changes,
                             &e.previousHash, &e.hash})
        texts.push_back(t->toUtf8());
    for (const QByteArray &t : texts)
        sqlite3_bind_text(st, n++, t.constData(), int(t.size()), SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
}

// A forger's entry after the last, its hash computed as the program does: the chain still holds.
void appendForgedEntry(sqlite3 *db)
{
    const JournalEntry last = lastJournalEntry(db);
    JournalEntry e = journal::entryAfter({last.number, last.hash}, last.table, last.recordKey, journal::deleted, {});
    e.hash = journal::hashOf(e);
    writeJournalEntry(db, e);
}

// The last entry's content changed and its hash made right: the chain still holds.
void rewriteLastEntry(sqlite3 *db)
{
    JournalEntry e = lastJournalEntry(db);
    e.station = QStringLiteral("otra");
    e.hash = journal::hashOf(e);
    writeJournalEntry(db, e);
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

// A table file doctored and its manifest recomputed over it: what the table layer would refuse, or what would end
// the program once the file is in use, refuses the archive, naming the file and the fault.
TEST_F(RestoreFixture, DoctoredTableFileIsRefusedWithNothingChanged)
{
    struct Case {
        const char *name;
        const char *file;
        const char *sql;
        const char *error;
    };
    const char *receipts = "AUTOS/SELLADOS/REC2026.DVK";
    const std::vector<Case> cases = {
        {"a trigger", receipts, "CREATE TRIGGER t AFTER INSERT ON records BEGIN DELETE FROM records; END",
         "objeto ajeno a la tabla (trigger \"t\")"},
        {"a trigger in the settings", "General/DORVIKA.TPS", "CREATE TRIGGER t AFTER UPDATE ON records BEGIN SELECT 1; END",
         "objeto ajeno a la tabla (trigger \"t\")"},
        {"a view", receipts, "CREATE VIEW v AS SELECT * FROM records", "objeto ajeno a la tabla (view \"v\")"},
        {"a unique key dropped", receipts, "DROP INDEX x_Recibo", "falta la clave REC:x_Recibo"},
        {"two receipts with one number, the key no longer unique", receipts,
         "DROP INDEX x_Recibo; UPDATE records SET NRORECIBO = 1 WHERE NRORECIBO = 2;"
         "CREATE INDEX x_Recibo ON records (NRORECIBO)",
         "falta la clave REC:x_Recibo"},
        {"two receipts with one number under a key that says it is unique", receipts,
         "DROP INDEX x_Recibo; UPDATE records SET NRORECIBO = 1 WHERE NRORECIBO = 2;"
         "CREATE INDEX x_Recibo ON records (\"NRORECIBO\"); PRAGMA writable_schema = ON;"
         "UPDATE sqlite_master SET sql = 'CREATE UNIQUE INDEX \"x_Recibo\" ON records (\"NRORECIBO\")' WHERE name = 'x_Recibo'",
         "en la clave única"},
        {"a key index lacking a receipt", receipts,
         "DROP INDEX x_cuit; CREATE INDEX x_cuit ON records (\"CUIT_1\") WHERE rowid > 1; PRAGMA writable_schema = ON;"
         "UPDATE sqlite_master SET sql = 'CREATE INDEX \"x_cuit\" ON records (\"CUIT_1\")' WHERE name = 'x_cuit'",
         "la clave REC:x_cuit no tiene una entrada por cada registro"},
        {"a receipt number that is a text", receipts, "UPDATE records SET NRORECIBO = 'doce' WHERE NRORECIBO = 12",
         "el campo REC:NRORECIBO de un registro no tiene el tipo declarado"},
        {"an amount that is a text", "MOTOS/SELLADOS/REC2026.DVK", "UPDATE records SET TOTAL = 'mucho' WHERE NRORECIBO = 3",
         "el campo REM:TOTAL de un registro no tiene el tipo declarado"},
        // The records are checked in ranges side by side: the first and the last of them too.
        {"a plate that is a blob in the first receipt", receipts,
         "UPDATE records SET DOMINIO = X'41' WHERE rowid = (SELECT min(rowid) FROM records)",
         "el campo REC:DOMINIO de un registro no tiene el tipo declarado"},
        {"a fee that is a text in the last receipt", receipts,
         "UPDATE records SET SELLADO = 'x' WHERE rowid = (SELECT max(rowid) FROM records)",
         "el campo REC:SELLADO de un registro no tiene el tipo declarado"},
        {"a category table in the receipts' place", receipts,
         "DROP TABLE records; CREATE TABLE records (\"ID\" INTEGER NOT NULL DEFAULT 0)", "no contiene la tabla Recibos"},
    };
    const auto before = digests();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString copy = QDir(outside.path()).filePath(QStringLiteral("copia/Respaldo.zip"));
        QDir().mkpath(QFileInfo(copy).path());
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(archive, copy));
        doctorEntry(copy, QString::fromLatin1(c.file), c.sql);
        {
            ArchiveRestore r = restorer();
            const StepOutcome checked = r.check(copy, nullptr);
            EXPECT_EQ(checked.kind, StepOutcome::Kind::Failed);
            EXPECT_TRUE(checked.error.contains(QString::fromLatin1(c.file))) << checked.error.toStdString();
            EXPECT_TRUE(checked.error.contains(QString::fromUtf8(c.error))) << checked.error.toStdString();
        }
        EXPECT_EQ(digests(), before);
    }
}

// The journal a table file carries changed in the archive, the file's digest and counts recomputed over it: the
// archive is refused naming the file, also where the chain itself still holds and only the manifest's head tells.
TEST_F(RestoreFixture, JournalEditedCutOrExtendedInTheArchiveIsRefusedNamingTheFile)
{
    const auto sql = [](const char *text) { return [text](sqlite3 *db) { run(db, text); }; };
    const QString receipts = QStringLiteral("el historial de AUTOS/SELLADOS/REC2026.DVK ");
    struct Case {
        const char *name;
        const char *file;
        std::function<void(sqlite3 *)> doctor;
        QString error;
    };
    const std::vector<Case> cases = {
        {"an entry edited", "AUTOS/SELLADOS/REC2026.DVK", sql("UPDATE dvk_diario SET estacion = 'otra' WHERE numero = 3"),
         receipts + "fue alterado: la entrada 3 fue modificada"},
        {"an entry removed", "General/Rubros.DVK", sql("DELETE FROM dvk_diario WHERE numero = 2"),
         "el historial de General/Rubros.DVK fue alterado: falta la entrada 2: fue quitada"},
        {"the last entry removed", "AUTOS/SELLADOS/REC2026.DVK",
         sql("DELETE FROM dvk_diario WHERE numero = (SELECT max(numero) FROM dvk_diario)"),
         receipts + "fue recortado: tiene 29 entradas y el manifiesto registra 30"},
        {"every entry removed", "MOTOS/SELLADOS/REC2026.DVK", sql("DELETE FROM dvk_diario"),
         "el historial de MOTOS/SELLADOS/REC2026.DVK fue recortado: tiene 0 entradas y el manifiesto registra 12"},
        {"the journal dropped", "AUTOS/SELLADOS/REC2026.DVK", sql("DROP TABLE dvk_diario"),
         "falta el historial de AUTOS/SELLADOS/REC2026.DVK"},
        {"an entry appended with its hash made right", "AUTOS/SELLADOS/REC2026.DVK", appendForgedEntry,
         receipts + "tiene entradas agregadas: tiene 31 y el manifiesto registra 30"},
        {"the last entry rewritten with its hash made right", "General/BaseCuit.DVK", rewriteLastEntry,
         "el historial de General/BaseCuit.DVK no es el del manifiesto: su última entrada no coincide"},
    };
    const auto before = digests();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString copy = QDir(outside.path()).filePath(QStringLiteral("copia/Respaldo.zip"));
        QDir().mkpath(QFileInfo(copy).path());
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(archive, copy));
        doctorEntry(copy, QString::fromLatin1(c.file), c.doctor);
        {
            ArchiveRestore r = restorer();
            const StepOutcome checked = r.check(copy, nullptr);
            EXPECT_EQ(checked.kind, StepOutcome::Kind::Failed);
            EXPECT_EQ(checked.error, QStringLiteral("El respaldo Respaldo.zip está dañado: ") + c.error);
        }
        EXPECT_EQ(digests(), before);
    }
}

// An archive made before the manifest carried journal heads is taken as before.
TEST_F(RestoreFixture, ArchiveWithoutJournalHeadsIsRestored)
{
    editManifest(archive, [](BackupManifest &m) {
        for (BackupManifest::File &f : m.files) {
            ASSERT_TRUE(f.journalEntries.has_value()) << f.path.toStdString();
            f.journalEntries.reset();
            f.journalHash.clear();
        }
    });
    ArchiveRestore r = restorer();
    const StepOutcome checked = r.check(archive, nullptr);
    ASSERT_TRUE(checked.isDone()) << checked.error.toStdString();
    ASSERT_TRUE(r.replace(nullptr).isDone());
    EXPECT_EQ(contents(), backedUp);
}

// The archive is the whole data set: a table file of today it has no copy of is set aside with the others (it
// stays in the safety archive), never left to mix with the archive's files.
TEST_F(RestoreFixture, FileTheArchiveLacksIsSetAsideAndNamed)
{
    const QString motorcycles = QStringLiteral("MOTOS/SELLADOS/REC2026.DVK");
    forgeEntry(archive, motorcycles, QByteArray());
    ArchiveRestore r = restorer();
    ASSERT_TRUE(r.check(archive, nullptr).isDone());
    const StepOutcome replaced = r.replace(nullptr);
    ASSERT_TRUE(replaced.isDone()) << replaced.error.toStdString();
    EXPECT_EQ(r.notInArchive(), QStringList{motorcycles});
    auto expected = backedUp;
    expected.erase(motorcycles);
    EXPECT_EQ(contents(), expected);
    EXPECT_FALSE(QFileInfo::exists(path(motorcycles)));

    // The safety archive still has it, with the receipts of the motorcycles as they were.
    QTemporaryDir unpacked;
    BackupManifest kept;
    ProgressPhase phase(nullptr);
    phase.begin(1);
    ASSERT_TRUE(ArchiveReader::verify(r.safetyArchive(), unpacked.path(), kept, phase).isDone());
    EXPECT_EQ(dataSet::of(unpacked.path())[motorcycles], backedUp[motorcycles]);
}

// Sizes are checked before anything is unpacked: a zip bomb never reaches the disk, and what the zip says of its
// entries must be what the manifest says.
TEST_F(RestoreFixture, ArchiveDeclaringMoreThanItsManifestOrNotADatabaseIsRefusedBeforeWriting)
{
    const QString receipts = QStringLiteral("AUTOS/SELLADOS/REC2026.DVK");
    struct Case {
        const char *name;
        std::function<void(const QString &)> spoil;
        const char *error;
    };
    const std::vector<Case> cases = {
        {"zeros with a recomputed manifest", [&](const QString &f) { forgeEntry(f, receipts, QByteArray(4 << 20, '\0')); },
         "AUTOS/SELLADOS/REC2026.DVK no es una base de datos"},
        {"a manifest that says more than the zip holds",
         [&](const QString &f) {
             editManifest(f, [&](BackupManifest &m) {
                 for (BackupManifest::File &file : m.files)
                     if (file.path == receipts)
                         file.size = std::int64_t(1) << 50;
             });
         },
         "el zip declara"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString copy = QDir(outside.path()).filePath(QStringLiteral("copia/Respaldo.zip"));
        QDir().mkpath(QFileInfo(copy).path());
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(archive, copy));
        c.spoil(copy);
        QTemporaryDir into;
        BackupManifest m;
        ProgressPhase phase(nullptr);
        phase.begin(1);
        const StepOutcome verified = ArchiveReader::verify(copy, into.path(), m, phase);
        ASSERT_EQ(verified.kind, StepOutcome::Kind::Failed);
        EXPECT_TRUE(verified.error.contains(QString::fromUtf8(c.error))) << verified.error.toStdString();
        EXPECT_EQ(QFileInfo(QDir(into.path()).filePath(receipts)).size(), 0) << "nothing of the entry written";
    }
}

// A zip bomb: a few kilobytes that unpack to 64 MiB, its manifest recomputed over them, read into a 16 MiB disk.
// Refused with the room it needs before a byte is written, and no English in any message.
TEST_F(RestoreFixture, ZipBombIsRefusedBeforeAByteIsWritten)
{
    const QString namespaces = mountNamespace();
    if (namespaces.isEmpty())
        GTEST_SKIP() << "no mount namespace on this machine";
    forgeEntry(archive, QStringLiteral("AUTOS/SELLADOS/REC2026.DVK"), QByteArray(64 << 20, '\0'));
    ASSERT_LT(QFileInfo(archive).size(), 1 << 20);
    QTemporaryDir disk;
    int exitCode = 0;
    const QString out = childOnMount(namespaces, QStringLiteral("size=16m"), disk.path(), {QStringLiteral("verify"), archive, disk.path()}, exitCode);
    EXPECT_EQ(exitCode, 1) << out.toStdString();
    // The message, and no listing after it: nothing was unpacked.
    EXPECT_TRUE(out.startsWith(QStringLiteral("No hay espacio suficiente en el disco de %1 para abrir el respaldo Respaldo.zip: "
                                              "hacen falta 87 MB y quedan 16 MB libres").arg(disk.path())))
        << out.toStdString();
    EXPECT_EQ(out.count(QLatin1Char('\n')), 0) << out.toStdString();
}

// The check unpacks and checks the files side by side: cancelled while unpacking or while the checks run, it ends
// cancelled, waits for its checks and leaves the working files as they were.
TEST_F(RestoreFixture, CancelledCheckEndsCancelledWithNothingChanged)
{
    const auto before = digests();
    for (std::int64_t at : {1, 400, 800, 950, 1000}) {
        SCOPED_TRACE(at);
        CancelAt cancel(at);
        {
            ArchiveRestore r = restorer();
            EXPECT_TRUE(r.check(archive, &cancel).isCancelled());
        }
        EXPECT_EQ(digests(), before);
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral(".recuperando-*")}, QDir::AllEntries | QDir::Hidden), QStringList{});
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
        if (failAt == 1) {   // the first file of the archive, set aside
            EXPECT_TRUE(replaced.error.startsWith(QStringLiteral("No se pudo reemplazar General/BaseCuit.DVK ("))) << replaced.error.toStdString();
        }
        if (failAt == 4) {   // the settings put in, after the directory
            EXPECT_TRUE(replaced.error.startsWith(QStringLiteral("No se pudo reemplazar General/DORVIKA.TPS ("))) << replaced.error.toStdString();
        }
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

TEST_F(BackupFixture, DailyBackupKeepsTheNewestTen)
{
    const QString folder = DailyBackup::folder(dir.path());
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList older;
    for (int day = 1; day <= 12; ++day) {
        older << QStringLiteral("Respaldo-202601%1-120000.zip").arg(day, 2, 10, QLatin1Char('0'));
        QFile f(QDir(folder).filePath(older.last()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(DailyBackup::due(dir.path()));
    const BackupResult r = DailyBackup::make(source(), nullptr);
    ASSERT_TRUE(r.outcome.isDone()) << r.outcome.error.toStdString();
    EXPECT_FALSE(DailyBackup::due(dir.path()));
    const QStringList left = QDir(folder).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(left.size(), DailyBackup::kept);
    EXPECT_EQ(left.first(), older[3]);   // the three oldest went
    EXPECT_EQ(left.last(), QFileInfo(r.archive).fileName());
}

// A restore is journaled in the restored folder, after the archive's own
// entries: which archive, when it was made, by which registry and version.
// An entry the receipts' journal held only after the backup is gone with it.
TEST_F(RestoreFixture, ARestoreIsJournaledWithItsArchiveAndItsMaker)
{
    ArchiveRestore r = restorer();
    ASSERT_TRUE(r.check(archive, nullptr).isDone());
    const StepOutcome replaced = r.replace(nullptr);
    ASSERT_TRUE(replaced.isDone()) << replaced.error.toStdString();
    EXPECT_EQ(r.unjournaled(), "");

    Table settings(tableDef(TableId::Dorvika));
    ASSERT_TRUE(settings.open(path(QStringLiteral("General/DORVIKA.TPS")), state.ownerKey()).opened());
    std::vector<JournalEntry> newest;
    ASSERT_TRUE(settings.readJournal({}, [&newest](const JournalEntry &e) {
        newest.push_back(e);
        return false;
    }).isDone());
    ASSERT_EQ(newest.size(), 1u);
    const JournalEntry &e = newest[0];
    EXPECT_EQ(e.action, journal::restored);
    EXPECT_EQ(e.recordKey, "RESPALDO=Respaldo.zip");
    EXPECT_EQ(e.procedure, "Recuperar Backup");
    EXPECT_EQ(journal::changeLines(e),
              QStringList({"Respaldo: " + QDir::toNativeSeparators(QFileInfo(archive).absoluteFilePath()),
                           "Hecho el: " + r.manifest().createdAt.toLocalTime().toString("dd/MM/yyyy HH:mm:ss"),
                           QString::fromUtf8("Instalación: Registro %1 Registro de prueba, versión %2")
                               .arg(registryCode)
                               .arg(r.manifest().version)}))
        << journal::changeLines(e).join("\n").toStdString();
    EXPECT_TRUE(checkJournal(settings).whole());
}
