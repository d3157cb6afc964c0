/*
 * Feeds fields with typed keys, pasted text and stored values, then compares the text they show
 * and the value they give back. Most tests walk a table whose rows join a format and a value type
 * to an input and its expected outcome. Where a text may be refused, reading() supplies both
 * sides, the value or the Spanish reason, and a row without a value is checked by a fragment of
 * that reason. The typing tests first show an active window and focus the field; the others use
 * fields without a window.
 */
#include "ActiveWindow.h"
#include "FieldEdit.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace dvk;

TEST(FieldEdit, LettersCannotBeTypedIntoAnAmountNorACuit)
{
    QWidget window;
    auto *amount = new FieldEdit(FieldFormat::amount(14), FieldType::Decimal, &window);
    auto *cuit = new FieldEdit(FieldFormat::cuit(), FieldType::Text, &window);
    ASSERT_TRUE(showActive(window));
    amount->setFocus();
    // The letters are dropped as they arrive and the rest keeps its order: "12a3.4x5" leaves
    // 123.45.
    QTest::keyClicks(amount, "12a3.4x5");
    EXPECT_EQ(amount->text(), "123.45");
    cuit->setFocus();
    QTest::keyClicks(cuit, "20ab123456786");
    // The value is compared here, not the text as it is displayed: the eleven digits remain once a
    // and b are dropped.
    EXPECT_EQ(cuit->value(), std::optional<FieldValue>(QString("20123456786")));
}

namespace {

struct Entry {
    const char *keys;       // typed one key at a time
    FieldFormat format;
    FieldType type;
    // Left empty when the text must be refused. The refusal below is looked at only in that case,
    // so rows with a value leave it "".
    std::optional<FieldValue> value;
    const char *refusal;    // part of the reason when there is no value
};

} // namespace

