/*
 * Builds the daily totals and daily detail reports from receipts placed in the store, and compares
 * the printed lines with the expected text. The path is the same in most tests: add() writes
 * receipts, build() runs a report into a page store, lines() turns the placed items back into rows
 * of text, and bodyOf() keeps the rows between headings and footer. Empty texts are dropped on the
 * way, so an amount printed as blank leaves no gap in an expected line. The last test also writes
 * both reports as PDF files and reads them back.
 */
#include "PeriodFixture.h"

#include "DailyReports.h"
#include "PageStore.h"
#include "PdfOutput.h"
#include "PdfText.h"
#include "Progress.h"

#include <map>

using namespace dvk;

namespace {

class DailyReports : public PeriodFixture {
protected:
    // The tests fill this by position, so the order of the members matters: the two dates,
    // category, rate, base, stamp, fine, interest, copies, total and plate. Amounts are written as
    // text, which keeps the cents as typed.
    struct Amounts {
        Date collected;
        Date act;
        int category = 12;
        double rate = 1.5;
        const char *base = "0";
        const char *stamp = "0";
        const char *fine = "0";
        const char *interest = "0";
        const char *copies = "0";
        const char *total = "0";
        const char *plate = "AB123CD";
    };

    // Copies by name into the fixture's receipt. A null act date, written as {} in the tests,
    // becomes the collection date.
    void add(Competence c, const Amounts &a)
    {
        Receipt r;
        r.category = a.category;
        r.plate = a.plate;
        r.collected = a.collected;
        r.act = a.act.isNull() ? a.collected : a.act;
        r.base = a.base;
        r.rate = a.rate;
        r.stamp = a.stamp;
        r.copies = a.copies;
        r.total = a.total;
        r.fine = a.fine;
        r.interest = a.interest;
        addReceipt(c, r);
    }

    // Takes the report as a temporary, which lives until the call ends, and returns the pages on
    // their own after the session is closed. It expects a report that is ready, so a test of an
    // empty range calls the report's own build() instead.
    std::unique_ptr<PageStore> build(ReportContent &&content)
    {
        auto pages = std::make_unique<PageStore>();
        Session s(state);
        Unwatched progress;
        EXPECT_EQ(content.build(s, *pages, progress).kind, ReportOutcome::Kind::Ready);
        return pages;
    }

    // Each text line of every page as "text|text|...", pages one after the other.
    static QStringList lines(const std::unique_ptr<PageStore> &store)
    {
        const PageStore &pages = *store;
        QStringList out;
        for (int p = 0; p < pages.count(); ++p) {
            std::map<long, std::vector<PageItem>> rows;
            // Items are grouped by their top in steps of a fiftieth of an inch, so texts of one
            // line with slightly different tops still join: 2.004 and 2.008 both round to 100. The
            // map keeps the rows in order from top to bottom.
            for (const PageItem &item : pages.page(p).items)
                if (item.kind == PageItem::Kind::Text && !item.text.isEmpty())
                    rows[std::lround(item.rect.top() * 50)].push_back(item);
            for (auto &[top, items] : rows) {
                // Within a row the texts go from left to right; those with the same left edge keep
                // the order in which they were placed.
                std::stable_sort(items.begin(), items.end(),
                                 [](const PageItem &a, const PageItem &b) { return a.rect.left() < b.rect.left(); });
                QStringList texts;
                for (const PageItem &i : items)
                    texts << i.text;
                out << texts.join('|');
            }
        }
        return out;
    }

    // The body lines: what lies between the column headings and the footer of each page.
    static QStringList bodyOf(const QStringList &all)
    {
        QStringList body;
        bool in = false;
        for (const QString &l : all) {
            // The first column title tells the heading row of either report: "Fecha Cobro" for the
            // totals, "Dominio" for the detail. The row itself is left out.
            if (l.startsWith("Fecha Cobro|") || l.startsWith("Dominio|")) {
                in = true;
                continue;
            }
            // The footer ends the body, so the next page's header rows are skipped until its own
            // column headings come.
            if (l.startsWith("Sistema Dorvika:")) {
                in = false;
                continue;
            }
            if (in)
                body << l;
        }
        return body;
    }

