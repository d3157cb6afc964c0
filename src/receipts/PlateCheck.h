#pragma once

#include "Competence.h"

#include <QString>

namespace dvk {

// The two sets of plate formats a receipt is tested against.
enum class PlateSet {
    Cars,          // L D D D D D D D, L L L D D D, L L D D D L L
    Motorcycles,   // D D D L L L, L D D D L L L
};

// The motorcycle form always uses the motorcycle set; the car form chooses by
// its registry code: the car set below 30000, the motorcycle set from 30000.
PlateSet plateSetFor(Competence competence, double registryCode);

// True when the plate fits one of the set's patterns over its 8 positions;
// positions beyond the plate's length are blanks. Only "A" to "Z" are letters.
bool plateFormatOk(const QString &plate, PlateSet set);

} // namespace dvk
