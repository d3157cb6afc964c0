/*
 * Finds the first character of a text that an export cannot carry and builds the Spanish sentence
 * telling the clerk where it is. The firstIn() overloads describe the character, and the refusal
 * functions add the receipt or settings record, the field and the output. An empty string means
 * there is nothing to refuse, so callers test for that.
 */
#include "UnfitText.h"

#include "Text.h"

namespace dvk::unfitText {
namespace {

QString described(char32_t c)
{
    switch (c) {
    case U';': return QStringLiteral("un punto y coma (;)");
    case U'\t': return QStringLiteral("un tabulador");
    case U'\r': return QStringLiteral("un retorno de carro");
    case U'\n': return QStringLiteral("un salto de línea");
    case 0: return QStringLiteral("un carácter nulo");
    // The code is given in decimal: an escape character, 0x1B, reads "código 27".
    default: return QStringLiteral("un carácter de control (código %1)").arg(std::uint32_t(c));
    }
}

QString competenceName(Competence c)
{
    return c == Competence::Cars ? QStringLiteral("autos") : QStringLiteral("motos");
}

QString refusal(const QString &who, const QString &field, const QString &found, const QString &output)
{
    // The numbers decide the order, not the parameters: %2 is the finding and %3 the field.
    return QStringLiteral("%1 tiene %2 en %3, que %4 no admite. Corríjalo y exporte de nuevo.")
        .arg(who, found, field, output);
}

template <typename Text>
QString receiptRefusalOf(Competence competence, std::int64_t number, const std::array<Text, 4> &texts,
                         const QString &output)
{
    // Stops at the first unfit text in field order. A receipt with two bad fields is refused for
    // the second one on the next export, once the first is corrected.
    for (size_t i = 0; i < texts.size(); ++i)
        if (const QString found = firstIn(texts[i]); !found.isEmpty())
            return refusal(QStringLiteral("El recibo %1 de %2").arg(number).arg(competenceName(competence)),
                           receiptFields()[i], found, output);
    return {};
}

} // namespace

QString firstIn(std::string_view utf8)
{
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            if (text::unfitInStoredText(b))
                return described(b);
            continue;
        }
        // Only two-byte sequences reach the C1 range; longer ones are skipped whole.
        if ((b & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            // The low five bits of the first byte and the low six of the second make the code: C2
            // 85 gives 2 << 6 | 5, which is 0x85.
            const char32_t c = char32_t(b & 0x1F) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
            if (text::unfitInStoredText(c))
                return described(c);
        }
        // Leaves `i` on the last byte of the sequence, for the loop's own ++i to step past it: E2
        // 82 AC is crossed as one character.
        while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80)
            ++i;
    }
    return {};
}

QString firstIn(QStringView value)
{
    // UTF-16 units can be tested one by one: the halves of a surrogate pair start at D800, far
    // above the control codes and the semicolon.
    for (const QChar c : value)
        if (text::unfitInStoredText(c.unicode()))
            return described(c.unicode());
    return {};
}

const std::array<QString, 4> &receiptFields()
{
    // Matched by index with the texts given to receiptRefusal(); reordering one without the other
    // would make the message name the wrong field.
    static const std::array<QString, 4> names = {QStringLiteral("Dominio"), QStringLiteral("CUIT 1"),
                                                 QStringLiteral("Condición"), QStringLiteral("CUIT 2")};
    return names;
}

QString receiptRefusal(Competence competence, std::int64_t number, const std::array<std::string_view, 4> &texts,
                       const QString &output)
{
    return receiptRefusalOf(competence, number, texts, output);
}

QString receiptRefusal(Competence competence, std::int64_t number, const std::array<QStringView, 4> &texts,
                       const QString &output)
{
    return receiptRefusalOf(competence, number, texts, output);
}

QString settingsRefusal(Competence competence, const QString &field, std::string_view utf8, const QString &output)
{
    const QString found = firstIn(utf8);
    if (found.isEmpty())
        return {};
    const QString who = competence == Competence::Cars ? QStringLiteral("El registro principal") : QStringLiteral("El registro de motos");
    return refusal(who, field, found, output);
}

} // namespace dvk::unfitText
