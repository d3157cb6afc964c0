/*
 * Checks what saving a receipt does, from the questions it asks to the rows it writes. Most tests
 * start from a valid insert, spoil one or more values, queue the user's answers and call save,
 * whose outcome is Stored, Stopped at a field, StoreFailed with an error, or Viewed. The tables
 * are then read back to see what really arrived. An insert already holds a row with its number
 * from the moment it opens, so "nothing stored" means that this row is still blank, not that it is
 * absent. A stopped form stays usable, and several tests correct it and save again.
 */
#include "ReceiptFixture.h"

#include <functional>

using namespace dvk;
using F = ReceiptField;
using Kind = ReceiptRules::SaveOutcome::Kind;

namespace {

// Answer 1 goes on with the save and answer 2 returns to the field in doubt. The bar separates the
// two button labels, and the ampersand marks each one's shortcut letter.
OwnMessage doubt(const char *text)
{
    return {QString::fromUtf8(text), QStringLiteral("Posible ERROR"), MessageIcon::Exclamation,
            QStringLiteral("Co&ntinua|&Corrige"), 2};
}

// Here too 1 goes on and 2 does not. For the tax below the minimum, "No" does not stop the save at
// once but leads to a second question, the offer to correct it.
OwnMessage verify(const char *text)
{
    return {QString::fromUtf8(text), QStringLiteral("VERIFIQUE"), MessageIcon::Exclamation, QStringLiteral("&Si|&No"), 2};
}

const OwnMessage plateMessage{QStringLiteral("El Formato del Dominio no es Correcto"), QStringLiteral("Posible ERROR"),
                              MessageIcon::Exclamation, QStringLiteral("&Acepta|&Corrige"), 2};
// There are no labels to choose between: the one answer, 1, sends the user back to the CUIT. A
// wrong check digit therefore stops the save, unlike the doubts, which can be accepted.
const OwnMessage cuit1Message{QStringLiteral("Por favor verifique el número de C.U.I.T. (1)"),
                              QStringLiteral("Error en el Número de C.U.I.T."), MessageIcon::Question, QString(), 1};
const OwnMessage cuit2Message{QStringLiteral("Por favor verifique el número de C.U.I.T. (2)"),
                              QStringLiteral("Error en el Número de C.U.I.T."), MessageIcon::Question, QString(), 1};
const OwnMessage actDateMessage{QStringLiteral("La Fecha del Acto no puede ser posterior a la fecha de cobro"),
                                QStringLiteral("Posible ERROR"), MessageIcon::Information, QStringLiteral("&Corrige"), 1};
// The party labels of category 10 at their full 20 characters.
const OwnMessage noCuit1Message = doubt("No ha completado el CUIT de Vendedor            ");
const OwnMessage noCuit2Message = doubt("No ha completado el CUIT de Comprador           ");
const OwnMessage noConditionMessage = doubt("No ha completado en condicion de ?");
const OwnMessage totalMessage = doubt("EL Total no coincide con las sumas de Sellado + Fojas ");
const OwnMessage taxMessage = doubt("EL Sellado no coincide con el cálculo según alícuota ");
const OwnMessage belowMinimumMessage = verify("El sellado es menor que el minimo permitido. Continua..? ");
// Asked only after "No" to the tax below the minimum. Here 1 raises the tax to the minimum and 2
// leaves it as typed; both end at the tax field.
const OwnMessage correctMessage{QStringLiteral("Corrige automáticamente..? "), QStringLiteral("ATENCIÓN"),
                                MessageIcon::Exclamation, QStringLiteral("&Si|&No"), 1};
const OwnMessage fineMessage = verify("Ha ingresado Multa, pero no Intereses. Continua..? ");
const OwnMessage interestMessage = verify("Ha ingresado Intereses, pero no Multa. Continua..? ");

} // namespace

using ReceiptSave = ReceiptFixture;

