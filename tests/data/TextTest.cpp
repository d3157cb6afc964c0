/*
 * Checks the text helpers: trimming and fitting to a width, conversion to and from Windows-1252,
 * the length check and the comparison without case. Tables of cases drive most of the tests, and
 * SCOPED_TRACE puts the case's value into a failure. The literals are UTF-8 and become QString
 * before the helpers see them, so widths count characters, not bytes.
 */
#include "Text.h"

#include <gtest/gtest.h>

using dvk::TextError;
namespace text = dvk::text;

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

TEST(Text, TrimsOnlyTrailingBlanksAndFitsWidth)
{
    struct Case {
        const char *value;
        int width;
        const char *trimmed;
        const char *fixed;
    };
    // "Peña" takes five bytes in UTF-8 but is four characters long, so width 4 must neither cut
    // nor pad it.
    const Case cases[] = {
        {"ABC123", 8, "ABC123", "ABC123  "},
        {"ABC123   ", 8, "ABC123", "ABC123  "},
        {"  AB 12", 8, "  AB 12", "  AB 12 "},   // leading blanks matter to plates
        {"ABCDEFGHIJ", 8, "ABCDEFGHIJ", "ABCDEFGH"},
        {"ABCDEFGH  ", 8, "ABCDEFGH", "ABCDEFGH"},
        {"Peña", 4, "Peña", "Peña"},
        {"", 3, "", "   "},
        {"    ", 3, "", "   "},
        {"A\t", 3, "A\t", "A\t "},               // only spaces count as blanks
        {"ABC", 0, "ABC", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(text::trimmed(u(c.value)), u(c.trimmed));
        EXPECT_EQ(text::fixedWidth(u(c.value), c.width), u(c.fixed));
    }
}

TEST(Text, SpanishTextRoundTripsThroughWindows1252)
{
    struct Case {
        const char *value;
        QByteArray bytes;
    };
    // A hex escape swallows every hex digit that follows it. These literals work because the
    // character after each escape is not one; a byte followed by a digit or by a letter from a to
    // f needs the literal split in two.
    const Case cases[] = {
        {"", QByteArray()},
        {"PEREZ", "PEREZ"},
        {"€", "\x80"},
        {"ñÑ", "\xF1\xD1"},
        {"áéíóúü", "\xE1\xE9\xED\xF3\xFA\xFC"},
        {"ÁÉÍÓÚÜ", "\xC1\xC9\xCD\xD3\xDA\xDC"},
        {"«Nº 5ª»", "\xABN\xBA 5\xAA\xBB"},
        {"Muñoz ¿Qué? ¡Sí! 1.500 €", "Mu\xF1oz \xBFQu\xE9? \xA1S\xED! 1.500 \x80"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const QString value = u(c.value);
        EXPECT_TRUE(text::isWindows1252(value));
        EXPECT_EQ(text::toWindows1252(value), c.bytes);
        EXPECT_EQ(text::fromWindows1252(c.bytes), value);
    }
}

TEST(Text, EveryByteDecodesAndEncodesBack)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString decoded = text::fromWindows1252(all);
    // Fatal on failure, because the lines below index `decoded` up to 0x9F.
    ASSERT_EQ(decoded.size(), 256);
    // The bytes the code page leaves unassigned come back as C1 controls.
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(decoded[b].unicode(), b) << std::hex << b;
    EXPECT_EQ(decoded[0x80], QChar(0x20AC));
    EXPECT_EQ(decoded[0x9F], QChar(0x0178)); // Ÿ
    // The five unassigned bytes are part of this round trip, so U+0081 must encode back to 0x81
    // although U+0080 is refused further down.
    EXPECT_EQ(text::toWindows1252(decoded), all);
}

TEST(Text, RefusesCharactersOutsideTheCodePage)
{
    const char *refused[] = {"☺", "中", "Ł", "😀", "\xC2\x80" /* U+0080 has no byte */};
    for (const char *ch : refused) {
        SCOPED_TRACE(ch);
        // Accepted characters stand on both sides, so the message has to pick out the right one.
        // The emoji is two UTF-16 units and must be quoted whole.
        const QString value = u("ab") + u(ch) + u("ñ");
        EXPECT_FALSE(text::isWindows1252(value));
        try {
            text::toWindows1252(value);
            ADD_FAILURE() << "no exception";
        } catch (const TextError &e) {
            EXPECT_EQ(u(e.what()),
                      u("El carácter «") + u(ch)
                          + u("» no puede escribirse en el juego de caracteres Windows-1252"));
        }
        // Width 80 is ample for this text, so the exception can only be about the character.
        EXPECT_THROW(text::check(value, 80), TextError);
    }
}

TEST(Text, CheckRefusesTooLongButIgnoresTrailingBlanks)
{
    EXPECT_NO_THROW(text::check(u("ABCDEFGH"), 8));
    EXPECT_NO_THROW(text::check(u("ABCDEFGH    "), 8));
    EXPECT_NO_THROW(text::check(u("Ñandú €"), 8));
    EXPECT_NO_THROW(text::check(QString(), 0));
    try {
        // The leading blank counts and makes nine characters, while the four trailing blanks above
        // did not.
        text::check(u(" ABCDEFGH"), 8);
        FAIL() << "no exception";
    } catch (const TextError &e) {
        EXPECT_STREQ(e.what(), "El texto excede los 8 caracteres del campo");
    }
}

TEST(Text, ComparesWithoutCaseOrTrailingBlanks)
{
    struct Case {
        const char *a;
        const char *b;
        int sign;
    };
    const Case cases[] = {
        {"abc", "ABC", 0},
        {"abc   ", "ABC", 0},
        {"peña", "PEÑA ", 0},
        {"abc", "abd", -1},
        {"ABD", "abc", 1},
        {"ab", "abc", -1},
        {" abc", "abc", -1}, // leading blanks count
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        const int got = text::compareNoCase(u(c.a), u(c.b));
        // Reduces the result to -1, 0 or 1, as only its sign is compared: 5 gives 1 - 0 = 1, and
        // -5 gives 0 - 1 = -1.
        EXPECT_EQ((got > 0) - (got < 0), c.sign);
    }
}

} // namespace
