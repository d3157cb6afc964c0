/*
 * Checks a CUIT by weighting its first ten digits and comparing the eleventh with the modulo 11
 * result, and builds the message for a wrong one.
 */
#include "CuitCheck.h"

#include <array>

namespace dvk {

bool cuitCheckDigitOk(const QString &cuit)
{
    QString digits = cuit.trimmed();
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    // As a number: leading zeros do not count, and more than 11 digits do not fit NN-NNNNNNNN-N.
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.size() > 11)
        return false;
    digits = digits.rightJustified(11, QLatin1Char('0'));

    static constexpr std::array<int, 10> weights{5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (size_t i = 0; i < weights.size(); ++i)
        sum += digits[qsizetype(i)].digitValue() * weights[i];
    // For 20-12345678-6 the sum is 148, the remainder 5 and the expected digit 6. Remainder 0
    // gives 11, taken as 0, which lets a blank CUIT pass; remainder 1 gives 10, taken as 9.
    int expected = 11 - sum % 11;
    if (expected == 11)
        expected = 0;
    else if (expected == 10)
        expected = 9;
    return digits[10].digitValue() == expected;
}

OwnMessage wrongCuitMessage(int party)
{
    return OwnMessage{QStringLiteral("Por favor verifique el número de C.U.I.T. (%1)").arg(party),
                      QStringLiteral("Error en el Número de C.U.I.T."), MessageIcon::Question, QString(), 1};
}

} // namespace dvk
