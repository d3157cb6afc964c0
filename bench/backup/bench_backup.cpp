// Times a whole backup (consistent copies taken by the store, today SQLite's backup API, the
// zip, PRAGMA integrity_check of the copies meanwhile, reading the archive back
// with every checksum) of a working
// folder with a year of 1,000,000 car receipts, next to what the same takes
// with the tools: sqlite3's ".backup" of every file, then zip of the copies.
// Also the restore's check beside unzip -t of the same archive, and the peak
// memory of a backup.
//
//   bench_backup [folder] [receipts] [server]     default /tmp/dvk-bench-backup 1000000
//
// With a server ("postgresql://USER@HOST:PORT/DB", an empty database) the same
// tables are also put onto it as a restore puts them, and backed up from there.
//
// The generated receipt file is kept in the folder, so later runs skip generation.
#include "ArchiveRestore.h"
#include "BackupRun.h"
#include "NumberLocale.h"
#include "ReceiptFile.h"
#include "StoreSnapshot.h"
#include "Table.h"
#include "Tables.h"
#include "Timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

using namespace dvk;
using namespace bench;

namespace {

constexpr int reps = 3;

QString prepareFolder(const QString &base, std::int64_t count)
{
    const QString root = QDir(base).filePath(QStringLiteral("wf-%1").arg(count));
    for (const char *sub : {"General", "AUTOS/SELLADOS", "MOTOS/SELLADOS"})
        require(QDir().mkpath(QDir(root).filePath(QString::fromLatin1(sub))), "cannot create the working folder");
    const QString generated = receiptFileName(base, count);
    ensureReceiptFile(generated, count, qPrintable(QStringLiteral("generation of %1 receipts").arg(count)));
    const QString receipts = QDir(root).filePath(QStringLiteral("AUTOS/SELLADOS/REC2025.DVK"));
    if (QFileInfo(receipts).size() != QFileInfo(generated).size()) {
        removeFile(receipts);
        require(QFile::copy(generated, receipts), "cannot copy the receipt file");
    }
    const QString categories = QDir(root).filePath(QStringLiteral("General/Rubros.DVK"));
    if (!QFileInfo::exists(categories))
        generateCategories(categories, 200);
    for (const auto &[id, name] : {std::pair{TableId::Periodos, "General/Peri2025.DVK"},
                                   std::pair{TableId::BaseCuit, "General/BaseCuit.DVK"},
                                   std::pair{TableId::Dorvika, "General/DORVIKA.TPS"},
                                   std::pair{TableId::RecibosM, "MOTOS/SELLADOS/REC2025.DVK"}}) {
        Table t(tableDef(id));
        require(t.open(QDir(root).filePath(QString::fromLatin1(name)), ownerKey).opened(), "cannot create a table");
    }
    return root;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Qt has just set the C library's locale from the desktop's: numbers keep their point.
    dvk::keepNumbersInC();
    setProgramName("bench_backup");
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/dvk-bench-backup");
    const std::int64_t count = argc > 2 ? std::atoll(argv[2]) : 1000000;
    require(QDir().mkpath(base), "cannot create the folder");
    printMachine();

    const QString root = prepareFolder(base, count);
    const QString destination = QDir(base).filePath(QStringLiteral("destino"));
    const QString tools = QDir(base).filePath(QStringLiteral("herramientas"));
    require(QDir().mkpath(destination) && QDir().mkpath(tools), "cannot create the destination");
    qint64 bytes = 0;
    for (const QString &f : storeSnapshotAt(root)->tables()) {
        bytes += QFileInfo(QDir(root).filePath(f)).size();
        warmFileCache(QDir(root).filePath(f));
    }
    std::printf("working folder: %s, %lld receipts, %.1f MB in %lld files\n", qPrintable(root),
                static_cast<long long>(count), double(bytes) / 1e6, static_cast<long long>(storeSnapshotAt(root)->tables().size()));

    const BackupSource source{root, QStringLiteral("bench"), 5012, QStringLiteral("Registro de prueba"), ownerKey};
    std::vector<double> ours, verifyOnly, withTools, withToolsFast, unzipTest;
    double peak = 0;
    double archiveMb = 0, toolsMb = 0;
    for (int r = 0; r < reps; ++r) {
        resetPeakResident();
        const double before = peakResidentMb();
        BackupResult result;
        ours.push_back(timeMs([&] { result = BackupRun::make(source, destination, QStringLiteral("Respaldo.zip"), nullptr); }));
        require(result.outcome.isDone(), "the backup failed: " + result.outcome.error.toStdString());
        peak = std::max(peak, peakResidentMb() - before);
        archiveMb = double(QFileInfo(result.archive).size()) / 1e6;

        verifyOnly.push_back(timeMs([&] {
            ArchiveRestore restore(source, ownerKey);
            require(restore.check(result.archive, nullptr).isDone(), "the check failed");
        }));

        // The anchor of the restore's check: unzip reading the archive once, inflating and checking every CRC.
        unzipTest.push_back(timeCommand("unzip -tqq " + shellQuoted(result.archive)));

        for (int level : {6, 1}) {
            const std::string zipFile = shellQuoted(QDir(tools).filePath(QStringLiteral("Respaldo.zip")));
            std::string command = "cd " + shellQuoted(tools) + " && rm -rf copia " + zipFile + " && mkdir -p copia/General copia/AUTOS/SELLADOS copia/MOTOS/SELLADOS";
            for (const QString &f : storeSnapshotAt(root)->tables()) {
                const QString copy = QDir(tools).filePath(QStringLiteral("copia/") + f);
                command += " && sqlite3 " + shellQuoted(QDir(root).filePath(f)) + " \".backup " +
                           shellQuoted(copy) + "\"";
            }
            command += " && cd copia && zip -q -" + std::to_string(level) + " -r " + zipFile + " .";
            (level == 6 ? withTools : withToolsFast).push_back(timeCommand(command));
            if (level == 6)
                toolsMb = double(QFileInfo(QDir(tools).filePath(QStringLiteral("Respaldo.zip"))).size()) / 1e6;
        }
    }
    printStats("backup, verified (ours, deflate level 1)", ours);
    printStats("  restore check of that archive (unpack, checksums, quick_check, layout, types, keys)", verifyOnly);
    printStats("  unzip -t of that archive", unzipTest);
    printStats("sqlite3 .backup + zip (default level 6), no verification", withTools);
    printStats("sqlite3 .backup + zip -1, no verification", withToolsFast);
    std::printf("archive: ours %.1f MB, zip -6 %.1f MB\n", archiveMb, toolsMb);
    std::printf("ratio ours / tools: %.2f (zip -6), %.2f (zip -1)\n", stats(ours).median / stats(withTools).median,
                stats(ours).median / stats(withToolsFast).median);
    std::printf("ratio restore check / unzip -t: %.2f\n", stats(verifyOnly).median / stats(unzipTest).median);
    std::printf("peak resident memory added by a backup: %.1f MB\n", peak);

    if (argc > 3) {
        // The same tables on a server: put in as a restore replaces them, then backed up from there.
        const QString server = QString::fromLocal8Bit(argv[3]);
        BackupSource onServer = source;
        onServer.workingFolder = QDir(base).filePath(QStringLiteral("servidor"));
        onServer.server = server;
        require(QDir().mkpath(onServer.workingFolder), "cannot create the server's working folder");
        QTemporaryDir copies(QDir(base).filePath(QStringLiteral("copias-XXXXXX")));
        std::vector<StoreSnapshot::Taken> taken;
        require(storeSnapshotAt(root)->take(copies.path(), taken, [](double) { return true; }).isDone(), "cannot copy the tables");
        QStringList tables;
        for (const StoreSnapshot::Taken &t : taken)
            tables << t.table;
        const std::unique_ptr<StoreSnapshot> store = storeSnapshotAt(onServer.workingFolder, server);
        std::vector<double> replaced, serverBackup;
        for (int r = 0; r < reps; ++r) {
            replaced.push_back(timeMs([&] {
                const StepOutcome put = store->replaceAll(copies.path(), tables, [](double) { return true; });
                require(put.isDone(), "the replace failed: " + put.error.toStdString());
            }));
            BackupResult result;
            serverBackup.push_back(timeMs([&] {
                result = BackupRun::make(onServer, destination, QStringLiteral("RespaldoServidor.zip"), nullptr);
            }));
            require(result.outcome.isDone(), "the server's backup failed: " + result.outcome.error.toStdString());
            require(result.manifest.receiptCount() == count, "the server's backup lacks receipts");
        }
        printStats("server: every table replaced in one transaction (restore)", replaced);
        printStats("server: backup, verified (one REPEATABLE READ transaction, SELECT into table files)", serverBackup);
    }
    return 0;
}
