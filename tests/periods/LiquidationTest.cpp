#include "PeriodFixture.h"

#include "LiquidationPass.h"
#include "Progress.h"

using namespace dvk;

namespace {

class Liquidation : public PeriodFixture {
protected:
    // Both passes, cars first, as the export runs them.
    void liquidate(Session &s)
    {
        // One snapshot of the globals serves both passes, so they work on the same range and
        // period. A failed ASSERT leaves this helper only: the motorcycle pass is then skipped,
        // but the calling test goes on.
        const LiquidationInput in = LiquidationInput::fromState(state);
        ASSERT_TRUE(LiquidationPass::exportar_cabecera().run(s, in).isCompleted());
        ASSERT_TRUE(LiquidationPass::exportar_cabeceram().run(s, in).isCompleted());
    }
    // Uses a session of its own that ends with the call, so a second liquidation starts with fresh
    // buffers and nothing left over from the first.
    void liquidate()
    {
        Session s(state);
        liquidate(s);
    }

    // Amounts are text so that they reach Decimal exactly, without passing through a binary
    // double. The row count is a double because the field is read with real().
    struct Figures {
        double rows;
        const char *base;
        const char *tax;
    };
    // The text goes at the end of the field names: "AUTOS" checks FILASAUTOS, BASEAUTOS and
    // SELLADOSAUTOS, while "" checks FILAS, BASE and SELLADOS, the sums over cars and motorcycles.
    static void expectFigures(const Record &p, const char *prefix, Figures f)
    {
        const QString suffix = QString::fromLatin1(prefix);
        EXPECT_EQ(p.real("FILAS" + suffix), f.rows) << prefix;
        EXPECT_EQ(p.decimal("BASE" + suffix), money(f.base)) << prefix;
        EXPECT_EQ(p.decimal("SELLADOS" + suffix), money(f.tax)) << prefix;
    }
};

// Never cancels. The total starts at -1 so that a pass which does not announce one can be told
// from a pass that announces 0.
struct Recording : Progress {
    std::int64_t total = -1, last = 0;
    void setTotal(std::int64_t t) override { total = t; }
    bool advance(std::int64_t done) override
    {
        last = done;
        return true;
    }
};

// Lets the pass go on while fewer than the given number are done. With 2, advance(1) returns true
// and advance(2) returns false.
struct CancelAt : Progress {
    std::int64_t at;
    explicit CancelAt(std::int64_t n) : at(n) {}
    void setTotal(std::int64_t) override {}
    bool advance(std::int64_t done) override { return done < at; }
};

} // namespace

TEST_F(Liquidation, ExampleGivesEveryFigure)
{
    addExampleReceipts();
    setExportGlobals();
    liquidate();
    const std::optional<Record> p = period(2009, 24);
    ASSERT_TRUE(p);
    expectFigures(*p, "AUTOS", {2, "150030.50", "2280.01"});
    expectFigures(*p, "MOTOS", {1, "4000.00", "60.00"});
    expectFigures(*p, "", {3, "154030.50", "2340.01"});
    EXPECT_EQ(p->date("FECHADESDE"), day(15, 6));
    EXPECT_EQ(p->date("FECHAHASTA"), day(19, 6));
    EXPECT_EQ(p->date("FECHADEPOSITO"), day(22, 6));
    EXPECT_EQ(p->text("COMPETENCIA"), "");
}

