/*
 * Builds the settlement form and the deposits listing from period records that the tests store
 * first, then checks the outcome and what landed on the pages. Periods go in through
 * addLiquidated, a report runs through build into a PageStore, and lines turns a page into text
 * rows that can be compared. Two tests carry on from the pages to a PDF file and read its text
 * back. The helpers open a new Session on the fixture's shared state, so a record has to be stored
 * before the report that is to find it is built.
 */
#include "PeriodFixture.h"

#include "DepositsListing.h"
#include "PageStore.h"
#include "PdfOutput.h"
#include "PdfText.h"
#include "Progress.h"
#include "FieldFormat.h"
#include "SettlementForm.h"

#include <QFile>

using namespace dvk;

namespace {

// Goes on to the end, or stops when asked at the given step.
class StepProgress : public Progress {
public:
    explicit StepProgress(std::int64_t stopAt = -1) : m_stopAt(stopAt) {}
    void setTotal(std::int64_t) override {}
    // Returning false asks the report to stop. With stopAt 1, advance(0) goes on and advance(1)
    // stops; a negative stopAt, such as the default -1, never stops.
    bool advance(std::int64_t done) override { return m_stopAt < 0 || done < m_stopAt; }

private:
    std::int64_t m_stopAt;
};

class PeriodReports : public PeriodFixture {
protected:
    // One group of figures of a period. The defaults let a test write {} for no rows and zero
    // amounts. Amounts are text, so 99999999999.99 reaches money() without passing through a
    // double.
    struct Figures {
        double rows = 0;
        const char *base = "0";
        const char *tax = "0";
    };

    // Stores one period exactly as told: total is taken as given and not worked out from cars and
    // motos, which lets a test store totals that disagree with the rows.
    void addLiquidated(double year, int number, Date from, Date to, Date deposit, Figures cars, Figures motos,
                       Figures total)
    {
        Session s(state);
        Table &t = opened(s, TableId::Periodos);
        t.clearBuffer();
        Record &b = t.buffer();
        b.setReal("ANIO", year);
        b.setInteger("SEMANA", number);
        b.setDate("FECHADESDE", from);
        b.setDate("FECHAHASTA", to);
        b.setDate("FECHADEPOSITO", deposit);
        b.setReal("FILASAUTOS", cars.rows);
        b.setDecimal("BASEAUTOS", money(cars.base));
        b.setDecimal("SELLADOSAUTOS", money(cars.tax));
        b.setReal("FILASMOTOS", motos.rows);
        b.setDecimal("BASEMOTOS", money(motos.base));
        b.setDecimal("SELLADOSMOTOS", money(motos.tax));
        b.setReal("FILAS", total.rows);
        b.setDecimal("BASE", money(total.base));
        b.setDecimal("SELLADOS", money(total.tax));
        // A failed ASSERT in a void helper leaves the helper alone; the calling test carries on
        // with its next statement.
        ASSERT_TRUE(t.add().isDone());
    }

    // Changes the existing registry record: the key "*" goes into the buffer, fetch reads the
    // record by x_Id, and put writes it back with the new code and name. The key has to be set
    // before the fetch, and the record must already be there.
    void setRegistry(double code, const char *name)
    {
        Session s(state);
        Table &t = opened(s, TableId::Dorvika);
        t.clearBuffer();
        t.buffer().setText("DORVIKA", "*");
        ASSERT_TRUE(t.fetch("x_Id").isDone());
        t.buffer().setReal("CODIGO", code);
        t.buffer().setText("REGISTRO", name);
        ASSERT_TRUE(t.put().isDone());
    }

    ReportOutcome build(ReportContent &content, PageStore &pages, std::int64_t stopAt = -1)
    {
        // The session ends with this call, while pages belongs to the caller and is examined
        // afterwards.
        Session s(state);
        StepProgress progress(stopAt);
        return content.build(s, pages, progress);
    }

    // The texts of a page as lines of the form "text|text|...", top to bottom.
    static QStringList lines(const Page &page)
    {
        // Items share a row when their tops, times 50, round to the same whole number: 1.00 and
        // 1.004 give 50 and 50.2, both row 50. The map's ascending keys put the rows in order from
        // top to bottom. The pointers refer into page.items, which stays unchanged while they are
        // in use.
        std::map<long, std::vector<const PageItem *>> rows;
        for (const PageItem &item : page.items)
            if (item.kind == PageItem::Kind::Text && !item.text.isEmpty())
                rows[std::lround(item.rect.top() * 50)].push_back(&item);
        QStringList out;
        for (auto &[top, items] : rows) {
            // Stable, so items with the same left edge stay in the order the page holds them.
            std::stable_sort(items.begin(), items.end(),
                             [](const PageItem *a, const PageItem *b) { return a->rect.left() < b->rect.left(); });
            QStringList texts;
            for (const PageItem *i : items)
                texts << i->text;
            out << texts.join('|');
        }
        return out;
    }

