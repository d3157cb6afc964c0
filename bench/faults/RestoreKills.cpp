/*
 * Generates two data sets that differ in rows and in their list of files, backs both up, and has a
 * child process restore one archive over a folder holding the other set. The child dies at a
 * chosen step or at a random moment, or runs through. The calling process then settles the folder,
 * reads a copy of it and compares that with both sets, counting the outcome in RestoreFigures.
 * `current` remembers which set the folder holds, so the next run restores the other one. The
 * calibrating run must come before the random kills, whose ranges come from its times.
 */
#include "RestoreKills.h"

#include "BackupRun.h"
#include "DataSet.h"
#include "InterruptedRestore.h"
#include "OwnerKey.h"
#include "RankIndex.h"
#include "Table.h"
#include "Tables.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

namespace dvk::faults {

namespace {

const char *const folders[] = {"General", "AUTOS/SELLADOS", "MOTOS/SELLADOS"};

struct Seeded {
    TableId table;
    const char *file;
};

// Receipts of both competences, categories, a directory, periods and the settings, `extra` apart between the sets.
bool fill(const QString &folder, const QString &key, int receipts, int extra, QString &error)
{
    for (const char *sub : folders)
        QDir(folder).mkpath(QString::fromLatin1(sub));
    const Seeded files[] = {{TableId::Recibos, "AUTOS/SELLADOS/REC2026.DVK"}, {TableId::RecibosM, "MOTOS/SELLADOS/REC2026.DVK"},
                            {TableId::Rubros, "General/Rubros.DVK"},          {TableId::BaseCuit, "General/BaseCuit.DVK"},
                            {TableId::Periodos, "General/Peri2026.DVK"},      {TableId::Dorvika, "General/DORVIKA.TPS"}};
    for (const Seeded &s : files) {
        Table t(tableDef(s.table));
        const OpenOutcome opened = t.open(QDir(folder).filePath(QString::fromLatin1(s.file)), key);
        if (!opened.opened()) {
            error = opened.fatal->errorText;
            return false;
        }
        // With 20000 receipts and no extra, Recibos gets 20000 records, RecibosM 5000 and the
        // other tables 10. An extra of 50 makes that 20050, 5050 and 60, so the two sets differ in
        // every table filled here.
        const int count = s.table == TableId::Recibos ? receipts : s.table == TableId::RecibosM ? receipts / 4 : 10;
        Table::Transaction tx(t);
        for (int i = 0; i < count + extra; ++i) {
            t.clearBuffer();
            if (s.table == TableId::Recibos || s.table == TableId::RecibosM) {
                // Plates repeat after 1000 records: 7 gives AB007CD, and both 234 and 1234 give
                // AB234CD.
                t.buffer().setText("DOMINIO", QStringLiteral("AB%1CD").arg(i % 1000, 3, 10, QLatin1Char('0')));
                t.buffer().setDecimal("TOTAL", Decimal::fromCents(150000 + i));
                t.addAutoNumbered();
            } else if (s.table == TableId::Rubros) {
                t.buffer().setInteger("ID", i + 1);
                t.add();
            } else if (s.table == TableId::BaseCuit) {
                // The LL suffix makes the sum 64-bit, since eleven digits do not fit a 32-bit int.
                t.buffer().setText("CUIT", QString::number(20000000000LL + i));
                t.add();
            } else if (s.table == TableId::Periodos) {
                t.buffer().setReal("ANIO", 2026);
                t.buffer().setInteger("SEMANA", i + 1);
                t.add();
            } else {
                t.buffer().setText("DORVIKA", i % 2 ? QStringLiteral("&") : QStringLiteral("*"));
                t.add();
            }
        }
        tx.commit();
    }
    // Gives the second set a file name the first lacks, so a folder left with the wrong files
    // shows in the list of names and not just in the rows.
    if (extra > 0) {
        // A year the other set has no file of.
        Table t(tableDef(TableId::Periodos));
        t.open(QDir(folder).filePath(QStringLiteral("General/Peri2027.DVK")), key);
    }
    RankIndex::releaseIdleFiles();
    return true;
}

using Set = std::map<QString, QStringList>;

// The folder's data set after a copy, so reading it leaves the folder as it is.
Set read(const QString &folder)
{
    QTemporaryDir copy;
    dataSet::copy(folder, copy.path());
    return dataSet::of(copy.path());
}

// Clears what a run leaves beside the data, so that the next one starts without it. It must run
// after the settlement, which may still need these files.
void tidy(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &f : dir.entryList({QStringLiteral("Respaldo-anterior-*.zip")}, QDir::Files))
        QFile::remove(dir.filePath(f));
    // The leading dot makes these folders hidden on Unix, and entryList leaves hidden entries out
    // unless QDir::Hidden is given.
    for (const QString &d : dir.entryList({QStringLiteral(".recuperando-*")}, QDir::Dirs | QDir::Hidden))
        QDir(dir.filePath(d)).removeRecursively();
}

} // namespace

