#pragma once

#include "Date.h"
#include "ProgramState.h"

#include <cstdint>

namespace dvk {

// The period to liquidate and the receipts it takes, as the export dialog
// left them in the globals. Taken once when a run starts, so that every pass
// of the run works on the same period and dates even if a window changes
// the globals meanwhile.
struct LiquidationInput {
    double year = 0;            // GLO:ANIOEXP
    std::uint8_t period = 0;    // GLO:PERIODO
    Date from;                  // GLO:FECHADESDE, inclusive
    Date to;                    // GLO:FECHAHASTA, inclusive
    Date deposit;               // GLO:FECHADEPOSITO

    static LiquidationInput fromState(const ProgramState &state)
    {
        return {state.anioExp(), state.periodo(), state.fechaDesde(), state.fechaHasta(), state.fechaDeposito()};
    }
};

} // namespace dvk