// One car receipt against the range 15 to 19 June.
TEST_F(Liquidation, OneReceiptCases)
{
    // The expected figures are checked twice, for cars and for the overall sums, which must agree
    // because no case has a motorcycle receipt.
    struct Case {
        const char *name;
        Receipt receipt;
        Figures cars;
        bool datesWritten;
    };
    const Case cases[] = {
        {"copies category itself: one row, copies still in the base",
         {99, "AAA111", "20123456786", "", "TITULAR", day(16, 6), day(16, 6), "1000", 1, "10", "30", "40"},
         {1, "1030", "40"}, true},
        {"copies of another category: a second row",
         {12, "AAA111", "20123456786", "", "TITULAR", day(16, 6), day(16, 6), "1000", 1, "10", "30", "40"},
         {2, "1030", "40"}, true},
        {"total zero with a base: nothing",
         {12, "AAA111", "20123456786", "", "TITULAR", day(16, 6), day(16, 6), "5000", 1, "50", "30", "0"},
         {0, "0", "0"}, false},
        {"first day of the range is taken",
         {12, "AAA111", "20123456786", "", "TITULAR", day(15, 6), day(15, 6), "100", 1, "1", "0", "1"},
         {1, "100", "1"}, true},
        {"last day of the range is taken",
         {12, "AAA111", "20123456786", "", "TITULAR", day(19, 6), day(19, 6), "100", 1, "1", "0", "1"},
         {1, "100", "1"}, true},
        {"the day after the range is not",
         {12, "AAA111", "20123456786", "", "TITULAR", day(20, 6), day(20, 6), "100", 1, "1", "0", "1"},
         {0, "0", "0"}, false},
        {"the day before the range is not",
         {12, "AAA111", "20123456786", "", "TITULAR", day(14, 6), day(14, 6), "100", 1, "1", "0", "1"},
         {0, "0", "0"}, false},
        {"a negative total is summed as it stands",
         {12, "AAA111", "20123456786", "", "TITULAR", day(17, 6), day(17, 6), "-100", 1, "-1", "0", "-1"},
         {1, "-100", "-1"}, true},
    };
    // Gives each case its own period as well as its own file, so that neither receipts nor dates
    // of an earlier case can reach a later one.
    int week = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a fresh receipt file.
        const QString receipts = path(QStringLiteral("AUTOS/SELLADOS/case%1.DVK").arg(week));
        // Must come before addReceipt, which opens the table under the name held in the state at
        // that time.
        state.setFileName(TableId::Recibos, receipts);
        addReceipt(Competence::Cars, c.receipt);
        setExportGlobals();
        // Has to follow setExportGlobals, which sets the period to 24.
        state.setPeriodo(std::uint8_t(week));
        liquidate();
        const std::optional<Record> p = period(2009, week);
        ASSERT_TRUE(p);
        expectFigures(*p, "AUTOS", c.cars);
        expectFigures(*p, "", c.cars);
        expectFigures(*p, "MOTOS", {0, "0", "0"});
        // A new period with nothing taken keeps its dates null, so the dates show whether any
        // receipt was counted.
        EXPECT_EQ(p->date("FECHADESDE").isNull(), !c.datesWritten);
        EXPECT_EQ(p->date("FECHADEPOSITO").isNull(), !c.datesWritten);
        ++week;
    }
}

// The stored week runs from 8 to 12 June and the export range from 15 to 19 June, so the date
// checks can tell kept dates from written ones. The old 999.99 must still drop to zero.
TEST_F(Liquidation, NothingTakenKeepsAnExistingPeriodsDatesAndZeroesItsTotals)
{
    addPeriod(2009, 24, day(8, 6), day(12, 6), day(15, 6), "999.99");
    setExportGlobals();
    liquidate();
    const std::optional<Record> p = period(2009, 24);
    ASSERT_TRUE(p);
    expectFigures(*p, "", {0, "0", "0"});
    EXPECT_EQ(p->date("FECHADESDE"), day(8, 6));
    EXPECT_EQ(p->date("FECHAHASTA"), day(12, 6));
    EXPECT_EQ(p->date("FECHADEPOSITO"), day(15, 6));
}

// The car pass finds nothing, so the dates must come from the motorcycle pass that follows it.
TEST_F(Liquidation, OnlyMotorcyclesTakenStillWritesTheDates)
{
    addReceipt(Competence::Motorcycles, {3, "123ABC", "27234567891", "", "COMPRADOR", day(16, 6), day(15, 6),
                                         "4000", 1.5, "60", "0", "60"});
    setExportGlobals();
    liquidate();
    const std::optional<Record> p = period(2009, 24);
    ASSERT_TRUE(p);
    expectFigures(*p, "AUTOS", {0, "0", "0"});
    expectFigures(*p, "MOTOS", {1, "4000", "60"});
    EXPECT_EQ(p->date("FECHADESDE"), day(15, 6));
}

