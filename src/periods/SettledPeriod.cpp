/*
 * Finds the newest liquidated period that meets a condition and words the questions put to the
 * clerk about it. Both public searches only supply a condition to one shared walk over the year
 * and week key, which also looks for the period's agency file. The question texts are then built
 * from the found period alone, without another read.
 */
#include "SettledPeriod.h"

#include "PeriodRecord.h"
#include "Table.h"
#include "Tables.h"

#include <QDateTime>
#include <QFileInfo>

namespace dvk {
namespace {

OwnMessage asked(const QString &text)
{
    // The closing 2 makes the second choice, "No", the default.
    return OwnMessage{text, QStringLiteral("Período liquidado"), OwnMessage::Icon::Question, QStringLiteral("&Si|&No"), 2};
}

} // namespace

std::optional<SettledPeriod> SettledPeriod::newest(Table &periods, const std::function<bool(const Record &)> &wanted,
                                                   const QString &workingFolder, std::uint16_t registry, Result &error)
{
    // Cleared at the start, so with a nullopt result a failed `error` means the read failed, and
    // otherwise no period matched.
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
            if (p.decimal(field::period::SELLADOS).isZero() || !wanted(p))
                continue;
            SettledPeriod found;
            found.year = p.real(field::period::ANIO);
            found.number = int(p.integer(field::period::SEMANA));
            found.from = p.date(field::period::FECHADESDE);
            found.to = p.date(field::period::FECHAHASTA);
            // The file name is built from the period's own year and number, the number narrowed to
            // eight bits.
            const QFileInfo file(agencyFileName(workingFolder, registry, found.year, std::uint8_t(found.number)));
            found.exported = file.exists();
            if (found.exported) {
                // Taken in local time, so that a file written late in the evening keeps the
                // clerk's calendar day.
                const QDate written = file.lastModified().toLocalTime().date();
                found.settled = Date::fromYmd(written.year(), written.month(), written.day());
            }
            // The key gives the newest first, so the first match is the answer and older ones are
            // not looked at.
            return found;
        }
        if (int(rows.size()) < pageRows)
            return std::nullopt;
        bound = Bound::row(rows.back(), false);
    }
}

std::optional<SettledPeriod> SettledPeriod::holding(Table &periods, Date collected, const QString &workingFolder,
                                                    std::uint16_t registry, Result &error)
{
    return newest(
        periods,
        [collected](const Record &p) {
            // Both ends count: a receipt collected on the first or the last day belongs to the
            // period.
            return collected >= p.date(field::period::FECHADESDE) && collected <= p.date(field::period::FECHAHASTA);
        },
        workingFolder, registry, error);
}

std::optional<SettledPeriod> SettledPeriod::overlapping(Table &periods, double year, int number, Date from, Date to,
                                                        const QString &workingFolder, std::uint16_t registry,
                                                        Result &error)
{
    return newest(
        periods,
        [&](const Record &p) {
            // Two ranges share a day when each starts no later than the other ends: 14 to 31
            // against a period of 14 to 19 passes, as 14 <= 31 and 19 >= 14. The period's own
            // number is left out, so it does not clash with itself.
            return p.real(field::period::ANIO) == year && p.integer(field::period::SEMANA) != number
                && p.date(field::period::FECHADESDE) <= to && p.date(field::period::FECHAHASTA) >= from;
        },
        workingFolder, registry, error);
}

QString SettledPeriod::state() const
{
    QString text = QStringLiteral("liquidado");
    // Without the agency file there is no date, and the text stays at "liquidado".
    if (!settled.isNull())
        text += QStringLiteral(" el ") + settled.toDisplayText();
    if (exported)
        text += QStringLiteral(" y exportado");
    return text;
}

OwnMessage SettledPeriod::question(bool deleting) const
{
    return asked(QStringLiteral("Este recibo pertenece al período %1, %2. %3")
                     .arg(number)
                     .arg(state(), deleting ? QStringLiteral("¿Lo elimina igual?") : QStringLiteral("¿Lo modifica igual?")));
}

OwnMessage SettledPeriod::addingQuestion(Date collected) const
{
    return asked(QStringLiteral("La fecha de cobro %1 cae en el período %2, %3. ¿Lo graba igual?")
                     .arg(collected.toDisplayText())
                     .arg(number)
                     .arg(state()));
}

OwnMessage SettledPeriod::exportingQuestion(Date from, Date to) const
{
    // Uses its own wording instead of state(), so the liquidation date is left out of this
    // question.
    return asked(QStringLiteral("Las fechas del %1 al %2 incluyen las del período %3, ya %4: sus recibos irían a la "
                                "agencia dos veces. ¿Exporta igual?")
                     .arg(from.toDisplayText(), to.toDisplayText())
                     .arg(number)
                     .arg(exported ? QStringLiteral("liquidado y exportado") : QStringLiteral("liquidado")));
}

} // namespace dvk
