#pragma once

#include "Date.h"
#include "OwnMessage.h"
#include "Result.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace dvk {

class Table;

// The liquidated period whose range of collection dates holds a receipt's,
// as the working year's period table keeps it, and whether the agency file
// of that period is in the working folder. A receipt of such a period may
// still be corrected, but only after the clerk is told what it belongs to.
struct SettledPeriod {
    double year = 0;
    int number = 0;
    // The period keeps no date of its liquidation: the deposit date stands
    // for it, as the settlement form prints it under "Fecha de Rendición".
    Date settled;
    bool exported = false;

    // The newest liquidated period that holds `collected`; nullopt when none
    // does or the table could not be read (then `error` tells why).
    static std::optional<SettledPeriod> holding(Table &periods, Date collected, const QString &workingFolder,
                                                std::uint16_t registry, Result &error);

    // "Este recibo pertenece al período 51, liquidado el 21/12/2026 y
    // exportado. ¿Lo modifica igual?", "No" the default; "¿Lo elimina igual?" to delete.
    OwnMessage question(bool deleting) const;
};

} // namespace dvk