    // Shown when a check fails, to give the whole page at a glance.
    static std::string joined(const QStringList &l) { return l.join('\n').toStdString(); }
};

TEST_F(DailyReports, TotalsHeaderAndADayOfZeroAmounts)
{
    // Only the dates are given, so every amount is "0". The base alone prints as 0.00; the other
    // amounts are blank and vanish from the line.
    add(Competence::Cars, {day(15, 6), {}});
    const QStringList l = lines(build(DailyTotalsReport(Competence::Cars, day(1, 6), day(30, 6), day(18, 12, 2026))));
    ASSERT_GE(l.size(), 4);
    EXPECT_TRUE(l[0].startsWith("05012|REGISTRO DE PRUEBA|")) << joined(l);
    EXPECT_EQ(l[1], "DETALLA DE TOTALES DIARIOS - AUTOS");
    EXPECT_EQ(l[2], "Fecha Cobro|Base Imponible|Sellado|Fojas|Total ");
    EXPECT_EQ(bodyOf(l), QStringList({"15/06/2009|0.00", "Totales:|0.00"})) << joined(l);
    EXPECT_EQ(l.back(), "Sistema Dorvika: 1");
}

// A range without receipts gave a blank report ("Totales: 0.00", or a page
// with nothing at all): the clerk is told which competence and range had none.
TEST_F(DailyReports, ARangeWithoutReceiptsTellsWhatWasEmpty)
{
    // A receipt does exist, so the cases below find nothing because of their range or competence
    // and not because the store is empty.
    add(Competence::Cars, {day(15, 6), {}, 12, 1.5, "1000", "15", "0", "0", "0", "15"});
    struct Case {
        bool totals;
        Competence competence;
        Date from, to;
        const char *told;
    };
    // The wording follows the limits: two different days give "entre", the same day twice gives
    // "el", no lower limit gives "hasta", and two null dates stand for receipts without a
    // collection date.
    const Case cases[] = {
        {true, Competence::Cars, day(14, 12, 2026), day(18, 12, 2026),
         "No hay recibos de autos cobrados entre el 14/12/2026 y el 18/12/2026"},
        {false, Competence::Motorcycles, day(15, 6), day(15, 6), "No hay recibos de motos cobrados el 15/06/2009"},
        {false, Competence::Cars, Date(), Date(), "No hay recibos de autos sin fecha de cobro"},
        {true, Competence::Motorcycles, Date(), day(30, 6), "No hay recibos de motos cobrados hasta el 30/06/2009"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.told);
        std::unique_ptr<ReportContent> content;
        if (c.totals)
            content = std::make_unique<DailyTotalsReport>(c.competence, c.from, c.to, day(18, 12, 2026));
        else
            content = std::make_unique<DailyDetailReport>(c.competence, c.from, c.to, day(18, 12, 2026));
        PageStore pages;
        Session s(state);
        Unwatched progress;
        const ReportOutcome outcome = content->build(s, pages, progress);
        EXPECT_EQ(outcome.kind, ReportOutcome::Kind::NoRecords);
        EXPECT_EQ(outcome.nothing, QString::fromUtf8(c.told));
    }
}

TEST_F(DailyReports, TotalsOneLinePerDayWithReceiptsAndExactSums)
{
    // The first three receipts share a day: the bases make 1000.10 + 2000.20 + 500.00 = 3,500.30,
    // the tax 15.00 + 30.00 + 7.50 = 52.50 and the totals 45.00 + 30.00 + 0 = 75.00.
    add(Competence::Cars, {day(15, 6), {}, 12, 1.5, "1000.10", "15.00", "0", "0", "30", "45.00"});
    add(Competence::Cars, {day(15, 6), {}, 12, 1.5, "2000.20", "30.00", "0", "0", "0", "30.00"});
    // A receipt of total zero still adds its base and tax.
    add(Competence::Cars, {day(15, 6), {}, 12, 0, "500.00", "7.50", "0", "0", "0", "0"});
    add(Competence::Cars, {day(17, 6), {}, 12, 0, "0", "0", "0", "0", "0", "0"});
    // Negative amounts are subtracted from the sums: 3,500.30 - 100.00 = 3,400.30 for the base and
    // 75.00 - 1.50 = 73.50 for the total.
    add(Competence::Cars, {day(18, 6), {}, 12, 1.5, "-100.00", "-1.50", "0", "0", "0", "-1.50"});
    add(Competence::Cars, {day(1, 7), {}, 12, 1.5, "9", "9", "0", "0", "0", "9"});   // out of range
    add(Competence::Motorcycles, {day(15, 6), {}, 12, 1.5, "77", "7", "0", "0", "0", "7"});
    const QStringList body =
        bodyOf(lines(build(DailyTotalsReport(Competence::Cars, day(15, 6), day(30, 6), day(18, 12, 2026)))));
    // The 16th has no receipts and gets no line, while the 17th has one of zero amounts and does.
    EXPECT_EQ(body, QStringList({"15/06/2009|3,500.30|52.50|30.00|75.00",
                                 "17/06/2009|0.00",   // zero tax, copies and total blank; zero base 0.00
                                 "18/06/2009|-100.00|-1.50|-1.50",
                                 "Totales:|3,400.30|51.00|30.00|73.50"}));
}

TEST_F(DailyReports, TotalsOfOneDayAndOfMotorcyclesWithTheCarHeader)
{
    // The same day and category in both tables, with different amounts, so a report reading the
    // wrong table would show 1.00 and not 4,000.00.
    add(Competence::Motorcycles, {day(16, 6), {}, 3, 1.5, "4000", "60", "0", "0", "0", "60"});
    add(Competence::Cars, {day(16, 6), {}, 3, 1.5, "1", "1", "0", "0", "0", "1"});
    const QStringList l = lines(build(DailyTotalsReport(Competence::Motorcycles, day(16, 6), day(16, 6), day(1, 1))));
    EXPECT_TRUE(l[0].startsWith("05012|REGISTRO DE PRUEBA|"));   // the car record, not the motorcycle one
    EXPECT_EQ(l[1], "DETALLA DE TOTALES DIARIOS - MOTOS");
    EXPECT_EQ(bodyOf(l), QStringList({"16/06/2009|4,000.00|60.00|60.00", "Totales:|4,000.00|60.00|60.00"}));
    // Null dates are enough here, because this report is asked only for its name and texts and is
    // never built.
    DailyTotalsReport motos(Competence::Motorcycles, {}, {}, {});
    EXPECT_EQ(motos.procedure(), "TotalesDiariosM_Imp");
    EXPECT_EQ(motos.progressTexts().title, "Progress...");
    EXPECT_EQ(motos.progressTexts().cancel, "Cancel");
}

TEST_F(DailyReports, DetailGroupOfADayWithOneReceipt)
{
    // The act date lies outside the range: the receipt prints in its collection date's group.
    add(Competence::Cars, {day(15, 6), day(30, 5), 1234, 0, "0", "0", "0", "0", "0", "0", "XYZ987"});
    add(Competence::Cars, {day(19, 6), {}, 12, 1.5, "150000.50", "2250.01", "10.00", "2.50", "30", "2293.01"});
    const QStringList l = lines(build(DailyDetailReport(Competence::Cars, day(15, 6), day(19, 6), day(1, 1))));
    EXPECT_EQ(l[1], "DETALLA DE MOVIMIENTOS DIARIOS - AUTOS");
    EXPECT_EQ(l[2], "Dominio|Fecha Acto|Rubro|Base Imponible|Alicuota|Sellado|Multa|Intereses|Copias|Total ");
    // Each day prints its date, its receipts and its own totals, and no grand total follows the
    // last day. The totals line has no rate, so it is one amount shorter than the receipt above
    // it.
    EXPECT_EQ(bodyOf(l), QStringList({"15/06/2009",
                                      "XYZ987|30/05/2009|1234|0.00",   // rate zero blank, category ungrouped
                                      "15/06/2009|Totales:|0.00",
                                      "19/06/2009",
                                      "AB123CD|19/06/2009|12|150,000.50|1.50|2,250.01|10.00|2.50|30.00|2,293.01",
                                      "19/06/2009|Totales:|150,000.50|2,250.01|10.00|2.50|30.00|2,293.01"}))
        << joined(l);
    EXPECT_EQ(l.back(), "Sistema Dorvika: 1");
    DailyDetailReport detail(Competence::Motorcycles, {}, {}, {});
    EXPECT_EQ(detail.procedure(), "DetalleDiariosM_Imp");
    EXPECT_EQ(detail.progressTexts().cancel, "Cancelar");
}

TEST_F(DailyReports, DetailOfMotorcyclesReadsItsOwnTableInStoredOrder)
{
    // Added with the higher plate first: sorting by plate would put 001AAA ahead of it, so the
    // checks below prove that the stored order is kept.
    add(Competence::Motorcycles, {day(16, 6), {}, 3, 1.5, "4000", "60", "0", "0", "0", "60", "123ABC"});
    add(Competence::Motorcycles, {day(16, 6), {}, 3, 1.5, "2000", "30", "0", "0", "0", "30", "001AAA"});
    add(Competence::Cars, {day(16, 6), {}, 3, 1.5, "1", "1", "0", "0", "0", "1", "ZZZ999"});
    const QStringList body =
        bodyOf(lines(build(DailyDetailReport(Competence::Motorcycles, day(16, 6), day(16, 6), day(1, 1)))));
    // The date, two receipts and the totals. The size is checked first because the lines are then
    // read by position.
    ASSERT_EQ(body.size(), 4) << joined(body);
    EXPECT_TRUE(body[1].startsWith("123ABC|"));
    EXPECT_TRUE(body[2].startsWith("001AAA|"));
    EXPECT_EQ(body[3], "16/06/2009|Totales:|6,000.00|90.00|90.00");
}

TEST_F(DailyReports, BothReportsAcrossPagesReadBackAsPdf)
{
    // 70 days of 5 receipts: the detail runs to several pages, the totals to two.
    {
        Session s(state);
        Table &t = opened(s, TableId::Recibos);
        for (int d = 0; d < 70; ++d)
            for (int i = 0; i < 5; ++i) {
                // Cleared for every receipt, so nothing of the one before is carried into the
                // next.
                t.clearBuffer();
                t.buffer().setDate("FECHACOBRO", day(1, 1).addDays(d));
                t.buffer().setDate("FECHAACTO", day(1, 1).addDays(d));
                // The number is padded to three digits, giving AA000BB to AA004BB; the count of
                // detail lines further down relies on the "AA" at the start.
                t.buffer().setText("DOMINIO", QStringLiteral("AA%1BB").arg(i, 3, 10, QLatin1Char('0')));
                // Cents, so 1,000.00 of base and 15.00 of tax for each receipt. Five a day make
                // 5,000.00 and 75.00, and 70 days make 350,000.00 and 5,250.00.
                t.buffer().setDecimal("BASEIMPONIBLE", Decimal::fromCents(100000));
                t.buffer().setDecimal("SELLADO", Decimal::fromCents(1500));
                t.buffer().setDecimal("TOTAL", Decimal::fromCents(1500));
                ASSERT_TRUE(t.addAutoNumbered().isDone());
            }
    }
    const auto totals = build(DailyTotalsReport(Competence::Cars, day(1, 1), day(31, 12), day(1, 1)));
    ASSERT_EQ(totals->count(), 2);
    const QString totalsFile = path("totales.pdf");
    ASSERT_EQ(PdfOutput::write(*totals, totalsFile, "totales"), QString());
    QStringList days;
    // The date followed by the day's base picks out the day lines, leaving headers, headings and
    // footers aside. With the single totals line they make 71.
    for (const QString &page : pdfPages(totalsFile))
        for (const QString &line : pdfLines(page))
            if (line.contains("/2009 5,000.00") || line.startsWith("Totales:"))
                days << line;
    ASSERT_EQ(days.size(), 71);
    EXPECT_EQ(days.front().toStdString(), "01/01/2009 5,000.00 75.00 75.00");
    // Day 69 counted from the first of January: 31 and 28 days bring it to the first of March, and
    // ten more to the 11th.
    EXPECT_EQ(days[69].toStdString(), "11/03/2009 5,000.00 75.00 75.00");
    EXPECT_EQ(days.back().toStdString(), "Totales: 350,000.00 5,250.00 5,250.00");

    const auto detail = build(DailyDetailReport(Competence::Cars, day(1, 1), day(31, 12), day(1, 1)));
    ASSERT_GT(detail->count(), 3);
    const QString detailFile = path("detalle.pdf");
    ASSERT_EQ(PdfOutput::write(*detail, detailFile, "detalle"), QString());
    const QStringList pages = pdfPages(detailFile);
    // The file must have as many pages as the store, so that page p of one is page p of the other
    // in the loop below.
    ASSERT_EQ(pages.size(), detail->count());
    int receipts = 0;
    QStringList footers;
    for (int p = 0; p < pages.size(); ++p) {
        const QStringList l = pdfLines(pages[p]);
        EXPECT_EQ(l.back().toStdString(), "Sistema Dorvika: " + std::to_string(p + 1));
        for (const QString &line : l) {
            receipts += line.startsWith("AA") ? 1 : 0;
            // In the detail the totals line begins with the date, so the word is looked for
            // anywhere in the line.
            if (line.contains("Totales:"))
                footers << line;
        }
    }
    // 70 days of 5 receipts, so none is lost or printed twice where a page breaks; likewise each
    // day has one totals line.
    EXPECT_EQ(receipts, 350);
    ASSERT_EQ(footers.size(), 70);
    EXPECT_EQ(footers.front().toStdString(), "01/01/2009 Totales: 5,000.00 75.00 75.00");
    EXPECT_EQ(footers.back().toStdString(), "11/03/2009 Totales: 5,000.00 75.00 75.00");
}

} // namespace
