// A second process for the store tests: reserves receipt numbers or saves
// receipts without end, printing each number once its save has returned.
#include "Table.h"
#include "Tables.h"

#include <QCoreApplication>
#include <cstdio>
#include <optional>

using namespace dvk;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    Table t(tableDef(TableId::Recibos));
    const OpenOutcome outcome = t.open(args[2], args[3]);
    if (!outcome.opened()) {
        std::fprintf(stderr, "%d %s\n", int(outcome.fatal->id), qPrintable(outcome.fatal->errorText));
        return 3;
    }
    if (args[1] == QLatin1String("readonly")) {
        // A file this user cannot write: told once, then read but never written.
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
    const bool endless = args[1] == QLatin1String("save");
    const int count = args.size() > 4 ? args[4].toInt() : 0;
    for (int i = 0; endless || i < count; ++i) {
        // When saving, the number and the rest of the receipt are one write:
        // both land or neither does.
        std::optional<Table::Transaction> tx;
        if (endless)
            tx.emplace(t);
        t.clearBuffer();
        t.buffer().setText("DOMINIO", QStringLiteral("AB%1CD").arg(i % 1000, 3, 10, QLatin1Char('0')));
        t.buffer().setDecimal("TOTAL", Decimal::fromCents(150000 + i));
        t.buffer().setDate("FECHACOBRO", Date::fromYmd(2026, 12, 1).addDays(i % 20));
        const Result r = t.addAutoNumbered();
        if (!r.isDone()) {
            std::fprintf(stderr, "%s\n", qPrintable(r.error().errorText));
            return 4;
        }
        if (endless) {
            t.buffer().setText("CONDICION", QStringLiteral("COMPLETO"));
            if (!t.put().isDone() || !tx->commit().isDone())
                return 5;
        }
        std::printf("%lld\n", static_cast<long long>(t.buffer().integer("NRORECIBO")));
        std::fflush(stdout);
    }
    return 0;
}
