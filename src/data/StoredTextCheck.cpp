/*
 * Finds the first character that a stored text may not hold and words the refusal for it, with
 * refusal() taking both verdict and position from firstForbidden().
 */
#include "StoredTextCheck.h"

#include "Text.h"

namespace dvk::storedText {

qsizetype firstForbidden(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text::unfitInStoredText(text[i].unicode()))
            return i;
    }
    return -1;
}

QString refusal(const QString &text)
{
    const qsizetype at = firstForbidden(text);
    if (at < 0)
        return {};
    // Only the first offender picks the message: "a;" followed by a tab gets this one.
    if (text[at] == QLatin1Char(';'))
        return QStringLiteral("El punto y coma (;) no puede guardarse: separa los campos del archivo para ATER.");
    return QStringLiteral("El texto tiene un carácter de control (tabulador, salto de línea u otro) "
                          "que no puede guardarse: quítelo.");
}

} // namespace dvk::storedText