    // Registry 123 and a period of 2 car rows and 1 motorcycle row, its settlement form built.
    void buildTheExample(SettlementForm &form, PageStore &pages)
    {
        setRegistry(123, "REGISTRO SECCIONAL PARANA N 1");
        // The totals agree with the rows here: 150000.50 + 4000 = 154000.50 and 2250.01 + 60 =
        // 2310.01.
        addLiquidated(2009, 24, day(15, 6), day(19, 6), day(22, 6), {2, "150000.50", "2250.01"}, {1, "4000", "60"},
                      {3, "154000.50", "2310.01"});
        // The caller must have made the form for period 24 of 2009, the one stored above.
        ASSERT_EQ(build(form, pages).kind, ReportOutcome::Kind::Ready);
    }

    // Five periods of June and July 2009 with deposit dates around the month's end.
    void addDepositPeriods()
    {
        // Deposits on 1 and 30 June sit on the edges of the month, those of 31 May and 1 July one
        // day outside. The taxes differ, so a period wrongly let in would change June's total of
        // 1000.50 + 2000.25 = 3000.75.
        addLiquidated(2009, 22, day(25, 5), day(29, 5), day(1, 6), {1, "100", "1000.50"}, {}, {1, "100", "1000.50"});
        addLiquidated(2009, 25, day(15, 6), day(19, 6), day(30, 6), {1, "200", "2000.25"}, {}, {1, "200", "2000.25"});
        addLiquidated(2009, 26, day(22, 6), day(26, 6), day(1, 7), {1, "300", "5.00"}, {}, {1, "300", "5.00"});
        addLiquidated(2009, 21, day(18, 5), day(22, 5), day(31, 5), {1, "400", "7.00"}, {}, {1, "400", "7.00"});
        addLiquidated(2009, 27, day(29, 6), day(3, 7), Date(), {}, {}, {});   // never deposited
    }
};

TEST_F(PeriodReports, SettlementFormOfCarsAndMotorcycles)
{
    PageStore pages;
    SettlementForm form(2009, 24, dir.path());
    buildTheExample(form, pages);
    ASSERT_EQ(pages.count(), 1);
    const QStringList l = lines(pages.page(0));
    // The code 123 is printed with leading zeros to five digits.
    EXPECT_TRUE(l.contains("Registro Seccional: |00123|REGISTRO SECCIONAL PARANA N 1")) << l.join('\n').toStdString();
    EXPECT_TRUE(l.contains("Concepto:|IMPUESTO DE SELLOS"));
    EXPECT_TRUE(l.contains(QString::fromUtf8("Período:|24|2009|Fecha de Rendición:|22/06/2009")));
    EXPECT_TRUE(l.contains("Competencia|Fecha Desde|Fecha Hasta|Filas|Importe Base|Importe Depositado"));
    // indexOf matches whole rows and gives -1 when none is equal. The ASSERT on the cars row comes
    // before the checks that motorcycles and total follow directly beneath it.
    const qsizetype cars = l.indexOf("AUTOS|15/06/2009|19/06/2009|2|150,000.50|2,250.01");
    const qsizetype motos = l.indexOf("MOTOS|15/06/2009|19/06/2009|1|4,000.00|60.00");
    const qsizetype total = l.indexOf("Total:|3|154,000.50|2,310.01");
    ASSERT_GE(cars, 0) << l.join('\n').toStdString();
    EXPECT_EQ(motos, cars + 1);
    EXPECT_EQ(total, motos + 1);
    EXPECT_EQ(l.back(), "Firma y Sellos");
    EXPECT_FALSE(l.join('\n').contains("Sistema Dorvika"));   // no footer, no page number
}

// The stored totals cannot come from the rows: 5 + 0 rows against 7, and 15 + 0 tax against 99.
// Motorcycles have zero rows and must leave no line at all.
TEST_F(PeriodReports, SettlementFormPrintsTheStoredTotalsAndOnlyCompetencesWithRows)
{
    // The totals are printed as stored, not added up from the rows.
    addLiquidated(2009, 24, day(15, 6), day(19, 6), day(22, 6), {5, "1000", "15"}, {0, "0", "0"}, {7, "1999.99", "99"});
    SettlementForm form(2009, 24, dir.path());
    PageStore pages;
    ASSERT_EQ(build(form, pages).kind, ReportOutcome::Kind::Ready);
    const QStringList l = lines(pages.page(0));
    EXPECT_TRUE(l.contains("AUTOS|15/06/2009|19/06/2009|5|1,000.00|15.00"));
    EXPECT_FALSE(l.join('\n').contains("MOTOS"));
    EXPECT_TRUE(l.contains("Total:|7|1,999.99|99.00"));
    // setRegistry is not called in this test, so the registry the fixture starts with is printed.
    EXPECT_TRUE(l.contains("Registro Seccional: |05012|REGISTRO DE PRUEBA"));
}

TEST_F(PeriodReports, SettlementFormOfAPeriodGoneOrCancelled)
{
    addLiquidated(2009, 24, day(15, 6), day(19, 6), day(22, 6), {1, "1", "1"}, {}, {1, "1", "1"});
    PageStore pages;
    // Period 25 was not stored, so the build ends with NoRecords and a message naming the period
    // and year asked for.
    SettlementForm missing(2009, 25, dir.path());
    const ReportOutcome gone = build(missing, pages);
    EXPECT_EQ(gone.kind, ReportOutcome::Kind::NoRecords);
    EXPECT_EQ(gone.nothing, QString::fromUtf8("No existe el período 25 de 2009"));
    SettlementForm form(2009, 24, dir.path());
    // Period 24 does exist; the progress refuses to go on as soon as it is told 1. The page count
    // below covers both builds, since they share the same store.
    EXPECT_EQ(build(form, pages, 1).kind, ReportOutcome::Kind::Cancelled);
    EXPECT_EQ(pages.count(), 0);
}

TEST_F(PeriodReports, SettlementFormLogosAreTheOfficesOwnWhenPresent)
{
    // The folder holds no logo yet, so the path falls back to the picture built into the program's
    // resources.
    EXPECT_EQ(SettlementForm::logoPath(dir.path(), SettlementForm::registryLogoFile),
              QStringLiteral(":/periods/LogoRegistro.png"));
    EXPECT_TRUE(QFile::exists(SettlementForm::logoPath(dir.path(), SettlementForm::agencyLogoFile)));
    // Opening for writing and closing again leaves an empty file. That is enough to switch the
    // path from the built-in logo to the office's own: the choice does not depend on a readable
    // picture.
    QFile own(path("LogoAgencia.png"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    EXPECT_EQ(SettlementForm::logoPath(dir.path(), SettlementForm::agencyLogoFile), path("LogoAgencia.png"));
}

TEST_F(PeriodReports, SettlementFormAmountTooWideForItsColumnPrintsInFull)
{
    addLiquidated(2009, 24, day(15, 6), day(19, 6), day(22, 6), {1, "9999999999999.99", "99999999999.99"}, {},
                  {1, "9999999999999.99", "99999999999.99"});
    SettlementForm form(2009, 24, dir.path());
    PageStore pages;
    ASSERT_EQ(build(form, pages).kind, ReportOutcome::Kind::Ready);
    const Page page = pages.page(0);
    int found = 0;
    for (const PageItem &item : page.items)
        if (item.text == "9,999,999,999,999.99" || item.text == "99,999,999,999.99") {
            EXPECT_TRUE(item.shrinkToFit);
            ++found;
        }
    // Two amounts in the cars row and the same two in the total row make four. Motorcycles were
    // stored with {} and have no row to add to the count.
    EXPECT_EQ(found, 4);
}

// One selection case: the date limits given to the listing and the periods it should print. The
// entries of periods are compared with the first two texts of a detail line joined by '|', as in
// "2009|25".
struct Range {
    const char *name;
    Date from;
    Date to;
    std::vector<const char *> periods;   // "year/number", in print order
};

TEST_F(PeriodReports, DepositsListingSelection)
{
    addDepositPeriods();
    const Date june1 = Date::fromYmd(2009, 6, 1);
    const Date june30 = Date::fromYmd(2009, 6, 30);
    // An empty date is not simply an open limit. With both empty, just the period that was never
    // deposited is listed; with the start empty, that period joins all deposits up to the end
    // date. Number 26, deposited on 1 July, falls outside all four cases.
    const Range ranges[] = {
        {"both ends inclusive", june1, june30, {"2009|25", "2009|22"}},
        {"both dates empty", Date(), Date(), {"2009|27"}},
        {"start empty", Date(), june30, {"2009|27", "2009|25", "2009|22", "2009|21"}},
        {"one day", june30, june30, {"2009|25"}},
    };
    for (const Range &r : ranges) {
        DepositsListing listing(r.from, r.to, Date::fromYmd(2026, 12, 18));
        PageStore pages;
        ASSERT_EQ(build(listing, pages).kind, ReportOutcome::Kind::Ready) << r.name;
        QStringList printed;
        // Detail lines begin with the year, unlike the page header, headings and total. section
        // keeps the first two texts: "2009|25|15/06/2009|..." becomes "2009|25".
        for (const QString &line : lines(pages.page(0)))
            if (line.startsWith("2009|"))
                printed << line.section('|', 0, 1);
        QStringList expected;
        for (const char *p : r.periods)
            expected << p;
        EXPECT_EQ(printed, expected) << r.name;
    }
}

TEST_F(PeriodReports, DepositsListingLineAndTotal)
{
    addDepositPeriods();
    // The third date is the one printed as "Impreso el", so the expected text does not depend on
    // the day the test runs.
    DepositsListing listing(day(1, 6), day(30, 6), day(18, 12, 2026));
    PageStore pages;
    ASSERT_EQ(build(listing, pages).kind, ReportOutcome::Kind::Ready);
    const QStringList l = lines(pages.page(0));
    EXPECT_EQ(l[0], "05012|REGISTRO DE PRUEBA|Impreso el :|18/12/2026|1");
    EXPECT_EQ(l[1], "DETALLE DE PERIODOS LIQUIDADOS");
    EXPECT_EQ(l[2], QString::fromUtf8("Periodo|Desde|Hasta|Depositado|Filas|Base p/Cálculos|Total Depositado"));
    EXPECT_EQ(l[3], "2009|25|15/06/2009|19/06/2009|30/06/2009|1|200.00|2,000.25");
    EXPECT_EQ(l[4], "2009|22|25/05/2009|29/05/2009|01/06/2009|1|100.00|1,000.50");
    // 2,000.25 + 1,000.50, the two June deposits; the total follows straight after the last detail
    // line.
    EXPECT_EQ(l[5], "Total --->|3,000.75");
    EXPECT_EQ(l[6], "Sistema Dorvika");
}

TEST_F(PeriodReports, DepositsListingNothingInRangeOrCancelled)
{
    addDepositPeriods();
    PageStore pages;
    // The listing goes by deposit date: an empty one says which dates it looked at.
    const std::pair<DepositsListing, const char *> empty[] = {
        {DepositsListing(day(14, 12, 2026), day(18, 12, 2026), day(18, 12, 2026)),
         "No hay depósitos entre el 14/12/2026 y el 18/12/2026"},
        {DepositsListing(day(1, 8), day(1, 8), day(18, 12, 2026)), "No hay depósitos el 01/08/2009"},
        {DepositsListing(day(1, 8), Date(), day(18, 12, 2026)), "No hay depósitos desde el 01/08/2009"},
    };
    // Copies the pair, because build needs a listing it may change and the array is const.
    for (auto [listing, told] : empty) {
        const ReportOutcome none = build(listing, pages);
        EXPECT_EQ(none.kind, ReportOutcome::Kind::NoRecords);
        EXPECT_EQ(none.nothing, QString::fromUtf8(told));
    }
    // With an open start all five periods qualify, so there is work left when the progress refuses
    // to go on at 2.
    DepositsListing listing(Date(), day(31, 12), day(18, 12, 2026));
    EXPECT_EQ(build(listing, pages, 2).kind, ReportOutcome::Kind::Cancelled);
}

TEST_F(PeriodReports, DepositsListingBreaksPagesWithTheHeadingRepeatedAndReadsBackAsPdf)
{
    // 120 weekly periods over three years, each deposited: more than two pages.
    {
        // This session is closed at the end of the block, before the report opens its own.
        Session s(state);
        Table &t = opened(s, TableId::Periodos);
        for (int i = 0; i < 120; ++i) {
            t.clearBuffer();
            // Integer division gives 40 numbers to a year: i = 39 is 2007/40, i = 40 is 2008/1 and
            // i = 119 is 2009/40.
            t.buffer().setReal("ANIO", 2007 + i / 40);
            t.buffer().setInteger("SEMANA", 1 + i % 40);
            // One deposit a week. The last, 7 * 119 = 833 days after 1 January 2007, falls on 13
            // April 2009, still inside the range listed below.
            t.buffer().setDate("FECHADEPOSITO", day(1, 1, 2007).addDays(7 * i));
            // The taxes run from 1.00 to 120.00, so the total must be 120 * 121 / 2 = 7,260.00.
            t.buffer().setDecimal("SELLADOS", Decimal::fromCents(100 * (i + 1)));
            ASSERT_TRUE(t.add().isDone());
        }
    }
    DepositsListing listing(day(1, 1, 2007), day(31, 12, 2009), day(18, 12, 2026));
    PageStore pages;
    ASSERT_EQ(build(listing, pages).kind, ReportOutcome::Kind::Ready);
    ASSERT_EQ(pages.count(), 3);
    int detailLines = 0;
    for (int p = 0; p < pages.count(); ++p) {
        const QStringList l = lines(pages.page(p));
        EXPECT_TRUE(l[0].endsWith("|" + QString::number(p + 1))) << l[0].toStdString();
        EXPECT_EQ(l[1], "DETALLE DE PERIODOS LIQUIDADOS");
        EXPECT_EQ(l.back(), "Sistema Dorvika");
        // The years 2007 to 2009 all start with "200" and the other lines of a page do not, so
        // this counts the periods. A sum of 120 over the pages shows that none is lost or printed
        // twice at a page break.
        for (const QString &line : l)
            detailLines += line.startsWith("200") ? 1 : 0;
    }
    EXPECT_EQ(detailLines, 120);

    const QString file = path("depositos.pdf");
    ASSERT_EQ(PdfOutput::write(pages, file, listing.title()), QString());
    const QStringList read = pdfPages(file);
    ASSERT_EQ(read.size(), 3);
    for (int p = 0; p < 3; ++p) {
        const QStringList l = pdfLines(read[p]);
        // Also guards the fixed positions read after the loop, such as first[3] and the third line
        // from the end.
        ASSERT_GE(l.size(), 4);
        EXPECT_TRUE(l[0].startsWith("05012 REGISTRO DE PRUEBA Impreso el :"));
        EXPECT_TRUE(l[0].endsWith(" " + QString::number(p + 1)));
        EXPECT_EQ(l[1], "DETALLE DE PERIODOS LIQUIDADOS");
        EXPECT_EQ(l.back(), "Sistema Dorvika");
    }
    const QStringList first = pdfLines(read[0]);
    EXPECT_EQ(first[3].toStdString(), "2009 40 13/04/2009 0.00 120.00");   // the most recent first
    const QStringList last = pdfLines(read[2]);
    // Counted from the end: the footer is last, the total before it, and the oldest period before
    // that.
    EXPECT_EQ(last[last.size() - 3].toStdString(), "2007 1 01/01/2007 0.00 1.00");
    EXPECT_EQ(last[last.size() - 2].toStdString(), "Total ---> 7,260.00");
}

TEST_F(PeriodReports, SettlementFormReadsBackAsPdf)
{
    PageStore pages;
    SettlementForm form(2009, 24, dir.path());
    buildTheExample(form, pages);
    const QString file = path("rendicion.pdf");
    ASSERT_EQ(PdfOutput::write(pages, file, form.title()), QString());
    const QStringList read = pdfPages(file);
    ASSERT_EQ(read.size(), 1);
    const QStringList l = pdfLines(read[0]);
    const QString all = l.join('\n');
    // These texts must appear in this order, though others may stand between them. The column
    // headings are compared as far as "Filas".
    const QStringList inOrder = {QString::fromUtf8("RENDICIÓN"), "Convenio de", QString::fromUtf8("Complementación"),
                                 "de Servicios", "Registro Seccional: 00123 REGISTRO SECCIONAL PARANA N 1",
                                 "Concepto: IMPUESTO DE SELLOS", "Competencia Fecha Desde Fecha Hasta Filas",
                                 "AUTOS 15/06/2009 19/06/2009 2 150,000.50 2,250.01",
                                 "MOTOS 15/06/2009 19/06/2009 1 4,000.00 60.00", "Total: 3 154,000.50 2,310.01",
                                 "Firma y Sellos"};
    qsizetype at = 0;
    for (const QString &text : inOrder) {
        // The search starts behind the previous match, so a text that appears too early does not
        // count. After a miss the position stays where it was, and the remaining texts are still
        // checked.
        const qsizetype found = all.indexOf(text, at);
        EXPECT_GE(found, 0) << text.toStdString() << "\n" << all.toStdString();
        if (found >= 0)
            at = found + text.size();
    }
}

} // namespace