// The second run has to write zeros over the 1 row, 4000 and 60 left by the first, and take them
// out of the overall sums too.
TEST_F(Liquidation, AgainAfterTheOnlyMotorcycleReceiptIsDeletedLeavesNoMotorcycleFigures)
{
    addExampleReceipts();
    setExportGlobals();
    liquidate();
    {
        Session s(state);
        Table &t = opened(s, TableId::RecibosM);
        // An empty key starts at the beginning of the table; next() then loads the single
        // motorcycle receipt into the buffer, and remove() deletes the record loaded there.
        t.setToStart(QString());
        ASSERT_TRUE(t.next().isDone());
        ASSERT_TRUE(t.remove().isDone());
    }
    liquidate();
    const std::optional<Record> p = period(2009, 24);
    ASSERT_TRUE(p);
    expectFigures(*p, "MOTOS", {0, "0", "0"});
    expectFigures(*p, "AUTOS", {2, "150030.50", "2280.01"});
    expectFigures(*p, "", {2, "150030.50", "2280.01"});
}

// Week 23 has a tax of 500, and a receipt of 500 collected on 10 June. If the pass built week 24
// on what the buffer still holds, or ignored the range, the 500 would show in the new figures.
TEST_F(Liquidation, NewPeriodRightAfterReadingAnotherCountsOnlyItsOwnReceipts)
{
    addPeriod(2009, 23, day(8, 6), day(12, 6), day(15, 6), "500");
    addReceipt(Competence::Cars, {12, "OLD111", "20123456786", "", "TITULAR", day(10, 6), day(10, 6), "100", 1, "1", "0", "500"});
    addExampleReceipts();
    Session s(state);
    // The session's period buffer holds week 23 when week 24 is liquidated.
    Table &periods = opened(s, TableId::Periodos);
    periods.buffer().setReal("ANIO", 2009);
    periods.buffer().setInteger("SEMANA", 23);
    ASSERT_TRUE(periods.fetch("x_Anio_Semana").isDone());
    setExportGlobals();
    // The same session on purpose: the overload without arguments would open a new one and lose
    // the loaded buffer.
    liquidate(s);

    const std::optional<Record> p = period(2009, 24);
    ASSERT_TRUE(p);
    expectFigures(*p, "", {3, "154030.50", "2340.01"});
    EXPECT_EQ(p->date("FECHADESDE"), day(15, 6));
    const std::optional<Record> old = period(2009, 23);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->decimal("SELLADOS"), money("500"));
    EXPECT_EQ(periodCount(), 2);
}

// The passes must replace the figures, not add to them; adding would give 6 rows and 4680.02.
TEST_F(Liquidation, TwiceGivesTheSameFigures)
{
    addExampleReceipts();
    setExportGlobals();
    liquidate();
    liquidate();
    const std::optional<Record> p = period(2009, 24);
    ASSERT_TRUE(p);
    expectFigures(*p, "", {3, "154030.50", "2340.01"});
}

// The example has one car receipt, so a second is added to let the count reach 2, where the cancel
// falls. By then one receipt has been read, and still no period may exist.
TEST_F(Liquidation, CancelledPassStoresNothing)
{
    addExampleReceipts();
    addReceipt(Competence::Cars, {12, "XYZ999", "20123456786", "", "TITULAR", day(17, 6), day(17, 6), "100", 1, "1", "0", "1"});
    setExportGlobals();
    Session s(state);
    CancelAt second(2);
    const PassOutcome outcome = LiquidationPass::exportar_cabecera().run(s, LiquidationInput::fromState(state), &second);
    EXPECT_EQ(outcome.kind, PassOutcome::Kind::Cancelled);
    EXPECT_FALSE(period(2009, 24));
}

// Of the six dates, 15, 17, 17 and 19 June lie in the range. The total announced must be these 4
// and not the 6 in the file, and the last step must reach it; two receipts of the same day count
// separately.
TEST_F(Liquidation, ThermometerCountsTheReceiptsOfTheRange)
{
    for (const Date d : {day(14, 6), day(15, 6), day(17, 6), day(17, 6), day(19, 6), day(20, 6)})
        addReceipt(Competence::Cars, {12, "ABC123", "20123456786", "", "TITULAR", d, d, "100", 1, "1", "0", "1"});
    setExportGlobals();
    Session s(state);
    Recording progress;
    ASSERT_TRUE(LiquidationPass::exportar_cabecera().run(s, LiquidationInput::fromState(state), &progress).isCompleted());
    EXPECT_EQ(progress.total, 4);
    EXPECT_EQ(progress.last, 4);
}
