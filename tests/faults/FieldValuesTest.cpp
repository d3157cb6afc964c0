/*
 * Sets text and dates on records held in memory and expects either a FieldError or the value
 * accepted. The text cases run from a table of record, field and value, the dates from a list of
 * day numbers, and the limits of Date::fromYmd close the test. The test itself opens no table: the
 * records come from the table definitions alone.
 */
#include "StoreFixture.h"

using namespace dvk;

using FieldValues = StoreFixture;

// What reaches the table layer however it was typed or pasted: a value that
// would break a line of a text file, a field of the agency file, or the day
// reckoning is refused, and the buffer keeps what it had.
TEST_F(FieldValues, ControlCharactersSeparatorsAndDaysOutOfRangeAreRefused)
{
    Record receipt(tableDef(TableId::Recibos));
    Record directory(tableDef(TableId::BaseCuit));
    Record settings(tableDef(TableId::Dorvika));
    struct Case {
        const char *name;
        Record *record;
        const char *field;
        // A QString, since a plain C string would end at the NUL of one case.
        QString text;
        bool refused;
    } cases[] = {
        {"CR in a plate", &receipt, "DOMINIO", QStringLiteral("AB\r123"), true},
        {"LF in a condition", &receipt, "CONDICION", QStringLiteral("COMPRA\nDOR"), true},
        {"TAB in a CUIT", &receipt, "CUIT_2", QStringLiteral("20\t123"), true},
        {"NUL in a name", &directory, "NOMBRE", QString(QChar(0)) + QStringLiteral("PEREZ"), true},
        {"DEL in a name", &directory, "NOMBRE", QStringLiteral("PEREZ\x7f"), true},
        {"a C1 control", &directory, "NOMBRE", QStringLiteral("PEREZ") + QChar(0x85), true},
        {"; in a condition", &receipt, "CONDICION", QStringLiteral("COMPRADOR;VEND"), true},
        {"; in a plate", &receipt, "DOMINIO", QStringLiteral("AB;123"), true},
        {"; in the registry's CUIT", &settings, "CUIT", QStringLiteral("30;7"), true},
        {"; in a name, which the agency never gets", &directory, "NOMBRE", QStringLiteral("PEREZ; JUAN"), false},
        {"accents and signs", &directory, "NOMBRE", QStringLiteral("MUÑOZ & CÍA. S.R.L. - 50%"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A known value goes in first, so that a refusal which cleared the field would show.
        c.record->setText(c.field, QStringLiteral("ANTES"));
        if (c.refused) {
            EXPECT_THROW(c.record->setText(c.field, c.text), FieldError);
            EXPECT_EQ(c.record->text(c.field), "ANTES");
        } else {
            EXPECT_NO_THROW(c.record->setText(c.field, c.text));
            // Accepted text must come back unchanged, accents and signs included.
            EXPECT_EQ(c.record->text(c.field), c.text);
        }
    }

    // The accepted range runs from 4 to 2994626, tested on both sides of each end; 0 lies outside
    // it and is accepted all the same.
    struct Day {
        std::int32_t number;
        bool refused;
    } days[] = {{-1, true}, {1, true}, {3, true}, {4, false}, {2994626, false}, {2994627, true}, {0x7FFFFFFF, true}, {0, false}};
    for (const Day &d : days) {
        SCOPED_TRACE(d.number);
        if (d.refused)
            EXPECT_THROW(receipt.setDate("FECHACOBRO", Date::fromDayNumber(d.number)), FieldError);
        else
            EXPECT_NO_THROW(receipt.setDate("FECHACOBRO", Date::fromDayNumber(d.number)));
    }
    // From 1801-01-01 to this day are 8199 years with 1988 leap days, 2994623 days in all, which
    // makes 1801-01-01 day 4, the lowest accepted above.
    EXPECT_EQ(Date::fromYmd(9999, 12, 31).dayNumber(), 2994626);
    // A date just past either end becomes null instead of throwing.
    EXPECT_TRUE(Date::fromYmd(10000, 1, 1).isNull());
    EXPECT_TRUE(Date::fromYmd(1800, 12, 31).isNull());
}
