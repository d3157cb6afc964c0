// Stores periods and receipts in a working folder, for the end-to-end run
// of the reports. A period a line, "year;number;from;to;deposit;car rows;
// car base;car tax;moto rows;moto base;moto tax" (the totals are the sums);
// a receipt a line, "R;autos|motos;year;collected;act;plate;category;base;
// tax;total". Dates as dd/mm/yyyy.
//   dvk_period_seed FOLDER < lines
#include "Control.h"
#include "OwnerKey.h"
#include "Table.h"
#include "Tables.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

using namespace dvk;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2)
        return 2;
    const QString folder = args[1];
    QTextStream in(stdin);
    int stored = 0;
    std::optional<Table> periods;
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(QLatin1Char(';'));
        if (f.size() == 10 && f[0] == QLatin1String("R")) {
            const bool motos = f[1] == QLatin1String("motos");
            const double year = f[2].toDouble();
            Table t(tableDef(motos ? TableId::RecibosM : TableId::Recibos));
            const QString file = motos ? fileNames::motorcycleReceipts(folder, year) : fileNames::carReceipts(folder, year);
            if (!t.open(file, ownerKey::read(folder)).opened())
                return 3;
            Record &b = t.buffer();
            b.setDate("FECHACOBRO", *Date::parse(f[3]));
            b.setDate("FECHAACTO", *Date::parse(f[4]));
            b.setText("DOMINIO", f[5]);
            b.setInteger("ID_RUBRO", f[6].toInt());
            b.setReal("ALICUOTA", 1.5);
            b.setDecimal("BASEIMPONIBLE", *Decimal::parse(f[7]));
            b.setDecimal("SELLADO", *Decimal::parse(f[8]));
            b.setDecimal("TOTAL", *Decimal::parse(f[9]));
            if (!t.addAutoNumbered().isDone())
                return 4;
            ++stored;
            continue;
        }
        if (f.size() != 11)
            continue;
        const double year = f[0].toDouble();
        if (!periods) {
            periods.emplace(tableDef(TableId::Periodos));
            if (!periods->open(fileNames::periods(folder, year), ownerKey::read(folder)).opened())
                return 3;
        }
        Record &b = periods->buffer();
        periods->clearBuffer();
        b.setReal("ANIO", year);
        b.setInteger("SEMANA", f[1].toInt());
        b.setDate("FECHADESDE", *Date::parse(f[2]));
        b.setDate("FECHAHASTA", *Date::parse(f[3]));
        b.setDate("FECHADEPOSITO", *Date::parse(f[4]));
        b.setReal("FILASAUTOS", f[5].toDouble());
        b.setDecimal("BASEAUTOS", *Decimal::parse(f[6]));
        b.setDecimal("SELLADOSAUTOS", *Decimal::parse(f[7]));
        b.setReal("FILASMOTOS", f[8].toDouble());
        b.setDecimal("BASEMOTOS", *Decimal::parse(f[9]));
        b.setDecimal("SELLADOSMOTOS", *Decimal::parse(f[10]));
        b.setReal("FILAS", f[5].toDouble() + f[8].toDouble());
        b.setDecimal("BASE", *Decimal::parse(f[6]) + *Decimal::parse(f[9]));
        b.setDecimal("SELLADOS", *Decimal::parse(f[7]) + *Decimal::parse(f[10]));
        if (!periods->add().isDone())
            return 4;
        ++stored;
    }
    std::printf("%d\n", stored);
    return stored > 0 ? 0 : 5;
}
