#pragma once

namespace dvk {

class ProcedureRegistry;

// Registers every window the frame can start.
void registerProcedures(ProcedureRegistry &registry);

} // namespace dvk
