#include "Snapshot.h"

#include "ProgressPhase.h"
#include "Sha256.h"
#include "StoreSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    const StepOutcome outcome = storeSnapshotAt(workingFolder, server)->take(
        into, taken, [&progress](double fraction) { return progress.report(fraction); });
    if (!outcome.isDone())
        return outcome;
    files.clear();
    for (StoreSnapshot::Taken &t : taken) {
        BackupManifest::File entry;
        entry.path = t.table;
        entry.records = std::move(t.records);
        const QString copy = QDir(into).filePath(entry.path);
        entry.size = QFileInfo(copy).size();
        entry.sha256 = fileSha256(copy);
        if (entry.sha256.isEmpty())
            return StepOutcome::failed(QStringLiteral("No se pudo leer la copia de %1").arg(entry.path));
        files.push_back(std::move(entry));
    }
    return StepOutcome::done();
}

} // namespace dvk
