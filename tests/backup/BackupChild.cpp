// Runs one backup of a working folder into a destination folder, or reads
// an archive back into a folder, and prints how it ended: for the cases that
// need a folder of their own kind (a full, small or read-only file system),
// mounted where only this process sees it, and for a backup killed midway
// (a third argument: the thousandth of the work at which the process kills
// itself, as a power cut would end it).
//   dvk_backup_child WORKING DESTINATION [KILL_AT]
//   dvk_backup_child verify ARCHIVE FOLDER
#include "ArchiveReader.h"
#include "BackupRun.h"
#include "NumberLocale.h"
#include "OwnerKey.h"
#include "Progress.h"
#include "ProgressPhase.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

namespace {

class KilledAt : public dvk::Progress {
public:
    explicit KilledAt(std::int64_t at) : m_at(at) {}
    void setTotal(std::int64_t total) override { m_total = total; }
    bool advance(std::int64_t done) override
    {
        if (m_total > 0 && done * 1000 / m_total >= m_at)
            std::raise(SIGKILL);
        return true;
    }

private:
    std::int64_t m_at;
    std::int64_t m_total = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Qt has just set the C library's locale from the desktop's: numbers keep their point.
    dvk::keepNumbersInC();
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
    std::unique_ptr<KilledAt> killer;
    if (args.size() > 3)
        killer = std::make_unique<KilledAt>(args[3].toLongLong());
    dvk::BackupSource source{args[1], QStringLiteral("test"), 7, QStringLiteral("Registro de prueba"),
                              dvk::ownerKey::read(args[1])};
    const dvk::BackupResult r = dvk::BackupRun::make(source, args[2], QStringLiteral("Respaldo.zip"), killer.get());
    std::printf("%s\n", qPrintable(r.outcome.isDone() ? QStringLiteral("ok") : r.outcome.error));
    return r.outcome.isDone() ? 0 : 1;
}
