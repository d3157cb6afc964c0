// Runs one backup of a working folder into a destination folder and prints
// how it ended: for the cases that need a folder of their own kind (a full
// or read-only file system), mounted where only this process sees it.
#include "BackupRun.h"
#include "OwnerKey.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    dvk::BackupSource source{args[1], QStringLiteral("test"), 7, QStringLiteral("Registro de prueba"),
                              dvk::ownerKey::read(args[1])};
    const dvk::BackupResult r = dvk::BackupRun::make(source, args[2], QStringLiteral("Respaldo.zip"), nullptr);
    std::printf("%s\n", qPrintable(r.outcome.isDone() ? QStringLiteral("ok") : r.outcome.error));
    return r.outcome.isDone() ? 0 : 1;
}