TEST_F(ReceiptSave, AValidReceiptIsStoredAndBecomesTheFieldHistory)
{
    auto f = validInsert();
    const auto outcome = f->rules.save();
    ASSERT_EQ(outcome.kind, Kind::Stored);
    // A receipt with nothing in doubt is stored without a single question.
    EXPECT_TRUE(f->window.asked.empty());
    const auto row = stored(Competence::Cars, 1);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->sameValues(f->rec()));
    EXPECT_EQ(row->decimal("TOTAL"), pesos(1800));
    // Saving fills the row reserved on opening instead of adding another, so the count stays at 1.
    EXPECT_EQ(receiptCount(Competence::Cars), 1);
    // The stored receipt becomes the history of its own table; the motorcycle table still has
    // none.
    const auto &history = f->session.fieldHistory(TableId::Recibos);
    ASSERT_TRUE(history);
    EXPECT_TRUE(history->sameValues(*row));
    EXPECT_FALSE(f->session.fieldHistory(TableId::RecibosM));
}

TEST_F(ReceiptSave, EachCheckStopsWithItsMessageAtItsField)
{
    // Each case spoils a single value so that exactly one question is asked. It gives the answer
    // that stops the save there and the field where the user must land.
    struct Case {
        const char *what;
        std::function<void(ReceiptForm &)> spoil;
        OwnMessage message;
        int answer;
        F stopAt;
    };
    // The amounts miss by one cent to show that the comparison is exact: a total of 1799.99
    // against 1800.00, a tax of 1499.99 against 1500.00. setAmounts keeps the total in step with
    // its parts, so the tax case does not trip over the total first. When only a fine or only
    // interest is given, the save stops at the one left empty.
    const Case cases[] = {
        {"plate", [](ReceiptForm &f) { f.rec().setText("DOMINIO", "AB123"); }, plateMessage, 2, F::Plate},
        {"CUIT 1 digit", [](ReceiptForm &f) { f.rec().setText("CUIT_1", "20123456785"); }, cuit1Message, 1, F::Cuit1},
        {"CUIT 2 digit", [](ReceiptForm &f) { f.rec().setText("CUIT_2", "20000000010"); }, cuit2Message, 1, F::Cuit2},
        {"act date", [](ReceiptForm &f) { f.rec().setDate("FECHAACTO", Date::fromYmd(2026, 3, 11)); }, actDateMessage, 1,
         F::ActDate},
        // A blank CUIT passes its check digit and is asked for instead.
        {"no CUIT 1", [](ReceiptForm &f) { f.rec().setText("CUIT_1", ""); }, noCuit1Message, 2, F::Cuit1},
        {"no CUIT 2", [](ReceiptForm &f) { f.rec().setText("CUIT_2", ""); }, noCuit2Message, 2, F::Cuit2},
        // A category without a second party names the field, not a blank role.
        {"no CUIT 2 without its role",
         [](ReceiptForm &f) {
             f.rec().setInteger("ID_RUBRO", 30);
             f.rec().setText("CUIT_2", "");
             // The id was written directly into the record. Without this the rules would still
             // hold category 10, and the message would name its second party.
             f.rules.refresh();
         },
         doubt("No ha completado el Cuit 2"), 2, F::Cuit2},
        {"condition", [](ReceiptForm &f) { f.rec().setText("CONDICION", ""); }, noConditionMessage, 2, F::Condition},
        {"total", [](ReceiptForm &f) { f.rec().setDecimal("TOTAL", pesos(1799.99)); }, totalMessage, 2, F::Total},
        {"tax", [](ReceiptForm &f) { setAmounts(f, pesos(1499.99), {}, {}, pesos(300)); }, taxMessage, 2, F::StampTax},
        {"fine", [](ReceiptForm &f) { setAmounts(f, pesos(1500), pesos(10), {}, pesos(300)); }, fineMessage, 2,
         F::Interest},
        {"interest", [](ReceiptForm &f) { setAmounts(f, pesos(1500), {}, pesos(10), pesos(300)); }, interestMessage, 2,
         F::Fine},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto f = validInsert();
        c.spoil(*f);
        f->window.answers = {c.answer};
        const auto outcome = f->rules.save();
        EXPECT_EQ(outcome.kind, Kind::Stopped);
        EXPECT_EQ(outcome.field, c.stopAt);
        ASSERT_EQ(f->window.asked.size(), 1u);
        expectMessage(f->window.asked[0], c.message);
        ASSERT_FALSE(f->window.focused.empty());
        // Only the last move of the focus counts, since that is where the user ends up.
        EXPECT_EQ(f->window.focused.back(), c.stopAt);
        // The row is there because opening the insert reserved it; its blank plate shows that the
        // save wrote nothing to it.
        EXPECT_TRUE(stored(Competence::Cars, 1)->text("DOMINIO").isEmpty()) << "nothing stored";
    }
}

