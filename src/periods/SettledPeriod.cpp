#include "SettledPeriod.h"

#include "PeriodRecord.h"
#include "Table.h"
#include "Tables.h"

#include <QFileInfo>

namespace dvk {

std::optional<SettledPeriod> SettledPeriod::holding(Table &periods, Date collected, const QString &workingFolder,
                                                    std::uint16_t registry, Result &error)
{
    error = Result::done();
    // A year holds some fifty periods; the key gives the newest first.
    constexpr int pageRows = 128;
    const KeyDef &key = *periods.def().key(QStringLiteral("x_Anio_Semana"));
    Bound bound = Bound::edge();
    while (true) {
        const std::vector<Record> rows = periods.page(key, Direction::Forward, bound, pageRows, &error);
        if (error.isFailed())
            return std::nullopt;
        for (const Record &p : rows) {
            // Liquidated: a tax total other than zero, as the period lists tell it.
            if (p.decimal(field::period::SELLADOS).isZero())
                continue;
            if (collected < p.date(field::period::FECHADESDE) || collected > p.date(field::period::FECHAHASTA))
                continue;
            SettledPeriod found;
            found.year = p.real(field::period::ANIO);
            found.number = int(p.integer(field::period::SEMANA));
            found.settled = p.date(field::period::FECHADEPOSITO);
            found.exported = QFileInfo::exists(agencyFileName(workingFolder, registry, found.year, std::uint8_t(found.number)));
            return found;
        }
        if (int(rows.size()) < pageRows)
            return std::nullopt;
        bound = Bound::row(rows.back(), false);
    }
}

OwnMessage SettledPeriod::question(bool deleting) const
{
    QString text = QStringLiteral("Este recibo pertenece al período %1, liquidado").arg(number);
    if (!settled.isNull())
        text += QStringLiteral(" el ") + settled.toDisplayText();
    if (exported)
        text += QStringLiteral(" y exportado");
    text += deleting ? QStringLiteral(". ¿Lo elimina igual?") : QStringLiteral(". ¿Lo modifica igual?");
    return OwnMessage{text, QStringLiteral("Período liquidado"), OwnMessage::Icon::Question, QStringLiteral("&Si|&No"), 2};
}

} // namespace dvk
