/*
 * Checks the formats that turn field values into the text shown and typed text back into values,
 * and the rule on characters that stored text may not hold. A format says how a value looks and
 * what is accepted, while the field type passed when reading decides which kind of value comes
 * out. Where only acceptance matters the tests use parse; read also gives the reason for a
 * refusal.
 */
#include "FieldFormat.h"
#include "StoredTextCheck.h"

#include <gtest/gtest.h>

using namespace dvk;

TEST(FieldFormat, ShowsEachKindAsTheWindowsDo)
{
    struct Case {
        const char *name;
        FieldFormat format;
        FieldValue value;
        QString shown;
    };
    // The third argument of amount decides whether zero is blanked, which it is unless told
    // otherwise. An integer is blanked only on request. The registry code is held as a real
    // number, yet shows no decimals: 42.0 becomes 00042.
    const std::vector<Case> cases = {
        {"amount", FieldFormat::amount(14), Decimal::fromCents(-123456789), "-1,234,567.89"},
        {"amount blank when zero", FieldFormat::amount(14), Decimal(), ""},
        {"amount zero shown", FieldFormat::amount(17, true, false), Decimal(), "0.00"},
        {"rate", FieldFormat::number(6), 1.5, "1.50"},
        {"rate zero", FieldFormat::number(6), 0.0, ""},
        {"grouped integer", FieldFormat::integer(6, true), std::int64_t(12345), "12,345"},
        {"integer blank when zero", FieldFormat::integer(6, false, true), std::int64_t(0), ""},
        {"registry code", FieldFormat::zeroPadded(5), 42.0, "00042"},
        {"date", FieldFormat::date(), Date::fromYmd(2026, 3, 5), "05/03/2026"},
        {"no date", FieldFormat::date(), Date(), ""},
        {"cuit", FieldFormat::cuit(), QString("20123456786"), "20-12345678-6"},
        {"blank cuit", FieldFormat::cuit(), QString(), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.format.display(c.value), c.shown);
    }
}

TEST(FieldFormat, ReadsBackWhatItAcceptsAndRefusesTheRest)
{
    struct Case {
        const char *typed;
        FieldFormat format;
        FieldType type;
        std::optional<FieldValue> value;
    };
    // The same digits give different values by type: 2026 read for a real field is 2026.0. Passing
    // false as the second argument of amount refuses negatives. A CUIT loses its dashes but its
    // length is not checked here, so 20-1234 is accepted as 201234. A third decimal is refused,
    // not rounded.
    const std::vector<Case> cases = {
        {"1,500.50", FieldFormat::amount(14), FieldType::Decimal, FieldValue(Decimal::fromCents(150050))},
        {"-3.2", FieldFormat::amount(14), FieldType::Decimal, FieldValue(Decimal::fromCents(-320))},
        {"-3.2", FieldFormat::amount(14, false), FieldType::Decimal, std::nullopt},
        {"12a", FieldFormat::amount(14), FieldType::Decimal, std::nullopt},
        {"1.234", FieldFormat::amount(14), FieldType::Decimal, std::nullopt},
        {"", FieldFormat::amount(14), FieldType::Decimal, FieldValue(Decimal())},
        {"31/02/2026", FieldFormat::date(), FieldType::Date, std::nullopt},
        {"5032026", FieldFormat::date(), FieldType::Date, std::nullopt},
        {"05032026", FieldFormat::date(), FieldType::Date, FieldValue(Date::fromYmd(2026, 3, 5))},
        {"1234567", FieldFormat::integer(6), FieldType::UInt32, std::nullopt},
        {"2026", FieldFormat::integer(4), FieldType::Real, FieldValue(2026.0)},
        {"20-12345678-6", FieldFormat::cuit(), FieldType::Text, FieldValue(QString("20123456786"))},
        {"20-1234", FieldFormat::cuit(), FieldType::Text, FieldValue(QString("201234"))},
        {"2.555", FieldFormat::number(6), FieldType::Real, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Compared as optionals, so a refusal matches only where one is expected.
        EXPECT_EQ(c.format.parse(QString::fromUtf8(c.typed), c.type), c.value);
    }
}

// A day that exists but that no date field holds is told as such, naming
// the dates a field holds; a text that is no day says how to write one.
TEST(FieldFormat, ADateOutsideTheFieldsRangeSaysSoNamingTheRange)
{
    struct Case {
        const char *typed;
        const char *refusal;   // part of it; empty: accepted
    };
    // Whether the day exists is settled before the range: 01/13/1800 is too early as well, but it
    // is told as invalid because there is no month 13. The last two rows are the first and last
    // days admitted.
    const Case cases[] = {
        {"01/01/1800", "«01/01/1800» está fuera de las fechas admitidas: escriba una fecha entre el 01/01/1801 y el 31/12/9999."},
        {"31/12/1800", "fuera de las fechas admitidas"},
        {"01011700", "fuera de las fechas admitidas"},
        {"31/02/2026", "no es una fecha válida: escriba día, mes y año"},
        {"01/13/1800", "no es una fecha válida"},
        {"01/01/1801", ""},
        {"31/12/9999", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const FieldFormat::Reading r = FieldFormat::date().read(QString::fromUtf8(c.typed), FieldType::Date);
        // Accepted rows must leave here. Every text contains an empty one, so the refusal check
        // below would prove nothing for them.
        if (*c.refusal == '\0') {
            EXPECT_TRUE(r.value.has_value());
            continue;
        }
        EXPECT_FALSE(r.value.has_value());
        EXPECT_TRUE(r.refusal.contains(QString::fromUtf8(c.refusal))) << r.refusal.toStdString();
    }
}

// The one rule the forms and the writers share: what no stored text may hold.
TEST(StoredTextCheck, FindsTheSeparatorAndEveryControlCharacter)
{
    // The index of the first forbidden character, or -1 for none, and a part of the reason given.
    struct Case {
        QString text;
        qsizetype at;
        const char *why;
    };
    // With several forbidden characters the first one counts, so the line break in the fifth row
    // is found at 1. The null character is appended because a literal would end at it. The control
    // range above ASCII is covered by 0x85, while 0xA0, a no-break space, lies just past it and is
    // allowed.
    const Case cases[] = {
        {QString::fromUtf8("PEÑA € Titular"), -1, ""},
        {"", -1, ""},
        {"A;B", 1, "punto y coma"},
        {"AB\t", 2, "carácter de control"},
        {"A\r\nB", 1, "carácter de control"},
        {QString("A") + QChar(0), 1, "carácter de control"},
        {QString("A") + QChar(0x1B), 1, "carácter de control"},
        {QString("A") + QChar(0x7F), 1, "carácter de control"},
        {QString("A") + QChar(0x85), 1, "carácter de control"},
        {QString("A") + QChar(0xA0), -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(storedText::firstForbidden(c.text), c.at);
        // The refusal text must be empty exactly when nothing is found. For allowed texts this
        // line does the checking, since the next one looks for an empty reason and cannot fail.
        EXPECT_EQ(storedText::refusal(c.text).isEmpty(), c.at < 0);
        EXPECT_TRUE(storedText::refusal(c.text).contains(QString::fromUtf8(c.why)));
    }
}