TEST_F(ReceiptSave, AcceptingEveryDoubtAsksInOrderAndStoresTheComputedValues)
{
    auto f = validInsert();
    f->rec().setText("DOMINIO", "abc123");
    f->rec().setText("CUIT_1", "");
    f->rec().setText("CUIT_2", "");
    f->rec().setText("CONDICION", "");
    // A tax of 400 is below both the computed 1500 and the minimum of 500, and a fine without
    // interest adds one more question.
    setAmounts(*f, pesos(400), pesos(10), {}, pesos(300));
    // The total must be spoilt after setAmounts, which would otherwise put the matching sum back.
    f->rec().setDecimal("TOTAL", pesos(1));
    // One acceptance for each of the eight questions expected below. Their order is part of the
    // rule and is compared one by one.
    f->window.answers = {1, 1, 1, 1, 1, 1, 1, 1};

    const auto outcome = f->rules.save();
    ASSERT_EQ(outcome.kind, Kind::Stored);
    const std::vector<OwnMessage> expected{plateMessage,   noCuit1Message, noCuit2Message,      noConditionMessage,
                                           totalMessage,   taxMessage,     belowMinimumMessage, fineMessage};
    ASSERT_EQ(f->window.asked.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        expectMessage(f->window.asked[i], expected[i]);

    const auto row = stored(Competence::Cars, 1);
    EXPECT_EQ(row->text("DOMINIO"), "abc123");
    // The blank capacity was accepted, yet the row gets the category's own: the category has the
    // last word when the receipt is stored.
    EXPECT_EQ(row->text("CONDICION"), "Titular");
    EXPECT_EQ(row->decimal("SELLADO"), pesos(400));   // the tax itself is never recomputed
    EXPECT_EQ(row->decimal("SELLADOCALC"), pesos(410));
    // The total typed as 1 is replaced by 400 + 10 + 300 = 710, so accepting that doubt accepts
    // the computed sum, not the typed one.
    EXPECT_EQ(row->decimal("TOTAL"), pesos(710));
}

TEST_F(ReceiptSave, BelowTheMinimumOffersToCorrectIt)
{
    // The answer is the one to the offer to correct: 1 gives the minimum of 500, 2 keeps 150. The
    // marker follows the choice, and its text has no accent here, unlike the one set when the tax
    // is proposed.
    struct Case {
        int answer;
        double tax;
        const char *marker;
    };
    for (const Case &c : {Case{1, 500, "Minimo"}, Case{2, 150, "---->"}}) {
        SCOPED_TRACE(c.answer);
        auto f = validInsert();
        f->rec().setDecimal("BASEIMPONIBLE", pesos(10000));   // 1.5 % is 150.00, the minimum 500.00
        setAmounts(*f, pesos(150), {}, {}, pesos(300));
        // The first 2 declines to go on below the minimum; the second answer decides on the
        // correction. Either way the save stops, so the user sees the tax before saving again.
        f->window.answers = {2, c.answer};
        const auto outcome = f->rules.save();
        EXPECT_EQ(outcome.kind, Kind::Stopped);
        EXPECT_EQ(outcome.field, F::StampTax);
        ASSERT_EQ(f->window.asked.size(), 2u);
        expectMessage(f->window.asked[0], belowMinimumMessage);
        expectMessage(f->window.asked[1], correctMessage);
        EXPECT_EQ(f->rec().decimal("SELLADO"), pesos(c.tax));
        EXPECT_EQ(f->rules.minimumMarker(), QString::fromUtf8(c.marker));
        // Landing on "Sellado" recomputed the sums.
        EXPECT_EQ(f->rec().decimal("TOTAL"), pesos(c.tax + 300));
    }

    // The same correction once more, this time followed by a second save to show that the
    // corrected tax is accepted.
    auto f = validInsert();
    f->rec().setDecimal("BASEIMPONIBLE", pesos(10000));
    setAmounts(*f, pesos(150), {}, {}, pesos(300));
    f->window.answers = {2, 1};
    f->rules.save();
    EXPECT_EQ(f->rules.save().kind, Kind::Stored);   // checks 8, 9 and 10 pass now
    // Still the two questions of the first save: the second one asked nothing. A tax equal to the
    // minimum is neither too low nor reported as different from the computed 150.00.
    EXPECT_EQ(f->window.asked.size(), 2u);
}

TEST_F(ReceiptSave, FineAndInterestTogetherAskNothing)
{
    auto f = validInsert();
    // The fine and interest questions come up only when one of them is missing. The total stored
    // is 1500 + 10 + 5 + 300 = 1815.
    setAmounts(*f, pesos(1500), pesos(10), pesos(5), pesos(300));
    EXPECT_EQ(f->rules.save().kind, Kind::Stored);
    EXPECT_TRUE(f->window.asked.empty());
    EXPECT_EQ(stored(Competence::Cars, 1)->decimal("TOTAL"), pesos(1815));
}

TEST_F(ReceiptSave, ATaxAtTheMinimumNeverRaisesTheCalculationCheck)
{
    struct Case {
        double base;
        double rate;
    };
    // The computed tax is 1500.00, 0.00 and 0.99 in turn, and none of them is the 500.00 entered.
    // A tax exactly at the category's minimum passes whether the calculation gives more or less.
    for (const Case &c : {Case{100000, 1.5}, Case{0, 0}, Case{1, 99}}) {
        SCOPED_TRACE(c.base);
        auto f = validInsert();
        f->rec().setDecimal("BASEIMPONIBLE", pesos(c.base));
        f->rec().setReal("ALICUOTA", c.rate);
        setAmounts(*f, pesos(500), {}, {}, pesos(300));
        EXPECT_EQ(f->rules.save().kind, Kind::Stored);
        EXPECT_TRUE(f->window.asked.empty());
    }
}

TEST_F(ReceiptSave, AProposedTaxNeverRaisesTheCalculationCheck)
{
    struct Case {
        int category;
        double base;
        double tax;
    };
    // base × rate ÷ 100 is 4.99995 and 499.99995: compared at the cent.
    for (const Case &c : {Case{30, 333.33, 5.00}, Case{10, 33333.33, 500.00}}) {
        SCOPED_TRACE(c.base);
        auto f = validInsert();
        // The steps follow a user's path, and each one prepares the next. Leaving the category
        // loads it, entering the plate takes its rate, entering the base clears the old tax, and
        // entering the tax proposes a new one from the base just typed.
        f->rec().setInteger("ID_RUBRO", c.category);
        f->rules.leave(F::CategoryId);
        f->rules.enter(F::Plate);
        f->rules.enter(F::Base);
        f->rec().setDecimal("BASEIMPONIBLE", pesos(c.base));
        f->rules.enter(F::StampTax);
        ASSERT_EQ(f->rec().decimal("SELLADO"), pesos(c.tax));
        // In the second case 499.99995 rounds to exactly the minimum of 500.00, and the marker
        // still says computed. Comparing before rounding would give the minimum instead.
        EXPECT_EQ(f->rules.minimumMarker(), "---->");
        EXPECT_EQ(f->rules.save().kind, Kind::Stored);
        EXPECT_TRUE(f->window.asked.empty());
    }
}

TEST_F(ReceiptSave, OnChangeTheTaxIsKeptAndTheCalculationCheckWarns)
{
    storeValid();
    auto f = storedForm(Request::Change);
    // On an insert this would clear the tax; on a change the stored amount must survive.
    f->rules.enter(F::Base);
    EXPECT_EQ(f->rec().decimal("SELLADO"), pesos(1500));
    f->rec().setDecimal("BASEIMPONIBLE", pesos(200000));
    // Entering the tax proposes nothing either, and the marker stays blank. The new base would
    // give 200000 × 1.5 % = 3000, so the 1500 kept is now in doubt, and only saving says so.
    f->rules.enter(F::StampTax);
    EXPECT_EQ(f->rec().decimal("SELLADO"), pesos(1500));
    EXPECT_EQ(f->rules.minimumMarker(), "");

    f->window.answers = {2};
    const auto outcome = f->rules.save();
    EXPECT_EQ(outcome.kind, Kind::Stopped);
    EXPECT_EQ(outcome.field, F::StampTax);
    ASSERT_EQ(f->window.asked.size(), 1u);
    expectMessage(f->window.asked[0], taxMessage);

    // Accepting the doubt stores the new base with the old tax, in the same row.
    f->window.answers = {1};
    EXPECT_EQ(f->rules.save().kind, Kind::Stored);
    EXPECT_EQ(stored(Competence::Cars, 1)->decimal("BASEIMPONIBLE"), pesos(200000));
    EXPECT_EQ(receiptCount(Competence::Cars), 1);
}

TEST_F(ReceiptSave, AHandTypedRateAndCopiesFeeAreReplacedOnSave)
{
    auto f = validInsert();
    // Entering the plate sets the category's rate, so the hand-typed rate has to come after it.
    f->rules.enter(F::Plate);
    f->rec().setReal("ALICUOTA", 2.0);
    setAmounts(*f, pesos(1500), {}, {}, pesos(999));
    f->window.answers = {1};   // the hand rate does not give 1500.00
    ASSERT_EQ(f->rules.save().kind, Kind::Stored);
    expectMessage(f->window.asked.at(0), taxMessage);
    // The row takes the category's rate of 1.5 and the fee for two copies at 150, not the 2.0 and
    // 999 typed. The total follows the corrected fee: 1500 + 300.
    const auto row = stored(Competence::Cars, 1);
    EXPECT_EQ(row->real("ALICUOTA"), 1.5);
    EXPECT_EQ(row->decimal("IMPORTEFOJAS"), pesos(300));
    EXPECT_EQ(row->decimal("TOTAL"), pesos(1800));
}

// The total follows the copies at once, so there is no mismatch to warn about.
TEST_F(ReceiptSave, CopiesChangedWithoutPassingTheTotalAreInTheStoredTotal)
{
    auto f = validInsert();
    f->rec().setReal("FOJAS", 3);
    f->rules.leave(F::Copies);
    // Three copies at 150 make 450, on top of the tax of 1500. Saving then compares the total with
    // sums that already agree.
    EXPECT_EQ(f->rec().decimal("TOTAL"), pesos(1950));
    EXPECT_EQ(f->rules.save().kind, Kind::Stored);
    EXPECT_TRUE(f->window.asked.empty());
    EXPECT_EQ(stored(Competence::Cars, 1)->decimal("TOTAL"), pesos(1950));
}

TEST_F(ReceiptSave, AMissingCategoryCannotBeStoredWithoutChoosingOne)
{
    auto f = validInsert();
    f->rec().setInteger("ID_RUBRO", 99);
    f->rules.refresh();
    // Saving opens the list itself when the category does not exist. Closed without a choice, it
    // stops the save at the category.
    f->window.categoryPicks = {std::nullopt};
    auto outcome = f->rules.save();
    EXPECT_EQ(outcome.kind, Kind::Stopped);
    EXPECT_EQ(outcome.field, F::CategoryId);
    EXPECT_EQ(f->window.categoryListStartedAt, std::vector<std::int64_t>{99});
    EXPECT_EQ(f->rec().text("CONDICION"), "");
    // The reserved row still has no category: 99 was not written to it.
    EXPECT_EQ(stored(Competence::Cars, 1)->integer("ID_RUBRO"), 0);

    // Choosing 20 lets the save go on, but the capacity and rate lost with the missing category
    // are still blank during the checks, hence two doubts. The category's own values go into the
    // row at the end.
    f->window.categoryPicks = {20};
    f->window.answers = {1, 1};   // no capacity, and a rate of zero no longer gives the tax
    outcome = f->rules.save();
    EXPECT_EQ(outcome.kind, Kind::Stored);
    expectMessage(f->window.asked.at(0), noConditionMessage);
    expectMessage(f->window.asked.at(1), taxMessage);
    const auto row = stored(Competence::Cars, 1);
    EXPECT_EQ(row->integer("ID_RUBRO"), 20);
    EXPECT_EQ(row->real("ALICUOTA"), 2.0);
    EXPECT_EQ(row->text("CONDICION"), "Propietario");
}

TEST_F(ReceiptSave, AnAmountBeyondItsFieldStopsTheSaveAtItsSource)
{
    auto f = validInsert();
    // The copies were changed without leaving their field, so the overflow of 999 × 150 =
    // 149,850.00 is first met by the save itself. It stops at the number of copies, the source of
    // the amount, and the reserved row keeps its zero total.
    f->rec().setReal("FOJAS", 999);
    f->window.answers = {1};
    const auto outcome = f->rules.save();
    EXPECT_EQ(outcome.kind, Kind::Stopped);
    EXPECT_EQ(outcome.field, F::Copies);
    ASSERT_EQ(f->window.asked.size(), 1u);
    EXPECT_TRUE(f->window.asked[0].text.contains("Reposic. Copias"));
    EXPECT_EQ(stored(Competence::Cars, 1)->decimal("TOTAL"), Decimal());
}

TEST_F(ReceiptSave, ANameTypedForABlankCuitIsStoredUnderABlankCuit)
{
    auto f = validInsert();
    f->rec().setText("CUIT_1", "");
    // Leaving the blank CUIT opens its name field, which a found CUIT had closed.
    f->rules.leave(F::Cuit1);
    ASSERT_TRUE(f->rules.nameEnabled(1));
    f->rules.setName(1, "SIN CUIT SA");
    f->window.answers = {1};
    ASSERT_EQ(f->rules.save().kind, Kind::Stored);
    expectMessage(f->window.asked.at(0), noCuit1Message);
    // The blank CUIT serves as a key like any other: the name is found again under it.
    EXPECT_EQ(directoryName(""), "SIN CUIT SA");
}

// Saving adds a name for a CUIT that the directory lacks and leaves an existing entry alone. Of
// the two names set here, only the second therefore reaches it.
TEST_F(ReceiptSave, NewNamesAreAddedAndExistingOnesNeverChanged)
{
    auto f = validInsert();
    f->rules.setName(1, "OTRO NOMBRE");   // the form keeps this field closed; the directory wins anyway
    f->rules.setName(2, "GOMEZ ANA");
    ASSERT_EQ(f->rules.save().kind, Kind::Stored);
    EXPECT_EQ(directoryName("20123456786"), "PEREZ JUAN");
    EXPECT_EQ(directoryName("20000000060"), "GOMEZ ANA");
}

// Both competences share one directory. The name goes in with the motorcycle receipt, so that save
// must come before the car form looks the CUIT up.
TEST_F(ReceiptSave, ACuitAddedFromAMotorcycleReceiptIsFoundByTheCarForm)
{
    auto moto = validInsert(Competence::Motorcycles);
    moto->rec().setText("CUIT_2", "20000000019");
    moto->rules.setName(2, "MOTOS DEL SUR SRL");
    ASSERT_EQ(moto->rules.save().kind, Kind::Stored);

    auto car = validInsert(Competence::Cars);
    car->rec().setText("CUIT_1", "20000000019");
    car->rules.leave(F::Cuit1);
    EXPECT_EQ(car->rules.name(1), "MOTOS DEL SUR SRL");
    EXPECT_FALSE(car->rules.nameEnabled(1));
}

TEST_F(ReceiptSave, PlateSetByCompetenceAndRegistryCode)
{
    // A motorcycle receipt uses the motorcycle plates whatever the code. A car receipt uses them
    // too from 30000 on, so "ABC123" passes at 29999 and is questioned at 30000, and "123ABC" the
    // other way round.
    struct Case {
        Competence competence;
        double carRegistryCode;
        const char *plate;
        bool warned;
    };
    const Case cases[] = {
        {Competence::Motorcycles, 1234, "ABC123", true},  {Competence::Motorcycles, 1234, "123ABC", false},
        {Competence::Motorcycles, 1234, "A123BCD", false}, {Competence::Cars, 30000, "ABC123", true},
        {Competence::Cars, 30000, "123ABC", false},       {Competence::Cars, 29999, "ABC123", false},
        {Competence::Cars, 29999, "123ABC", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.plate) + " " + std::to_string(c.carRegistryCode));
        // The code has to be in the settings before the form is created.
        setRegistryCode("*", c.carRegistryCode);
        auto f = validInsert(c.competence);
        f->rec().setText("DOMINIO", c.plate);
        // Queued for every case, though only those with a warning use it.
        f->window.answers = {2};
        const auto outcome = f->rules.save();
        EXPECT_EQ(outcome.kind, c.warned ? Kind::Stopped : Kind::Stored);
        EXPECT_EQ(f->window.asked.size(), c.warned ? 1u : 0u);
    }
}

