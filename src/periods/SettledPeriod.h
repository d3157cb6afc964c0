#pragma once

#include "Date.h"
#include "OwnMessage.h"
#include "Result.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace dvk {

class Record;
class Table;

// The liquidated period whose range of collection dates holds a receipt's,
// as the working year's period table keeps it, and whether the agency file
// of that period is in the working folder. A receipt of such a period may
// still be corrected, but only after the clerk is told what it belongs to.
struct SettledPeriod {
    double year = 0;
    int number = 0;
    Date from, to;
    // The period keeps no date of its liquidation; the export liquidates it,
    // so its agency file's date tells when. Null without the file.
    Date settled;
    bool exported = false;

    // The newest liquidated period that holds `collected`; nullopt when none
    // does or the table could not be read (then `error` tells why).
    static std::optional<SettledPeriod> holding(Table &periods, Date collected, const QString &workingFolder,
                                                std::uint16_t registry, Result &error);
    // The newest liquidated period of `year`, other than `number`, whose range
    // shares a day with from..to; nullopt as for holding().
    static std::optional<SettledPeriod> overlapping(Table &periods, double year, int number, Date from, Date to,
                                                    const QString &workingFolder, std::uint16_t registry,
                                                    Result &error);

    // "Este recibo pertenece al período 51, liquidado el 19/12/2026 y
    // exportado. ¿Lo modifica igual?", "No" the default; "¿Lo elimina igual?" to delete.
    OwnMessage question(bool deleting) const;
    // "La fecha de cobro 17/12/2026 cae en el período 51, liquidado el
    // 19/12/2026 y exportado. ¿Lo graba igual?", "No" the default.
    OwnMessage addingQuestion(Date collected) const;
    // "Las fechas del 14/12/2026 al 31/12/2026 incluyen las del período 51, ya
    // liquidado y exportado: sus recibos irían a la agencia dos veces. ¿Exporta igual?"
    OwnMessage exportingQuestion(Date from, Date to) const;

private:
    static std::optional<SettledPeriod> newest(Table &periods, const std::function<bool(const Record &)> &wanted,
                                               const QString &workingFolder, std::uint16_t registry, Result &error);
    // "liquidado el 19/12/2026 y exportado"
    QString state() const;
};

} // namespace dvk
