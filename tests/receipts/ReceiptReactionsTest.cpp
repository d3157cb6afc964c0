/*
 * Drives the receipt form's rules the way a user moving through the form would, and checks how the
 * form reacts. A test takes a form from the fixture, writes values straight into its record, then
 * calls the rule that reacts to them, such as entering or leaving a field, and reads back the
 * amounts, names and markers. The window is a script: answers and picks are queued before the call
 * that will ask for them, and what was asked, which lists opened and where the focus went are read
 * afterwards. The order of write, queue, call and check therefore matters throughout.
 */
#include "ReceiptFixture.h"

using namespace dvk;
using F = ReceiptField;

namespace {
// Doubles as the day the form takes for today: entering an empty collection date must give exactly
// this date.
const Date march10 = Date::fromYmd(2026, 3, 10);
const OwnMessage actDateMessage{QStringLiteral("La Fecha del Acto no puede ser posterior a la fecha de cobro"),
                                QStringLiteral("Posible ERROR"), MessageIcon::Information, QStringLiteral("&Corrige"), 1};
} // namespace

using ReceiptOpening = ReceiptFixture;

// A number is taken when an insert opens, not when it is saved: the second car form gets 2 while
// the first is still unsaved. Motorcycles count on their own and start at 1 again.
TEST_F(ReceiptOpening, OrderNumbersAreIndependentPerCompetenceAndCancelFreesTheNumber)
{
    auto car1 = form(Competence::Cars);
    auto car2 = form(Competence::Cars);
    auto moto1 = form(Competence::Motorcycles);
    ASSERT_TRUE(car1->rules.open(Request::Insert).isDone());
    ASSERT_TRUE(car2->rules.open(Request::Insert).isDone());
    ASSERT_TRUE(moto1->rules.open(Request::Insert).isDone());
    EXPECT_EQ(car1->rec().integer("NRORECIBO"), 1);
    EXPECT_EQ(car2->rec().integer("NRORECIBO"), 2);
    EXPECT_EQ(moto1->rec().integer("NRORECIBO"), 1);

    // Cancelling removes the row that held number 2. The count of 1 is the first form's
    // reservation, itself still unsaved, and the next form gets 2 instead of 3.
    ASSERT_TRUE(car2->rules.cancel().isDone());
    EXPECT_EQ(receiptCount(Competence::Cars), 1);
    auto car3 = form(Competence::Cars);
    ASSERT_TRUE(car3->rules.open(Request::Insert).isDone());
    EXPECT_EQ(car3->rec().integer("NRORECIBO"), 2);
}

// A change differs from an insert here: the first name is found in the directory, yet its field
// stays open. The second CUIT has no name on file, so its name is blank. Both markers start blank
// on a change.
TEST_F(ReceiptOpening, ChangeShowsTheNamesFoundWithBothFieldsOpenAndViewShowsNone)
{
    storeValid();
    auto change = storedForm(Request::Change);
    EXPECT_EQ(change->rules.name(1), "PEREZ JUAN");
    EXPECT_TRUE(change->rules.nameEnabled(1));
    EXPECT_EQ(change->rules.name(2), "");
    EXPECT_TRUE(change->rules.nameEnabled(2));
    EXPECT_EQ(change->rules.category().text("TRAMITE"), "Transferencia");
    EXPECT_EQ(change->rules.minimumMarker(), "");
    EXPECT_EQ(change->rules.expiryMarker(), "");

    auto view = storedForm(Request::View);
    EXPECT_EQ(view->rules.name(1), "");
}

TEST_F(ReceiptOpening, CopyPriceAndPlateSetComeFromTheCompetencesSettingsRecord)
{
    // The code is written before the forms are created. At 30000 the car form checks plates by the
    // motorcycle set; the save tests show 29999 still using the car set.
    setRegistryCode("*", 30000);
    auto car = form(Competence::Cars);
    auto moto = form(Competence::Motorcycles);
    ASSERT_TRUE(car->rules.open(Request::Insert).isDone());
    ASSERT_TRUE(moto->rules.open(Request::Insert).isDone());
    EXPECT_EQ(car->rules.copyPrice(), pesos(150));
    EXPECT_EQ(moto->rules.copyPrice(), pesos(200));
    EXPECT_EQ(car->rules.plateSet(), PlateSet::Motorcycles);
}

using ReceiptReactions = ReceiptFixture;

