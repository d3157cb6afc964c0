// A restore in a process of its own, for the crash tests and bench/faults:
// it ends itself with SIGKILL just before its step K (1 the journal, then
// every rename, then the journal's removal; 0 never), as a power cut or a
// kill -9 would, and prints how it ended when it is not killed.
//   dvk_restore_child restore FOLDER ARCHIVE KEY K   verifies the archive, then restores it
//   dvk_restore_child settle FOLDER K                settles a restore left behind, as a start does
#include "ArchiveRestore.h"
#include "InterruptedRestore.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

using namespace dvk;

namespace {

RestoreJournal::BeforeStep killedBefore(int k)
{
    return [k, step = 0]() mutable {
        if (++step == k)
            std::raise(SIGKILL);
    };
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("restore") && args.size() == 6) {
        ArchiveRestore r(BackupSource{args[2], QStringLiteral("test"), 7, QStringLiteral("Registro de prueba"), QString()}, args[4]);
        r.setBeforeStep(killedBefore(args[5].toInt()));
        StepOutcome outcome = r.check(args[3], nullptr);
        if (outcome.isDone())
            outcome = r.replace(nullptr);
        std::printf("%s\n", qPrintable(outcome.isDone() ? QStringLiteral("ok") : outcome.error));
        return outcome.isDone() ? 0 : 1;
    }
    if (args.value(1) == QLatin1String("settle") && args.size() == 4) {
        const Settlement s = settleInterruptedRestore(args[2], killedBefore(args[3].toInt()));
        std::printf("%d %s\n", int(s.kind), qPrintable(s.text));
        return s.kind == Settlement::Kind::Failed ? 1 : 0;
    }
    return 2;
}
