#include "AgencyLine.h"

#include <cmath>

namespace dvk {
namespace {

const QString separator = QStringLiteral(";");

QString date(const Record &r, const QString &field)
{
    return r.date(field).toDisplayText();
}

// The fields a receipt's two lines share, around the amounts.
QString line(const QString &category, const Record &r, const QString &base, const QString &rate, const QString &amount)
{
    return QStringList{category,
                       r.text(QStringLiteral("DOMINIO")),
                       r.text(QStringLiteral("CUIT_1")),
                       date(r, QStringLiteral("FECHAACTO")),
                       base,
                       rate,
                       amount,
                       r.text(QStringLiteral("CONDICION")),
                       r.text(QStringLiteral("CUIT_2"))}
        .join(separator);
}

} // namespace

QString AgencyLine::number(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    QString s = QString::number(value, 'f', 6);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString AgencyLine::header(const Record &settings, const Record &period)
{
    return QStringList{settings.text(QStringLiteral("CUIT")),
                       number(settings.real(QStringLiteral("REGIMEN"))),
                       number(period.real(QStringLiteral("ANIO"))),
                       QString::number(period.integer(QStringLiteral("SEMANA"))),
                       number(period.real(QStringLiteral("FILAS"))),
                       period.decimal(QStringLiteral("BASE")).toPlainText(),
                       period.decimal(QStringLiteral("SELLADOS")).toPlainText(),
                       QString(),
                       QString()}
        .join(separator);
}

QString AgencyLine::charge(const Record &r)
{
    return line(QString::number(r.integer(QStringLiteral("ID_RUBRO"))), r,
                r.decimal(QStringLiteral("BASEIMPONIBLE")).toPlainText(), number(r.real(QStringLiteral("ALICUOTA"))),
                r.decimal(QStringLiteral("SELLADOCALC")).toPlainText());
}

QString AgencyLine::copies(const Record &r, std::int64_t copiesCategory)
{
    return line(QString::number(copiesCategory), r, QStringLiteral("0"), QStringLiteral("0"),
                r.decimal(QStringLiteral("IMPORTEFOJAS")).toPlainText());
}

bool AgencyLine::hasCopiesLine(const Record &r, std::int64_t copiesCategory)
{
    return !r.decimal(QStringLiteral("IMPORTEFOJAS")).isZero() && r.integer(QStringLiteral("ID_RUBRO")) != copiesCategory;
}

QString AgencyLine::finished(const QString &built, const QString &decimales)
{
    QString out = built.left(width);
    if (decimales == QLatin1String("C"))
        out.replace(QLatin1Char('.'), QLatin1Char(','));
    return out;
}

} // namespace dvk