TEST_F(ReceiptReactions, CollectionDateBecomesTodayOnlyWhenEmpty)
{
    auto f = form();
    ASSERT_TRUE(f->rules.open(Request::Insert).isDone());
    f->rules.enter(F::CollectionDate);
    EXPECT_EQ(f->rec().date("FECHACOBRO"), march10);

    // The date kept here belongs to another year than the open file's. Entering the field does not
    // question that; saving does.
    f->rec().setDate("FECHACOBRO", Date::fromYmd(2025, 12, 30));
    f->rules.enter(F::CollectionDate);
    EXPECT_EQ(f->rec().date("FECHACOBRO"), Date::fromYmd(2025, 12, 30));
}

TEST_F(ReceiptReactions, ActDateMarksMoreThan20DaysAndRefusesALaterDate)
{
    // Counting back from 10 March 2026, 20 days is 18 February and gives no marker, 21 days is 17
    // February and does. Minus one day is 11 March, after the collection, and is refused. With no
    // act date there is nothing to compare, so leaving succeeds without a marker.
    struct Case {
        std::optional<int> daysBefore;   // act date this many days before collection; nullopt: none
        const char *marker;
        bool refused;
    };
    const Case cases[] = {
        {0, "", false},
        {20, "", false},
        {21, "<--- Podría estar vencido", false},
        {std::nullopt, "", false},
        {-1, "", true},
    };
    for (const Case &c : cases) {
        // The trace needs a printable number, so 9999 stands for the case without an act date.
        SCOPED_TRACE(c.daysBefore ? *c.daysBefore : 9999);
        auto f = form();
        ASSERT_TRUE(f->rules.open(Request::Insert).isDone());
        f->rec().setDate("FECHACOBRO", march10);
        f->rec().setDate("FECHAACTO", c.daysBefore ? march10.addDays(-*c.daysBefore) : Date());
        if (c.refused)
            f->window.answers = {1};
        // A refusal shows in three places: leave returns false, the message is asked once, and the
        // focus is put back on the act date. The expiry marker is only a hint and does not hold
        // the user in the field.
        EXPECT_EQ(f->rules.leave(F::ActDate), !c.refused);
        EXPECT_EQ(f->rules.expiryMarker(), QString::fromUtf8(c.marker));
        if (c.refused) {
            ASSERT_EQ(f->window.asked.size(), 1u);
            expectMessage(f->window.asked[0], actDateMessage);
            EXPECT_EQ(f->window.focused, std::vector<F>{F::ActDate});
        } else {
            EXPECT_TRUE(f->window.asked.empty());
        }
    }
}

TEST_F(ReceiptReactions, StampTaxProposalNeverBelowTheMinimum)
{
    // The proposal is base × rate ÷ 100 rounded to the cent, raised to the category's minimum if
    // it falls below. For category 10 that minimum is 500.00: 100000 at 1.5 gives 1500.00 and
    // stands, while a base of zero gives 500.00. The marker tells which of the two was used, and a
    // tie counts as computed.
    struct Case {
        int category;
        double base;
        double rate;
        double tax;
        const char *marker;
    };
    const Case cases[] = {
        {10, 50000, 1.0, 500.00, "---->"},      // equal to the minimum: the computed amount
        {10, 49999, 1.0, 500.00, "Mínimo"},     // one cent below: the minimum
        {10, 100000, 1.5, 1500.00, "---->"},
        {10, 0, 0, 500.00, "Mínimo"},
        {30, 333.33, 1.5, 5.00, "---->"},       // 4.99995 rounds half away from zero
        {30, 0.33, 1.5, 0.00, "---->"},         // 0.00495 rounds to nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.base);
        auto f = form();
        ASSERT_TRUE(f->rules.open(Request::Insert).isDone());
        f->rec().setInteger("ID_RUBRO", c.category);
        // The category id was written straight into the record, so the rules must reload the
        // category before its minimum can be used.
        f->rules.refresh();
        f->rec().setReal("FOJAS", 2);
        // The arguments are tax, fine, interest and copies fee. The 999 is a leftover tax that
        // must disappear when the base is entered; otherwise there would be nothing to propose.
        setAmounts(*f, pesos(999), pesos(10), pesos(5), pesos(300));
        f->rules.enter(F::Base);   // on insert the tax is cleared, to be proposed again
        EXPECT_TRUE(f->rec().decimal("SELLADO").isZero());
        f->rec().setDecimal("BASEIMPONIBLE", pesos(c.base));
        f->rec().setReal("ALICUOTA", c.rate);
        f->rules.enter(F::StampTax);
        EXPECT_EQ(f->rec().decimal("SELLADO"), pesos(c.tax));
        EXPECT_EQ(f->rules.minimumMarker(), QString::fromUtf8(c.marker));
        // The 15 is the fine of 10 plus the interest of 5, and the total adds the copies fee of
        // 300. With a tax of 500.00 the two sums are 515.00 and 815.00.
        EXPECT_EQ(f->rec().decimal("SELLADOCALC"), pesos(c.tax + 15));
        EXPECT_EQ(f->rec().decimal("TOTAL"), pesos(c.tax + 315));
    }
}