// Amounts and rates as an Argentine clerk types them, key by key: every key
// reaches the field, a decimal comma is a decimal point, a grouping is taken
// only when it is one, and a text that reads two ways is asked again.
TEST(FieldEdit, AmountsAndRatesTakeTheDecimalCommaKeyByKey)
{
    const FieldFormat amount = FieldFormat::amount(17, true, false);
    const FieldFormat positive = FieldFormat::amount(14, false);
    const FieldFormat rate = FieldFormat::number(6);
    const FieldFormat id = FieldFormat::integer(6, true);
    // Expected amounts are written in whole cents, which keeps them exact: 1500,5 has one decimal
    // digit, meaning fifty cents, and so is 150050.
    const auto cents = [](std::int64_t c) { return std::optional<FieldValue>(Decimal::fromCents(c)); };
    // The rates expected through this helper (1.5, 2.25, 100 and 0.75) are exact in binary, so
    // comparing doubles for equality is sound.
    const auto real = [](double v) { return std::optional<FieldValue>(v); };
    // A lone separator with exactly three digits after it is ambiguous: "1,500" may be 1500 or
    // 1.5. "1500,505" is not, since four digits cannot lead a grouping, so it fails for having
    // three decimals. A separator that repeats must group by threes after a first group that is
    // not 0, which rules out "1,50,000" and "0,500,000". With both signs present the last one is
    // the decimal: "1.500,50" is 150050 cents. An integer has no decimals, so "12,345" can only be
    // 12345 there.
    const std::vector<Entry> cases = {
        {"1500,50", amount, FieldType::Decimal, cents(150050), ""},
        {"1500,5", amount, FieldType::Decimal, cents(150050), ""},
        {"1500,", amount, FieldType::Decimal, cents(150000), ""},
        {"0,05", amount, FieldType::Decimal, cents(5), ""},
        {",5", amount, FieldType::Decimal, cents(50), ""},
        {"-3,2", amount, FieldType::Decimal, cents(-320), ""},
        {"1500.50", amount, FieldType::Decimal, cents(150050), ""},
        {"1,500.50", amount, FieldType::Decimal, cents(150050), ""},
        {"1.500,50", amount, FieldType::Decimal, cents(150050), ""},
        {"1,234,567", amount, FieldType::Decimal, cents(123456700), ""},
        {"1.234.567", amount, FieldType::Decimal, cents(123456700), ""},
        {"1,234,567.8", amount, FieldType::Decimal, cents(123456780), ""},
        {"1,500", amount, FieldType::Decimal, std::nullopt, "se puede leer de dos maneras. Escriba 1500 si son miles"},
        {"1.500", amount, FieldType::Decimal, std::nullopt, "se puede leer de dos maneras"},
        {"12,345", positive, FieldType::Decimal, std::nullopt, "o a lo sumo dos decimales (12,34)"},
        {"1,50,000", amount, FieldType::Decimal, std::nullopt, "los miles no están bien separados"},
        {"15,00,00", amount, FieldType::Decimal, std::nullopt, "los miles no están bien separados"},
        {"1.5,00", amount, FieldType::Decimal, std::nullopt, "los miles no están bien separados"},
        {"1,500,50", amount, FieldType::Decimal, std::nullopt, "los miles no están bien separados"},
        {"0,500,000", amount, FieldType::Decimal, std::nullopt, "los miles no están bien separados"},
        {"1500,505", amount, FieldType::Decimal, std::nullopt, "a lo sumo dos decimales"},
        {"1,5000", amount, FieldType::Decimal, std::nullopt, "a lo sumo dos decimales"},
        {",", amount, FieldType::Decimal, std::nullopt, "Escriba un número"},
        {"1,5", rate, FieldType::Real, real(1.5), ""},
        {"2,25", rate, FieldType::Real, real(2.25), ""},
        {"100,00", rate, FieldType::Real, real(100.0), ""},
        {"0.75", rate, FieldType::Real, real(0.75), ""},
        {"2,555", rate, FieldType::Real, std::nullopt, "se puede leer de dos maneras"},
        {"1000000", rate, FieldType::Real, std::nullopt, "hasta 6 caracteres"},
        {"12,345", id, FieldType::UInt32, std::optional<FieldValue>(std::int64_t(12345)), ""},
        {"1,50", id, FieldType::UInt32, std::nullopt, "los miles no están bien separados"},
    };
    QWidget window;
    ASSERT_TRUE(showActive(window));
    for (const Entry &c : cases) {
        SCOPED_TRACE(c.keys);
        // A new field for each row, so no text or state carries over; it leaves the window when
        // the row ends.
        FieldEdit edit(c.format, c.type, &window);
        edit.show();
        edit.setFocus();
        QString expected;
        for (const char *k = c.keys; *k; ++k) {
            QTest::keyClick(&edit, *k);
            expected += QLatin1Char(*k);
            // Checked after each key, so a field that dropped or regrouped something while being
            // typed into is caught at that key. The assertion ends the whole test, not just the
            // row.
            ASSERT_EQ(edit.text(), expected) << "the key '" << *k << "' did not reach the field";
        }
        const FieldFormat::Reading r = edit.reading();
        EXPECT_EQ(r.value, c.value);
        if (!c.value) {
            EXPECT_TRUE(r.refusal.contains(QString::fromUtf8(c.refusal))) << r.refusal.toStdString();
        }
    }
}

