/*
 * Turns a pair of dates into the messages to put to the clerk. A missing or reversed date returns
 * at once with a single message that cannot be passed, so the later comparisons work on two real
 * dates in order; the year and week checks can both end up in the list.
 */
#include "ExportDateChecks.h"

namespace dvk {
namespace {

OwnMessage message(const QString &caption, const QString &text, const QString &buttons, int defaultButton)
{
    return OwnMessage{text, caption, OwnMessage::Icon::Information, buttons, defaultButton};
}

const QString error = QStringLiteral("E R R O R....!");

} // namespace

std::vector<ExportDateChecks::Raised> ExportDateChecks::raisedBy(Date from, Date to, bool oneWeek)
{
    if (from.isNull() || to.isNull())
        return {{message(error, QStringLiteral("Verifique las fechas, está incompletas"), QStringLiteral("&Corregir"), 1), false}};
    if (to < from)
        return {{message(error, QStringLiteral("Verifique las fechas, la final es menor que la inicial"), QStringLiteral("&Corregir"), 1), false}};
    std::vector<Raised> raised;
    if (from.year() != to.year())
        raised.push_back({message(error, QStringLiteral("Verifique las fechas, No corresponden al mismo AÑO"),
                                  QStringLiteral("&Acepta|&Corrige"), 2),
                          true});
    // 9 to 16 February is a difference of 7 and passes; 9 to 17 gives 8 and raises the question.
    if (oneWeek && to - from > 7)
        raised.push_back({message(QStringLiteral("POSIBLE E R R O R....!"), QStringLiteral("Verifique las fechas, Son más de 7 días"),
                                  QStringLiteral("&Acepta|&Corrige"), 2),
                          true});
    return raised;
}

} // namespace dvk