TEST_F(ReceiptReactions, FineAndInterestUpdateBothSums)
{
    auto f = validInsert();
    // The tax comes last and is typed as 1600, so leaving it must keep the typed amount and not go
    // back to the computed 1500. The sums are then 1600 + 20 + 20 = 1640, and 1940 with the copies
    // fee of 300.
    for (F field : {F::Fine, F::Interest, F::StampTax}) {
        f->rec().setDecimal(field == F::Fine ? "MULTA" : field == F::Interest ? "INTERESES" : "SELLADO",
                            field == F::StampTax ? pesos(1600) : pesos(20));
        EXPECT_TRUE(f->rules.leave(field));
    }
    EXPECT_EQ(f->rec().decimal("SELLADOCALC"), pesos(1640));
    EXPECT_EQ(f->rec().decimal("TOTAL"), pesos(1940));
}

// What depends on the copies is shown at once: the fee at the competence's
// price and the total that the receipt will be stored with.
TEST_F(ReceiptReactions, CopiesUpdateTheFeeAtTheCompetencesPriceAndTheTotal)
{
    struct Case {
        Competence competence;
        double fee;
    };
    // Three copies cost 3 × 150 = 450 for cars and 3 × 200 = 600 for motorcycles. The tax of 1500
    // is the same in both, so the totals are 1950 and 2100.
    for (const Case &c : {Case{Competence::Cars, 450}, Case{Competence::Motorcycles, 600}}) {
        auto f = validInsert(c.competence);
        f->rec().setReal("FOJAS", 3);
        EXPECT_TRUE(f->rules.leave(F::Copies));
        EXPECT_EQ(f->rec().decimal("IMPORTEFOJAS"), pesos(c.fee));
        EXPECT_EQ(f->rec().decimal("TOTAL"), pesos(1500 + c.fee));
    }
}

// Whatever changes, the sums on the form are those the receipt is stored
// with; a view shows the receipt as stored.
TEST_F(ReceiptReactions, EveryChangeShowsTheSumsThatWillBeStored)
{
    // Each change is one edit followed by the rule call that a user's action would cause. The four
    // amounts are the tax, the tax with fine and interest, the copies fee and the total expected
    // afterwards.
    struct Case {
        const char *what;
        std::function<void(ReceiptForm &)> change;
        double tax, withSurcharges, fee, total;
    };
    // The starting form has a tax of 1500, a fee of 300 for two copies and a total of 1800. A fine
    // of 10 moves the sums to 1510 and 1810. A total or a copies fee typed by hand does not
    // survive leaving its field: both are derived and are computed again.
    const Case cases[] = {
        // Entering the base on an insert clears the tax: the sums follow it.
        {"base entered", [](ReceiptForm &f) { f.rules.enter(F::Base); }, 0, 0, 300, 300},
        {"fine typed", [](ReceiptForm &f) { f.rec().setDecimal("MULTA", pesos(10)); f.rules.leave(F::Fine); }, 1500,
         1510, 300, 1810},
        {"copies typed", [](ReceiptForm &f) { f.rec().setReal("FOJAS", 1); f.rules.leave(F::Copies); }, 1500, 1500,
         150, 1650},
        {"total typed by hand", [](ReceiptForm &f) { f.rec().setDecimal("TOTAL", pesos(1)); f.rules.leave(F::Total); },
         1500, 1500, 300, 1800},
        {"copies fee typed by hand",
         [](ReceiptForm &f) { f.rec().setDecimal("IMPORTEFOJAS", pesos(1)); f.rules.leave(F::CopiesFee); }, 1500, 1500,
         300, 1800},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto f = validInsert();
        c.change(*f);
        EXPECT_EQ(f->rec().decimal("SELLADO"), pesos(c.tax));
        EXPECT_EQ(f->rec().decimal("SELLADOCALC"), pesos(c.withSurcharges));
        EXPECT_EQ(f->rec().decimal("IMPORTEFOJAS"), pesos(c.fee));
        EXPECT_EQ(f->rec().decimal("TOTAL"), pesos(c.total));
    }

    const std::int64_t number = storeValid();
    {
        // Stored with a total that its amounts do not give (another program wrote it).
        Session s(state);
        Table &t = opened(s, TableId::Recibos);
        // The key goes into the buffer first because the fetch looks the row up by it. The put
        // then changes that row, leaving its other amounts as they were.
        t.buffer().setInteger("NRORECIBO", number);
        ASSERT_TRUE(t.fetch("x_Recibo").isDone());
        t.buffer().setDecimal("TOTAL", pesos(5));
        ASSERT_TRUE(t.put().isDone());
    }
    // The same row reads 5.00 in a view and 1500 + 300 = 1800.00 in a change, so merely opening a
    // change already recomputes the total.
    EXPECT_EQ(storedForm(Request::View, number)->rec().decimal("TOTAL"), pesos(5));
    EXPECT_EQ(storedForm(Request::Change, number)->rec().decimal("TOTAL"), pesos(1800));
}

