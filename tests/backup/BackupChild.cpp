// Runs one backup of a working folder into a destination folder, or reads
// an archive back into a folder, and prints how it ended: for the cases that
// need a folder of their own kind (a full, small or read-only file system),
// mounted where only this process sees it.
//   dvk_backup_child WORKING DESTINATION
//   dvk_backup_child verify ARCHIVE FOLDER
#include "ArchiveReader.h"
#include "BackupRun.h"
#include "ProgressPhase.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    if (args[1] == QLatin1String("verify") && args.size() == 4) {
        dvk::BackupManifest m;
        dvk::ProgressPhase phase(nullptr);
        phase.begin(1);
        const dvk::StepOutcome r = dvk::ArchiveReader::verify(args[2], args[3], m, phase);
        std::printf("%s\n", qPrintable(r.isDone() ? QStringLiteral("ok") : r.error));
        return r.isDone() ? 0 : 1;
    }
    dvk::BackupSource source{args[1], QStringLiteral("test"), 7, QStringLiteral("Registro de prueba")};
    const dvk::BackupResult r = dvk::BackupRun::make(source, args[2], QStringLiteral("Respaldo.zip"), nullptr);
    std::printf("%s\n", qPrintable(r.outcome.isDone() ? QStringLiteral("ok") : r.outcome.error));
    return r.outcome.isDone() ? 0 : 1;
}