TEST_F(ReceiptSave, ADuplicateOrderNumberIsRefusedAndTheFormStaysOpen)
{
    storeValid();
    // Opening this insert reserved number 2. Typing 1 over it collides with the receipt already
    // stored.
    auto f = validInsert();
    ASSERT_EQ(f->rec().integer("NRORECIBO"), 2);
    f->rec().setInteger("NRORECIBO", 1);
    const auto outcome = f->rules.save();
    ASSERT_EQ(outcome.kind, Kind::StoreFailed);
    EXPECT_EQ(outcome.error.id, StdMsg::DuplicateKey);
    EXPECT_EQ(outcome.error.message, "REC:x_Recibo");
    // The refused number stays in the form for the user to correct, and the error names the key
    // that was violated.
    EXPECT_EQ(f->rec().integer("NRORECIBO"), 1);

    // Under number 7 the same form can be stored. Two receipts remain, 1 and 7, so no row is left
    // behind under the reserved 2.
    f->rec().setInteger("NRORECIBO", 7);
    EXPECT_EQ(f->rules.save().kind, Kind::Stored);
    EXPECT_TRUE(stored(Competence::Cars, 7));
    EXPECT_EQ(receiptCount(Competence::Cars), 2);
    EXPECT_TRUE(f->rules.cancel().isDone());   // a stored receipt is no longer a reservation
    EXPECT_EQ(receiptCount(Competence::Cars), 2);
}

