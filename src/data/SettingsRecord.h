#pragma once

#include "Competence.h"
#include "Result.h"

namespace dvk {

class Table;

// Reads the registry-settings record of a competence into the buffer of the
// settings table. A record not found, or not read, leaves the buffer empty.
Result readSettingsRecord(Table &settings, Competence competence);

} // namespace dvk
