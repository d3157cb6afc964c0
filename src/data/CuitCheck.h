#pragma once

#include "OwnMessage.h"

#include <QString>

namespace dvk {

// The CUIT check digit, as the receipt forms and the directory form apply it
// on saving. The text is read as a number: a blank CUIT reads as 0 and
// passes, fewer than 11 digits count as if led by zeros. Blanks around the
// digits are ignored; any other character, or a number of more than 11
// digits, fails the check so the clerk has to correct the value.
bool cuitCheckDigitOk(const QString &cuit);

// What every form that checks a CUIT says when its check digit is wrong:
// "Por favor verifique el número de C.U.I.T. (1)", or (2) for a second CUIT.
OwnMessage wrongCuitMessage(int party = 1);

} // namespace dvk