TEST_F(ReceiptSave, ViewRunsTheChecksAndStoresNothing)
{
    storeValid();
    auto f = storedForm(Request::View);
    // The plate is wrong and the second CUIT is new to the directory, so a real save would both
    // ask and write. The view asks the question, and neither change reaches the tables.
    f->rec().setText("DOMINIO", "abc");
    f->rec().setText("CUIT_2", "20000000019");
    f->rules.setName(2, "NADIE");
    f->window.answers = {1};
    const auto outcome = f->rules.save();
    EXPECT_EQ(outcome.kind, Kind::Viewed);
    ASSERT_EQ(f->window.asked.size(), 1u);
    expectMessage(f->window.asked[0], plateMessage);
    EXPECT_EQ(stored(Competence::Cars, 1)->text("DOMINIO"), "AB123CD");
    EXPECT_EQ(directoryName("20000000019"), std::nullopt);
}

TEST_F(ReceiptSave, NewNamesGoInOnlyWithTheReceipt)
{
    storeValid();
    auto f = validInsert();
    f->rec().setText("CUIT_2", "20000000028");
    f->rules.leave(F::Cuit2);
    f->rules.setName(2, "NUEVO NOMBRE");
    // Taking the number of the stored receipt forces the refusal, after a new name has been typed.
    f->rec().setInteger("NRORECIBO", 1);
    ASSERT_EQ(f->rules.save().kind, Kind::StoreFailed);
    // Refused with its receipt, the name is not in the directory, yet the form still shows it found.
    EXPECT_EQ(directoryName("20000000028"), std::nullopt);
    EXPECT_EQ(f->rules.name(2), "NUEVO NOMBRE");
    EXPECT_FALSE(f->rules.nameEnabled(2));

    // By now the name field is closed as if the name were on file. The form must still remember
    // that it is new, or this second save would store the receipt without it.
    f->rec().setInteger("NRORECIBO", 7);
    ASSERT_EQ(f->rules.save().kind, Kind::Stored);
    EXPECT_EQ(directoryName("20000000028"), "NUEVO NOMBRE");

    // A form cancelled after a refused store adds nothing.
    auto g = validInsert();
    g->rec().setText("CUIT_2", "20000000036");
    g->rules.leave(F::Cuit2);
    g->rules.setName(2, "OTRO");
    g->rec().setInteger("NRORECIBO", 1);
    ASSERT_EQ(g->rules.save().kind, Kind::StoreFailed);
    // The name waits in the form for a successful store; cancelling drops it together with the
    // reservation.
    EXPECT_TRUE(g->rules.cancel().isDone());
    EXPECT_EQ(directoryName("20000000036"), std::nullopt);
}

