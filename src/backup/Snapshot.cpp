/*
 * Has the store copy its tables into a folder, then describes each copy with its size, digest,
 * record counts and journal head. The copies are hashed one after another while their journals are
 * walked on other threads.
 */
#include "Snapshot.h"

#include "JournalProof.h"
#include "ProgressPhase.h"
#include "Sha256.h"
#include "StoreSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <future>

namespace dvk {

QString fileSha256(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    Sha256 hash;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(buffer.data(), buffer.size());
        // A read error gives an empty text, not the digest of the part read; an empty file still
        // gives a full digest.
        if (n < 0)
            return {};
        if (n == 0)
            break;
        hash.add(QByteArrayView(buffer.constData(), qsizetype(n)));
    }
    return hash.hex();
}

StepOutcome Snapshot::take(const QString &workingFolder, const QString &server, const QString &into, std::vector<BackupManifest::File> &files,
                           ProgressPhase &progress)
{
    std::vector<StoreSnapshot::Taken> taken;
    const std::unique_ptr<StoreSnapshot> store = storeSnapshotAt(workingFolder, server);
    const StepOutcome outcome = store->take(into, taken, [&progress](double fraction) { return progress.report(fraction); });
    if (!outcome.isDone())
        return outcome;
    // The journal's head of every copy as of its moment, each walked on a thread of its own while the copies are hashed.
    const StoreSnapshot &copies = *store;
    // Declared after `store`, so destroyed before it: a future from std::async waits for its
    // thread, and an early return below therefore cannot free the store while a walk still uses
    // it.
    std::vector<std::future<StoreSnapshot::CopyJournal>> journals;
    for (const StoreSnapshot::Taken &t : taken)
        journals.push_back(std::async(std::launch::async, [&copies, copy = QDir(into).filePath(t.table)] {
            return copies.journalOf(copy, nullptr);
        }));
    files.clear();
    for (size_t i = 0; i < taken.size(); ++i) {
        StoreSnapshot::Taken &t = taken[i];
        BackupManifest::File entry;
        entry.path = t.table;
        entry.records = std::move(t.records);
        const QString copy = QDir(into).filePath(entry.path);
        entry.size = QFileInfo(copy).size();
        entry.sha256 = fileSha256(copy);
        if (entry.sha256.isEmpty())
            return StepOutcome::failed(QStringLiteral("No se pudo leer la copia de %1").arg(entry.path));
        // Futures were added in the order of `taken`, so index `i` pairs each journal with its own
        // copy; get waits for the walk.
        journalProof::record(entry, journals[i].get());
        files.push_back(std::move(entry));
    }
    return StepOutcome::done();
}

} // namespace dvk
