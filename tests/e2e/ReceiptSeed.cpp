// Adds car receipts to a working folder's year file from outside the
// program, as another station would, for the end-to-end checks.
//   dvk_receipt_seed FOLDER YEAR COUNT
#include "Control.h"
#include "OwnerKey.h"
#include "Table.h"
#include "Tables.h"

#include <QCoreApplication>
#include <cstdio>

using namespace dvk;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    Table t(tableDef(TableId::Recibos));
    if (!t.open(fileNames::carReceipts(args[1], args[2].toDouble()), ownerKey::read(args[1])).opened())
        return 3;
    for (int i = 0; i < args[3].toInt(); ++i) {
        t.clearBuffer();
        t.buffer().setText("DOMINIO", QStringLiteral("AA%1BB").arg(i % 1000, 3, 10, QLatin1Char('0')));
        t.buffer().setDate("FECHACOBRO", Date::fromYmd(2026, 3, 10));
        t.buffer().setDecimal("TOTAL", Decimal::fromCents(150000));
        if (!t.addAutoNumbered().isDone())
            return 4;
    }
    return 0;
}