// Only the periods of the open file's year (2026) take its receipts: a
// collection date of another year, or none, is asked about with "No" first.
TEST_F(ReceiptSave, ACollectionDateOutsideTheFilesYearIsAskedAbout)
{
    // An empty text means that the date is accepted silently, which holds for the first and last
    // days of 2026.
    struct Case {
        Date collected;
        const char *text;   // empty: nothing asked
    };
    const Case cases[] = {
        {Date::fromYmd(9999, 12, 31),
         "La fecha de cobro 31/12/9999 no es del año 2026, el del archivo de recibos abierto: ningún período de 2026 "
         "incluirá este recibo. ¿Lo graba igual?"},
        {Date::fromYmd(2025, 12, 31),
         "La fecha de cobro 31/12/2025 no es del año 2026, el del archivo de recibos abierto: ningún período de 2026 "
         "incluirá este recibo. ¿Lo graba igual?"},
        {Date(), "El recibo no tiene fecha de cobro: ningún período de 2026 lo incluirá. ¿Lo graba igual?"},
        {Date::fromYmd(2026, 1, 1), ""},
        {Date::fromYmd(2026, 12, 31), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.collected.toDisplayText().toStdString());
        auto f = validInsert();
        f->rec().setDate("FECHACOBRO", c.collected);
        // Without an act date, the older collection dates cannot trip the check that the act comes
        // no later than the collection.
        f->rec().setDate("FECHAACTO", Date());
        // Each round stores a receipt, so the number differs every time and must be taken from the
        // form.
        const std::int64_t number = f->rec().integer("NRORECIBO");
        if (*c.text) {
            // First "No", which stops at the collection date and leaves the row blank, then "Yes",
            // which stores the same form. In the case without a date, the form has meanwhile
            // filled in today, and the second save has nothing to ask.
            f->window.answers = {2};
            auto outcome = f->rules.save();
            EXPECT_EQ(outcome.kind, Kind::Stopped);
            EXPECT_EQ(outcome.field, F::CollectionDate);
            ASSERT_EQ(f->window.asked.size(), 1u);
            expectMessage(f->window.asked[0], verify(c.text));
            EXPECT_TRUE(stored(Competence::Cars, number)->text("DOMINIO").isEmpty()) << "nothing stored";
            f->window.answers = {1};
        }
        EXPECT_EQ(f->rules.save().kind, Kind::Stored);
        // Back in an empty collection date, the form put today's date there.
        EXPECT_EQ(stored(Competence::Cars, number)->date("FECHACOBRO"),
                  c.collected.isNull() ? Date::fromYmd(2026, 3, 10) : c.collected);
    }
    // Viewing stores nothing, so it asks nothing.
    auto view = storedForm(Request::View, 1);
    // This shows the first receipt stored above, dated in the year 9999, for which an insert would
    // have asked.
    EXPECT_EQ(view->rules.save().kind, Kind::Viewed);
    EXPECT_TRUE(view->window.asked.empty());
}