TEST_F(ReceiptReactions, AnAmountBeyondItsFieldIsToldInsteadOfStored)
{
    auto f = validInsert();
    f->rec().setReal("FOJAS", 999);   // 149,850.00 does not fit decimal 7,2
    f->window.answers = {1};
    // The focus goes to the number of copies, the value to correct, and not to the fee that
    // overflowed. The fee keeps its earlier 300.00, so no cut-off amount ever reaches the record.
    EXPECT_FALSE(f->rules.leave(F::Copies));
    ASSERT_EQ(f->window.asked.size(), 1u);
    const OwnMessage &m = f->window.asked[0];
    EXPECT_EQ(m.text, "El importe calculado para Reposic. Copias (149,850.00) excede el máximo del campo (99,999.99)");
    EXPECT_EQ(m.caption, "Posible ERROR");
    EXPECT_EQ(m.buttons, "&Corrige");
    EXPECT_EQ(f->window.focused, std::vector<F>{F::Copies});
    EXPECT_EQ(f->rec().decimal("IMPORTEFOJAS"), pesos(300));

    // The proposal of a tax of more than 11 digits: told on entering, the tax stays unset.
    f->rec().setDecimal("SELLADO", Decimal());
    // At 150 % this base gives about 150,000,000,000, twelve digits before the point. Entering a
    // field returns no verdict, so the refusal can be seen only in the message and in the tax
    // remaining zero.
    f->rec().setDecimal("BASEIMPONIBLE", Decimal::fromCents(99999999999'99));
    f->rec().setReal("ALICUOTA", 150);
    f->window.answers = {1};
    f->rules.enter(F::StampTax);
    EXPECT_TRUE(f->rec().decimal("SELLADO").isZero());
    // The window's list of messages grows over the whole test: one from the copies and one from
    // the tax.
    EXPECT_EQ(f->window.asked.size(), 2u);
}

TEST_F(ReceiptReactions, ASumBeyondItsFieldIsToldOnceAndStopsAtTheFieldLeft)
{
    auto f = validInsert();
    // The tax alone just fits its field; the fine of 1.00 pushes the sum to 1,000,000,000.99. The
    // sum is not written, so it keeps the 1500.00 it had before.
    f->rec().setDecimal("SELLADO", Decimal::fromCents(999999999'99));
    f->rec().setDecimal("MULTA", pesos(1));
    f->window.answers = {1};
    EXPECT_FALSE(f->rules.leave(F::StampTax));   // landing on "Sellado" again does not repeat it
    ASSERT_EQ(f->window.asked.size(), 1u);
    EXPECT_EQ(f->window.asked[0].text,
              "El importe calculado para Sellado + Recar (1,000,000,000.99) excede el máximo del campo (999,999,999.99)");
    EXPECT_EQ(f->window.focused, std::vector<F>{F::StampTax});
    EXPECT_EQ(f->rec().decimal("SELLADOCALC"), pesos(1500));
}

TEST_F(ReceiptReactions, LookupButtonAndF3OpenTheListAtTheCurrentCategory)
{
    // The button and F3 inside the id field must behave alike, so both go through the same steps.
    for (F field : {F::CategoryLookup, F::CategoryId}) {
        auto f = validInsert();
        f->window.categoryPicks = {20};
        f->rules.lookupPressed(field);
        // The list opens at the id now in the record, 10. The pick then brings the rate and the
        // capacity into the record along with the id, and the rules hold the new category with its
        // name and minimum.
        EXPECT_EQ(f->window.categoryListStartedAt, std::vector<std::int64_t>{10});
        EXPECT_EQ(f->rec().integer("ID_RUBRO"), 20);
        EXPECT_EQ(f->rec().real("ALICUOTA"), 2.0);
        EXPECT_EQ(f->rec().text("CONDICION"), "Propietario");
        EXPECT_EQ(f->rules.category().text("TRAMITE"), "Inscripción");
        EXPECT_EQ(f->rules.category().decimal("MINIMO"), pesos(1000));

        // A pick of nullopt is the list closed without a choice. The category chosen a moment ago
        // and its rate must stay.
        f->window.categoryPicks = {std::nullopt};
        f->rules.lookupPressed(field);
        EXPECT_EQ(f->rec().integer("ID_RUBRO"), 20);
        EXPECT_EQ(f->rec().real("ALICUOTA"), 2.0);
    }
}

TEST_F(ReceiptReactions, LeavingTheCategoryIdTakesTheCategoryOrOpensTheList)
{
    auto f = validInsert();
    f->rec().setInteger("ID_RUBRO", 20);
    EXPECT_TRUE(f->rules.leave(F::CategoryId));   // the script fails the test if the list opens
    EXPECT_EQ(f->rec().real("ALICUOTA"), 2.0);
    EXPECT_EQ(f->rec().text("CONDICION"), "Propietario");

    // No category 99 exists, so the list opens at that id. Closing it keeps the user in the field
    // and clears the rate and capacity of the earlier category, which would otherwise seem to
    // belong to 99.
    f->rec().setInteger("ID_RUBRO", 99);
    f->window.categoryPicks = {std::nullopt};
    EXPECT_FALSE(f->rules.leave(F::CategoryId));
    EXPECT_EQ(f->window.categoryListStartedAt, std::vector<std::int64_t>{99});
    EXPECT_EQ(f->rec().real("ALICUOTA"), 0.0);
    EXPECT_EQ(f->rec().text("CONDICION"), "");
    EXPECT_EQ(f->window.focused, std::vector<F>{F::CategoryId});

    f->window.categoryPicks = {30};
    EXPECT_TRUE(f->rules.leave(F::CategoryId));
    EXPECT_EQ(f->rec().integer("ID_RUBRO"), 30);
    EXPECT_EQ(f->rec().text("CONDICION"), "Solicitante");

    // An id of zero counts as no category yet, not as a missing one: the field can be left, no
    // list opens and the category shown becomes blank.
    f->rec().setInteger("ID_RUBRO", 0);
    EXPECT_TRUE(f->rules.leave(F::CategoryId));
    EXPECT_EQ(f->rules.category().text("TRAMITE"), "");
}

// The category table unreadable (its server gone, say): told, the list is not
// opened as for a missing category, and the category typed stays.
TEST_F(ReceiptReactions, ACategoryTableThatCannotBeReadIsToldNotTakenForAMissingCategory)
{
    auto f = validInsert();
    f->rec().setInteger("ID_RUBRO", 20);
    // The table is closed only after the form is filled, since filling it needs the category. From
    // here the lookup fails with an error, which must not be mistaken for finding no row.
    f->session.table(categoriesOf(Competence::Cars)).close();
    f->window.answers = {1};
    EXPECT_FALSE(f->rules.leave(F::CategoryId));   // the script fails the test if the list opens
    EXPECT_TRUE(f->window.categoryListStartedAt.empty());
    EXPECT_EQ(f->window.asked.size(), 1u);
    EXPECT_EQ(f->rec().integer("ID_RUBRO"), 20);
    EXPECT_EQ(f->window.focused, std::vector<F>{F::CategoryId});
}

TEST_F(ReceiptReactions, ViewingNeverOpensTheCategoryList)
{
    storeValid();
    auto f = storedForm(Request::View);
    f->rules.lookupPressed(F::CategoryLookup);
    // Without a list to choose from, a missing category still cannot be left, and the rate is
    // cleared as it is in an insert.
    f->rec().setInteger("ID_RUBRO", 99);
    EXPECT_FALSE(f->rules.leave(F::CategoryId));
    EXPECT_TRUE(f->window.categoryListStartedAt.empty());
    EXPECT_EQ(f->rec().real("ALICUOTA"), 0.0);
}

TEST_F(ReceiptReactions, EnteringThePlateResetsRateAndCapacityInEveryMode)
{
    storeValid();
    for (Request mode : {Request::Change, Request::View}) {
        auto f = storedForm(mode);
        // Both values differ from those of category 10, so getting back 1.5 and "Titular" shows
        // that they came from the category again. A view does the same on screen.
        f->rec().setReal("ALICUOTA", 3.25);
        f->rec().setText("CONDICION", "Apoderado");
        f->rules.enter(F::Plate);
        EXPECT_EQ(f->rec().real("ALICUOTA"), 1.5);
        EXPECT_EQ(f->rec().text("CONDICION"), "Titular");
    }
}

TEST_F(ReceiptReactions, LeavingACuitShowsTheDirectoryNameOrOpensTheNameField)
{
    auto f = validInsert();
    for (int party : {1, 2}) {
        const char *field = party == 1 ? "CUIT_1" : "CUIT_2";
        const F entry = party == 1 ? F::Cuit1 : F::Cuit2;
        // A CUIT in the directory shows its name and closes the name field. An unknown one right
        // after it must blank that name and open the field, or the first person's name would stay
        // beside the second CUIT.
        f->rec().setText(field, "20123456786");
        f->rules.leave(entry);
        EXPECT_EQ(f->rules.name(party), "PEREZ JUAN");
        EXPECT_FALSE(f->rules.nameEnabled(party));

        f->rec().setText(field, "20000000019");
        f->rules.leave(entry);
        EXPECT_EQ(f->rules.name(party), "");
        EXPECT_TRUE(f->rules.nameEnabled(party));
    }
}

// As the category list: the CUIT and its name stay when the picker closes without a choice.
TEST_F(ReceiptReactions, APickerClosedWithoutAChoiceKeepsTheCuitAndItsName)
{
    auto f = validInsert();
    // Leaving the field first makes the lookup that fills and closes the name. Without it there
    // would be no name for the closed picker to preserve.
    f->rules.leave(F::Cuit1);
    ASSERT_FALSE(f->rules.nameEnabled(1));
    // Picks are used up in order: the first picker closes empty, the second returns a CUIT.
    f->window.cuitPicks = {std::nullopt, QStringLiteral("20123456786")};
    f->rules.lookupPressed(F::Cuit1Lookup);
    EXPECT_EQ(f->rec().text("CUIT_1"), "20123456786");
    EXPECT_EQ(f->rules.name(1), "PEREZ JUAN");
    EXPECT_FALSE(f->rules.nameEnabled(1));

    f->rules.lookupPressed(F::Cuit2);   // F3 in the second CUIT
    EXPECT_EQ(f->rec().text("CUIT_2"), "20123456786");
    EXPECT_EQ(f->rules.name(2), "PEREZ JUAN");
    EXPECT_EQ(f->window.cuitPickers, (std::vector<int>{1, 2}));
}

TEST_F(ReceiptReactions, EnteringMarksTheCuitSoThatLeavingRepeatsTheLookup)
{
    // Entering the second CUIT marks it, and so does entering either lookup button for its own
    // CUIT. Entering the first CUIT marks nothing.
    struct Case {
        F entered;
        std::optional<F> marked;
    };
    const Case cases[] = {
        {F::Cuit2, F::Cuit2}, {F::Cuit2Lookup, F::Cuit2}, {F::Cuit1Lookup, F::Cuit1}, {F::Cuit1, std::nullopt}};
    for (const Case &c : cases) {
        auto f = validInsert();
        f->rules.enter(c.entered);
        // An empty optional equals neither field, so the last case checks that both stay unmarked.
        for (F cuit : {F::Cuit1, F::Cuit2})
            EXPECT_EQ(f->rules.isMarkedChanged(cuit), c.marked == cuit) << int(c.entered) << " " << int(cuit);
        // Leaving the field repeats the lookup and uses up the mark.
        if (c.marked) {
            f->rules.leave(*c.marked);
            EXPECT_FALSE(f->rules.isMarkedChanged(*c.marked));
        }
    }
}
