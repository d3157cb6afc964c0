// Prints the receipts of a working folder's files, one per line, for the
// end-to-end checks: "NRORECIBO;DOMINIO;ID_RUBRO;CUIT_1;CUIT_2;TOTAL".
//   dvk_receipt_dump FOLDER autos|motos YEAR
//   dvk_receipt_dump FOLDER cuit -
#include "NumberLocale.h"
#include "ReceiptTableArgs.h"

#include <QCoreApplication>
#include <cstdio>

using namespace dvk;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Qt has just set the C library's locale from the desktop's: numbers keep their point.
    dvk::keepNumbersInC();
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
    const std::unique_ptr<Table> receipts = openedReceipts(folder, args[2], args[3].toDouble());
    if (!receipts)
        return 3;
    Table &t = *receipts;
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