// A capacity written into the category by another program, with a ";" no
// receipt can hold: saving stops at the category and says why, nothing stored.
TEST_F(ReceiptSave, ACategoryCapacityTheReceiptCannotHoldStopsTheSave)
{
    {
        // A separate session plays the other program. It finishes before the form is created, so
        // the form loads the altered category.
        Session s(state);
        Table &rub = opened(s, TableId::Rubros);
        rub.buffer().setInteger("ID", 10);
        // The fetch by id loads the whole row, so the put changes the capacity and keeps the other
        // values.
        ASSERT_TRUE(rub.fetch("x_id").isDone());
        rub.buffer().setText("CONDICION", "Titular;X");
        ASSERT_TRUE(rub.put().isDone());
    }
    auto f = validInsert();
    f->window.answers = {1};
    const auto outcome = f->rules.save();
    EXPECT_EQ(outcome.kind, Kind::Stopped);
    EXPECT_EQ(outcome.field, F::CategoryId);
    ASSERT_EQ(f->window.asked.size(), 1u);
    EXPECT_TRUE(f->window.asked[0].text.startsWith(QString::fromUtf8("La condición del rubro 10 («Titular;X»)")));
    // The capacity is not cut down to fit: the receipt's field stays empty, and the message quotes
    // the category's text so that the user can find it.
    EXPECT_EQ(f->rec().text("CONDICION"), "");
    EXPECT_TRUE(stored(Competence::Cars, 1)->text("DOMINIO").isEmpty()) << "nothing stored";
}