RestoreFigures killWhileRestoring(const QString &child, const QString &folder, int receipts, int runs, std::uint32_t seed)
{
    RestoreFigures f;
    const QString key = ownerKey::derive(QStringLiteral("bench"));
    QTemporaryDir archives;
    Set sets[2];
    QString archive[2];
    for (int i = 0; i < 2; ++i) {
        const QString made = QDir(archives.path()).filePath(QStringLiteral("set%1").arg(i));
        // The index doubles as the difference: set 0 gets no extra records, set 1 gets 50 more per
        // table.
        if (!fill(made, key, receipts, i * 50, f.error))
            return f;
        sets[i] = read(made);
        const QString into = QDir(archives.path()).filePath(QStringLiteral("archive%1").arg(i));
        QDir().mkpath(into);
        const BackupResult r = BackupRun::make({made, QStringLiteral("bench"), 7, QStringLiteral("Registro"), QString()}, into,
                                               QStringLiteral("Respaldo.zip"), nullptr);
        if (!r.outcome.isDone()) {
            f.error = r.outcome.error;
            return f;
        }
        archive[i] = r.archive;
    }
    if (!dataSet::copy(QDir(archives.path()).filePath(QStringLiteral("set0")), folder)) {
        f.error = QStringLiteral("no se pudo copiar el primer juego de datos");
        return f;
    }
    // The folder has just been filled from set 0. `restore` moves this on when the folder equals
    // the other set, so an undone restore is tried again in the same direction.
    int current = 0;

    const QString journalFile = QDir(folder).filePath(RestoreJournal::fileName());
    // Once the journal is there, when a kill is to fall among the renames.
    auto awaitJournal = [&](QProcess &p) {
        // Polls without sleeping, because the renames are short. waitForFinished returns false for
        // a process that has already ended, so the state is asked as well; without it a child that
        // ended before writing a journal would keep this loop going.
        while (!QFileInfo::exists(journalFile))
            if (p.waitForFinished(0) || p.state() == QProcess::NotRunning)
                return false;
        return true;
    };
    qint64 lastRenamesUs = 0;
    auto restore = [&](int step, int killAfterMs, int killAfterJournalUs = -1) {
        const int other = 1 - current;
        QProcess p;
        p.start(child, {QStringLiteral("restore"), folder, archive[other], key, QString::number(step)});
        p.waitForStarted();
        // The kill is sent when the child outlasts the delay. One that ends sooner is left alone
        // and counts as finished.
        if (killAfterMs >= 0 && !p.waitForFinished(killAfterMs))
            p.kill();
        if (killAfterJournalUs >= 0 && awaitJournal(p)) {
            QThread::usleep(unsigned(killAfterJournalUs));
            p.kill();
        }
        // Just the run with neither a step nor a kill time is timed, from the journal's appearance
        // to the child's end.
        if (step == 0 && killAfterMs < 0 && killAfterJournalUs < 0 && awaitJournal(p)) {
            QElapsedTimer renames;
            renames.start();
            p.waitForFinished(-1);
            lastRenamesUs = renames.nsecsElapsed() / 1000;
        }
        // The child must be gone before the folder is settled, or both processes could change it
        // at once.
        p.waitForFinished(-1);
        const bool killed = p.exitStatus() == QProcess::CrashExit;
        // Asked before the settlement, so that it tells how the kill left the folder.
        const bool journal = RestoreJournal::pending(folder);
        const Settlement s = settleInterruptedRestore(folder);
        ++f.runs;
        if (!killed)
            ++f.finished;
        else if (!journal)
            ++f.nothingToSettle;
        if (s.kind == Settlement::Kind::Completed)
            ++f.completed;
        if (s.kind == Settlement::Kind::Undone)
            ++f.undone;
        if (s.kind == Settlement::Kind::Failed)
            ++f.failedSettlements;
        const Set now = read(folder);
        auto names = [](const Set &s) {
            QStringList n;
            for (const auto &[file, rows] : s)
                n << file;
            return n;
        };
        // The sets are sorted maps, so equal lists of names compare equal directly. Rows are
        // compared only once the names fit one of the sets; a folder equal to the current set
        // needs no count here.
        if (names(now) != names(sets[0]) && names(now) != names(sets[1]))
            ++f.missing;
        else if (now == sets[other])
            current = other;
        else if (now != sets[current])
            ++f.mixed;
        tidy(folder);
    };

    // Once before every step, until a restore runs through.
    for (int step = 1;; ++step) {
        // `finished` grows when the child outlives its step number. If a restore had 12 steps,
        // runs 1 to 12 would be killed and run 13 would end the loop; the limit of 1000 stops a
        // child that keeps dying.
        const int before = f.finished;
        restore(step, -1);
        if (f.finished > before || step > 1000)
            break;
    }
    QElapsedTimer whole;
    whole.start();
    // With no step and no kill time, this run also sets lastRenamesUs, which the second series of
    // kills needs.
    restore(0, -1);
    const int wholeMs = int(std::max<qint64>(whole.elapsed(), 1));
    // The renames take a few ms of the whole: as many runs again killed at random among them.
    const int renamesUs = int(std::max<qint64>(lastRenamesUs, 1));
    QRandomGenerator random(seed);
    // The range goes a tenth past the measured time, so some kills come after the end. With 300 ms
    // the delay is 0 to 330 ms.
    for (int i = 0; i < runs; ++i)
        restore(0, int(random.bounded(wholeMs + wholeMs / 10 + 1)));
    // Here the range goes a fifth past the measured renames: with 4000 us the delay after the
    // journal is 0 to 4800 us.
    for (int i = 0; i < runs; ++i)
        restore(0, -1, int(random.bounded(renamesUs + renamesUs / 5 + 1)));
    f.wholeMs = wholeMs;
    f.renamesUs = renamesUs;
    return f;
}

} // namespace dvk::faults
