// Adds receipts to a working folder's receipt file for the end-to-end runs
// that need some already stored. One receipt a line on standard input:
//   COBRO;ACTO;ID_RUBRO;DOMINIO;CUIT_1;CUIT_2;CONDICION;BASE;ALICUOTA;SELLADO;IMPORTEFOJAS;TOTAL
// with dates as dd/mm/yyyy.
//   dvk_receipt_seed FOLDER autos|motos YEAR
#include "NumberLocale.h"
#include "ReceiptTableArgs.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace dvk;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Qt has just set the C library's locale from the desktop's: numbers keep their point.
    dvk::keepNumbersInC();
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const std::unique_ptr<Table> receipts = openedReceipts(args[1], args[2], args[3].toDouble());
    if (!receipts)
        return 3;
    Table &t = *receipts;
    QTextStream in(stdin);
    QString line;
    while (in.readLineInto(&line)) {
        const QStringList f = line.split(QLatin1Char(';'));
        if (f.size() != 12)
            return 4;
        t.clearBuffer();
        Record &b = t.buffer();
        b.setDate("FECHACOBRO", *Date::parse(f[0]));
        b.setDate("FECHAACTO", *Date::parse(f[1]));
        b.setInteger("ID_RUBRO", f[2].toInt());
        b.setText("DOMINIO", f[3]);
        b.setText("CUIT_1", f[4]);
        b.setText("CUIT_2", f[5]);
        b.setText("CONDICION", f[6]);
        b.setDecimal("BASEIMPONIBLE", *Decimal::parse(f[7]));
        b.setReal("ALICUOTA", f[8].toDouble());
        b.setDecimal("SELLADO", *Decimal::parse(f[9]));
        b.setDecimal("SELLADOCALC", *Decimal::parse(f[9]));
        b.setDecimal("IMPORTEFOJAS", *Decimal::parse(f[10]));
        b.setDecimal("TOTAL", *Decimal::parse(f[11]));
        if (!t.addAutoNumbered().isDone())
            return 5;
    }
    return 0;
}
