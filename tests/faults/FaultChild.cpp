// A second process for the fault tests and bench/faults: saves receipts as
// the receipt form does (number reserved, then the receipt stored, one
// transaction), printing "NUMBER WAIT_MS" once each save has returned.
//   dvk_fault_child save FILE KEY [MILLISECONDS]   saves until killed or for that long
//   dvk_fault_child fill FILE KEY BYTES            saves with the file size limited to BYTES more
//   dvk_fault_child reserve FILE KEY COUNT         reserves COUNT numbers
//   dvk_fault_child readonly FILE KEY              a file that cannot be written: told once, never written
//   dvk_fault_child keepsaving FILE KEY MILLISECONDS   as save, a failed save told as "! MESSAGE_ID TEXT" and the next one tried
//   dvk_fault_child hold FILE KEY                  reserves a number inside a transaction, prints it and waits, holding the table
#include "NumberLocale.h"
#include "Table.h"
#include "Tables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

using namespace dvk;

namespace {

// One receipt, whole or not at all.
Result saveOne(Table &t, int i)
{
    Table::Transaction tx(t);
    if (tx.started().isFailed())
        return tx.started();
    t.clearBuffer();
    t.buffer().setText("DOMINIO", QStringLiteral("AB%1CD").arg(i % 1000, 3, 10, QLatin1Char('0')));
    t.buffer().setDecimal("TOTAL", Decimal::fromCents(150000 + i));
    t.buffer().setDate("FECHACOBRO", Date::fromYmd(2026, 12, 1).addDays(i % 20));
    if (const Result r = t.addAutoNumbered(); !r.isDone())
        return r;
    t.buffer().setText("CONDICION", QStringLiteral("COMPLETO"));
    if (const Result r = t.put(); !r.isDone())
        return r;
    return tx.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Qt has just set the C library's locale from the desktop's: numbers keep their point.
    dvk::keepNumbersInC();
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    const QString mode = args[1];
    if (mode == QLatin1String("fill")) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = rlim_t(QFileInfo(args[2]).size() + QFileInfo(args[2] + "-wal").size() + args.value(4).toLongLong());
        const rlimit fsize{limit, limit};
        setrlimit(RLIMIT_FSIZE, &fsize);
    }
    Table t(tableDef(TableId::Recibos));
    const OpenOutcome outcome = t.open(args[2], args[3]);
    if (!outcome.opened()) {
        std::fprintf(stderr, "%d %s\n", int(outcome.fatal->id), qPrintable(outcome.fatal->errorText));
        return 3;
    }
    if (mode == QLatin1String("readonly")) {
        const bool told = outcome.messages.size() == 1 && outcome.messages[0].id == StdMsg::AccessDenied;
        if (!told || !outcome.readOnly)
            return 6;
        if (t.count() != 1)
            return 7;
        t.clearBuffer();
        t.buffer().setInteger("NRORECIBO", 99);
        const Result added = t.add();
        return added.isFailed() && added.error().id == StdMsg::AccessDenied ? 0 : 8;
    }
    if (mode == QLatin1String("hold")) {
        Table::Transaction tx(t);
        t.clearBuffer();
        if (tx.started().isFailed() || !t.addAutoNumbered().isDone())
            return 4;
        std::printf("%lld\n", static_cast<long long>(t.buffer().integer("NRORECIBO")));
        std::fflush(stdout);
        for (;;)
            pause();
    }
    if (mode == QLatin1String("reserve")) {
        for (int i = 0; i < args.value(4).toInt(); ++i) {
            t.clearBuffer();
            const Result r = t.addAutoNumbered();
            if (!r.isDone()) {
                std::fprintf(stderr, "%s\n", qPrintable(r.error().errorText));
                return 4;
            }
            std::printf("%lld\n", static_cast<long long>(t.buffer().integer("NRORECIBO")));
            std::fflush(stdout);
        }
        return 0;
    }
    const bool keepSaving = mode == QLatin1String("keepsaving");
    const qint64 duration = mode == QLatin1String("save") || keepSaving ? args.value(4).toLongLong() : 0;
    QElapsedTimer running;
    running.start();
    for (int i = 0; duration <= 0 || running.elapsed() < duration; ++i) {
        QElapsedTimer wait;
        wait.start();
        const Result r = saveOne(t, i);
        if (!r.isDone() && keepSaving) {
            std::printf("! %d %s\n", int(r.error().id), qPrintable(r.error().errorText));
            std::fflush(stdout);
            QThread::msleep(20);
            continue;
        }
        if (!r.isDone()) {
            std::fprintf(stderr, "%s\n", qPrintable(r.error().errorText));
            // On a full disk the save must fail with a reason, and only then.
            return mode == QLatin1String("fill") && !r.error().errorText.isEmpty() ? 0 : 5;
        }
        std::printf("%lld %lld\n", static_cast<long long>(t.buffer().integer("NRORECIBO")), static_cast<long long>(wait.elapsed()));
        std::fflush(stdout);
    }
    return 0;
}
