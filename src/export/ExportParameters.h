#pragma once

#include "LiquidationInput.h"
#include "ProgramState.h"

#include <QString>

namespace dvk {

// What one run of the agency export works with, taken from the globals
// once when it starts.
struct ExportParameters {
    LiquidationInput period;
    DecimalSeparator decimales = DecimalSeparator::Point;   // GLO:DECIMALES
    QString fileName;    // ARC:EXPORTAR

    static ExportParameters fromState(const ProgramState &state)
    {
        return {LiquidationInput::fromState(state), state.decimales(), state.fileName(TableId::Exportar)};
    }
};

} // namespace dvk