// The text a field shows for a stored value reads back as that value when
// the clerk passes through it, the display's rounding and grouping included.
TEST(FieldEdit, WhatAFieldShowsReadsBackAsItsValue)
{
    struct Case {
        FieldFormat format;
        FieldType type;
        FieldValue value;
        const char *shown;
    };
    // Two rows are special. A default Decimal shows as an empty text, and that empty text has to
    // read back as the same Decimal. The rate 1.125 shows rounded as "1.13", yet the field must
    // still give 1.125.
    const std::vector<Case> cases = {
        {FieldFormat::amount(17, true, false), FieldType::Decimal, Decimal::fromCents(150000), "1,500.00"},
        {FieldFormat::amount(14), FieldType::Decimal, Decimal::fromCents(-123456789), "-1,234,567.89"},
        {FieldFormat::amount(14), FieldType::Decimal, Decimal::fromCents(100), "1.00"},
        {FieldFormat::amount(14), FieldType::Decimal, Decimal(), ""},
        {FieldFormat::number(6), FieldType::Real, 1.5, "1.50"},
        {FieldFormat::number(6), FieldType::Real, 1.125, "1.13"},
        {FieldFormat::integer(6, true), FieldType::UInt32, std::int64_t(12345), "12,345"},
        {FieldFormat::date(), FieldType::Date, Date::fromYmd(2026, 2, 28), "28/02/2026"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        FieldEdit edit(c.format, c.type);
        edit.setValue(c.value);
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.shown));
        // For 1.125 this holds only if the field remembers the value it was given, because its
        // text alone says 1.13.
        EXPECT_EQ(edit.value(), std::optional<FieldValue>(c.value));
        // Read afresh, as typed, the display form gives the same value but where it rounds.
        if (c.value != FieldValue(1.125)) {
            EXPECT_EQ(c.format.parse(edit.text(), c.type), std::optional<FieldValue>(c.value));
        }
    }
    // Typed again after another text, the shown text is what it says.
    FieldEdit rate(FieldFormat::number(6), FieldType::Real);
    rate.setValue(1.125);
    // The field has to pass through another text first. After that, "1.13" counts as newly entered
    // and must read as 1.13, no longer as the 1.125 that had the same display.
    rate.clear();
    rate.setText("1.13");
    EXPECT_EQ(rate.value(), std::optional<FieldValue>(1.13));
}

// A pasted control character never reaches a stored text, nor a ";" the
// agency file's fields: each is refused with its reason. A text never
// stored (a folder) takes the ";".
TEST(FieldEdit, TextRefusesControlCharactersAndTheAgencySeparator)
{
    struct Case {
        QString pasted;
        FieldFormat format;
        std::optional<FieldValue> value;
        const char *refusal;
    };
    // The same "AB;123" is refused by text and capitals but taken by freeText, while a tab is
    // refused even there. The control characters go beyond ASCII: 0x85 is one in Unicode too. NUL
    // is added as a QChar because inside a plain literal it would end the string. In the last two
    // rows Ñ and € exist in Windows-1252, but Ł and Ź do not.
    const std::vector<Case> cases = {
        {"AB123CD", FieldFormat::text(8), FieldValue(QString("AB123CD")), ""},
        {"AB;123", FieldFormat::text(8), std::nullopt, "punto y coma"},
        {"AB;123", FieldFormat::capitals(8), std::nullopt, "punto y coma"},
        {"AB;123", FieldFormat::freeText(8), FieldValue(QString("AB;123")), ""},
        {"AB\t123", FieldFormat::freeText(8), std::nullopt, "carácter de control"},
        {"AB\t123", FieldFormat::text(8), std::nullopt, "carácter de control"},
        {"AB\n123", FieldFormat::text(8), std::nullopt, "carácter de control"},
        {"AB\r123", FieldFormat::text(8), std::nullopt, "carácter de control"},
        {QString("AB") + QChar(0) + "1", FieldFormat::text(8), std::nullopt, "carácter de control"},
        {QString("AB") + QChar(0x1B) + "1", FieldFormat::text(8), std::nullopt, "carácter de control"},
        {QString("AB") + QChar(0x85) + "1", FieldFormat::text(8), std::nullopt, "carácter de control"},
        {QString::fromUtf8("PEÑA €"), FieldFormat::text(20), FieldValue(QString::fromUtf8("PEÑA €")), ""},
        {QString::fromUtf8("ŁÓDŹ"), FieldFormat::text(20), std::nullopt, "Windows-1252"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pasted.toStdString());
        FieldEdit edit(c.format, FieldType::Text);
        // Goes in at the cursor, as a paste does. The field must keep the text whole, even one it
        // will refuse, so that the refusal concerns what the clerk sees.
        edit.insert(c.pasted);
        EXPECT_EQ(edit.text(), c.pasted) << "the paste did not reach the field";
        const FieldFormat::Reading r = edit.reading();
        EXPECT_EQ(r.value, c.value);
        if (!c.value) {
            EXPECT_TRUE(r.refusal.contains(QString::fromUtf8(c.refusal))) << r.refusal.toStdString();
        }
    }
}
