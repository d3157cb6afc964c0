// Stores periods in a working folder's period file, for the end-to-end run
// of the reports: one line per period, "year;number;from;to;deposit;
// car rows;car base;car tax;moto rows;moto base;moto tax" with dates as
// dd/mm/yyyy; the totals are the sums.
//   dvk_period_seed FOLDER < periods
#include "Control.h"
#include "NumberLocale.h"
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
    // Qt has just set the C library's locale from the desktop's: numbers keep their point.
    dvk::keepNumbersInC();
    const QStringList args = app.arguments();
    if (args.size() != 2)
        return 2;
    const QString folder = args[1];
    QTextStream in(stdin);
    int stored = 0;
    std::optional<Table> periods;
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(QLatin1Char(';'));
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
