// Prints the receipts of a working folder's files, one per line, for the
// end-to-end checks: "NRORECIBO;DOMINIO;ID_RUBRO;CUIT_1;CUIT_2;TOTAL".
//   dvk_receipt_dump FOLDER autos|motos YEAR
//   dvk_receipt_dump FOLDER cuit -
// and adds one car receipt from outside the program, as another station would:
//   dvk_receipt_dump FOLDER agregar YEAR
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
    const QString folder = args[1];
    if (args[2] == QLatin1String("cuit")) {
        Table d(tableDef(TableId::BaseCuit));
        if (!d.open(fileNames::directory(folder), ownerKey::read(folder)).opened())
            return 3;
        d.setToStart(QStringLiteral("x_Cuit"));
        while (d.next().isDone())
            std::printf("%s;%s\n", qPrintable(d.buffer().text("CUIT")), qPrintable(d.buffer().text("NOMBRE")));
        return 0;
    }
    if (args[2] == QLatin1String("agregar")) {
        Table t(tableDef(TableId::Recibos));
        if (!t.open(fileNames::carReceipts(folder, args[3].toDouble()), ownerKey::read(folder)).opened())
            return 3;
        const std::int64_t stored = t.count();
        t.clearBuffer();
        t.buffer().setText("DOMINIO", QStringLiteral("AA%1BB").arg(stored, 3, 10, QLatin1Char('0')));
        t.buffer().setDate("FECHACOBRO", Date::fromYmd(2026, 3, 10));
        t.buffer().setDecimal("TOTAL", Decimal::fromCents(150000));
        return t.addAutoNumbered().isDone() ? 0 : 4;
    }
    const bool motos = args[2] == QLatin1String("motos");
    const double year = args[3].toDouble();
    Table t(tableDef(motos ? TableId::RecibosM : TableId::Recibos));
    const QString file = motos ? fileNames::motorcycleReceipts(folder, year) : fileNames::carReceipts(folder, year);
    if (!t.open(file, ownerKey::read(folder)).opened())
        return 3;
    t.setToStart(QStringLiteral("x_Recibo"));
    while (t.next().isDone()) {
        const Record &r = t.buffer();
        std::printf("%lld;%s;%lld;%s;%s;%s\n", static_cast<long long>(r.integer("NRORECIBO")),
                    qPrintable(r.text("DOMINIO")), static_cast<long long>(r.integer("ID_RUBRO")),
                    qPrintable(r.text("CUIT_1")), qPrintable(r.text("CUIT_2")),
                    qPrintable(r.decimal("TOTAL").toPlainText()));
    }
    return 0;
}
