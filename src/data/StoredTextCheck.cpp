#include "StoredTextCheck.h"

namespace dvk::storedText {
namespace {

bool isControl(char16_t u)
{
    return u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0);
}

} // namespace

qsizetype firstForbidden(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == u';' || isControl(u))
            return i;
    }
    return -1;
}

QString refusal(const QString &text)
{
    const qsizetype at = firstForbidden(text);
    if (at < 0)
        return {};
    if (text[at] == QLatin1Char(';'))
        return QStringLiteral("El punto y coma (;) no puede guardarse: separa los campos del archivo para ATER.");
    return QStringLiteral("El texto tiene un carácter de control (tabulador, salto de línea u otro) "
                          "que no puede guardarse: quítelo.");
}

} // namespace dvk::storedText
