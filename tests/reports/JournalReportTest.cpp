/*
 * Builds the report of the journal of changes over a fixture's tables and compares its pages as
 * plain text. Receipts and a period are stored under a JournalScope, whose text later shows as the
 * program of the entries; run() builds the report into a PageStore, lines() turns the placed items
 * back into rows and entries() keeps the rows that open an entry. The order of the writes counts,
 * because the expected rows follow the time of the entries and the mark on a receipt depends on
 * whether it changed before or after the liquidation.
 */
#include "PeriodFixture.h"

#include "JournalReport.h"
#include "JournalText.h"
#include "PageStore.h"
#include "Progress.h"

#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <map>

using namespace dvk;

namespace {

class JournalReports : public PeriodFixture {
protected:
    // Each call opens its own Session on the fixture's state and ends it on return, while the
    // pages stay in the caller's store. The rvalue parameter lets a test pass the report as a
    // temporary.
    ReportOutcome run(JournalReport &&content, PageStore &pages)
    {
        Session s(state);
        Unwatched progress;
        return content.build(s, pages, progress);
    }

    // Each text line of every page as "text|text|...".
    static QStringList lines(const PageStore &pages)
    {
        QStringList out;
        for (int p = 0; p < pages.count(); ++p) {
            std::map<long, std::vector<PageItem>> rows;
            // Items form a row when their top edges round to the same hundredth: tops of 1.254 and
            // 1.2504 both give key 125. The map then yields the rows from top to bottom, in
            // whatever order the page stored its items.
            for (const PageItem &item : pages.page(p).items)
                if (item.kind == PageItem::Kind::Text && !item.text.isEmpty())
                    rows[std::lround(item.rect.top() * 100)].push_back(item);
            for (auto &[top, items] : rows) {
                // Within a row the items go from left to right; those with the same left edge keep
                // the order the page has them in.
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

    // The entries' first lines: time|station|user|procedure|table|record|action, without the time.
    static QStringList entries(const QStringList &all)
    {
        // Only a row that starts with a full date and time opens an entry, so headings and the
        // lines that detail a change drop out. The time differs on every run and is cut:
        // "15/06/2009 10:20:30|A|B" becomes "A|B".
        QStringList e;
        for (const QString &l : all)
            if (QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\\|").match(l).hasMatch())
                e << l.section('|', 1);
        return e;
    }

    // Edits one stored receipt the way a program would: key field into the buffer, fetch, edit,
    // put. The scope's text is what the report shows as the program for this entry. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void change(Competence c, std::int64_t number, const std::function<void(Record &)> &edit)
    {
        const JournalScope as(QStringLiteral("Actualizando...Sellados"));
        Session s(state);
        Table &t = opened(s, receiptsOf(c));
        t.clearBuffer();
        t.buffer().setInteger("NRORECIBO", number);
        ASSERT_TRUE(t.fetch("x_Recibo").isDone());
        edit(t.buffer());
        ASSERT_TRUE(t.put().isDone());
    }

    static std::string joined(const QStringList &l) { return l.join('\n').toStdString(); }
};

} // namespace

// Every journal of the working folder, oldest entry first, each with its
// changes in the form's words; a receipt changed after its period was
// liquidated is marked, its entries from before are not; a table or a
// station chosen leaves out the rest.
TEST_F(JournalReports, EntriesOfTheRangeOldestFirstWithTheirChangesAndSettledReceiptsMarked)
{
    // The report's range goes by the day an entry was written, not by the dates inside a receipt:
    // the receipts below are dated in June and are still found under today.
    const Date today = Date::today();
    {
        const JournalScope as(QStringLiteral("Carga"));
        addReceipt(Competence::Cars, {12, "ABC123", "20123456786", "", "COMPRADOR", day(15, 6), day(14, 6), "1000", 1.5,
                                      "15", "0", "15"});
        addReceipt(Competence::Motorcycles, {3, "123ABC", "27234567891", "", "COMPRADOR", day(16, 6), day(15, 6),
                                             "4000", 1.5, "60", "0", "60"});
        // The receipts' 15 and 16 June lie between this period's 15 and 19 June, which is why the
        // mark expected further down names period 24.
        addPeriod(2009, 24, day(15, 6), day(19, 6), day(22, 6), "75");
    }
    // The receipts entered a second before the liquidation are not marked.
    QThread::msleep(1100);
    {
        // This writes only an entry about the period, with no change to its record. The "Carga"
        // scope has ended by now, so the entry is expected under "Programa".
        Session s(state);
        Table &periods = opened(s, TableId::Periodos);
        ASSERT_TRUE(periods.journalEvent(journal::liquidated, "ANIO=2009, SEMANA=24", {}).isDone());
    }
    // The one change made after the liquidation, and so the one entry that must carry the mark.
    change(Competence::Cars, 1, [](Record &r) { r.setDecimal("BASEIMPONIBLE", money("2000")); });

    PageStore pages;
    ASSERT_EQ(run(JournalReport(today, today, {}, {}, today), pages).kind, ReportOutcome::Kind::Ready);
    const QStringList all = lines(pages);
    const QString station = journal::station(), user = journal::systemUser();
    const QString stamp = station + '|' + user + '|';
    // The fixture's settings and categories come first, under the program's name.
    const QStringList ours = entries(all).filter(QRegularExpression(QString::fromUtf8("\\|(Recibos|Períodos)")));
    EXPECT_EQ(entries(all).size(), ours.size() + 2) << joined(all);
    // Entries of one second in different files keep no order between them.
    ASSERT_EQ(ours.size(), 5) << joined(ours);
    EXPECT_EQ(QSet<QString>(ours.begin(), ours.begin() + 3),
              QSet<QString>({stamp + "Carga|Recibos Autos|NRORECIBO=1|Alta", stamp + "Carga|Recibos Motos|NRORECIBO=1|Alta",
                             stamp + QString::fromUtf8("Carga|Períodos|ANIO=2009, SEMANA=24|Alta")}))
        << joined(ours);
    // These two can be compared in order, unlike the three before them. Their program names also
    // show the scopes at work: "Programa" outside of one, the text set in change() within it.
    EXPECT_EQ(ours.mid(3),
              QStringList({stamp + QString::fromUtf8("Programa|Períodos|ANIO=2009, SEMANA=24|Liquidación"),
                           stamp + QString::fromUtf8("Actualizando...Sellados|Recibos Autos|NRORECIBO=1|Modificación")}))
        << joined(ours);
    // This search wants the pattern to match the whole row, hence the leading ".*" over time,
    // station, user, program and table. The index is taken in the full list because the rows right
    // after it, the mark and the changed field, are checked next.
    const qsizetype last = all.lastIndexOf(QRegularExpression(".*NRORECIBO=1\\|Modificación$"));
    ASSERT_GE(last, 0);
    EXPECT_EQ(all.value(last + 1), QString::fromUtf8("*** Recibo del período 24, ya liquidado ***"));
    EXPECT_EQ(all.value(last + 2), "Base Imponible: 1,000.00 → 2,000.00");
    // Receipt 1 has two entries, its creation and its modification; a single mark proves that the
    // earlier one stays without it.
    EXPECT_EQ(all.filter("ya liquidado").size(), 1) << joined(all);
    EXPECT_TRUE(all.contains("Dominio MOTO: 123ABC")) << joined(all);
    EXPECT_TRUE(all.contains(QStringLiteral("el %1").arg(today.toDisplayText()))) << joined(all);

    PageStore motorcycles;
    // The table is chosen by its stored name, "RecibosM", while the report prints it as "Recibos
    // Motos".
    ASSERT_EQ(run(JournalReport(today, today, "RecibosM", {}, today), motorcycles).kind, ReportOutcome::Kind::Ready);
    EXPECT_EQ(entries(lines(motorcycles)), QStringList({stamp + "Carga|Recibos Motos|NRORECIBO=1|Alta"}));
    PageStore here;
    // The station is given in capitals and must still select the same entries as the run without a
    // station, so case does not count.
    ASSERT_EQ(run(JournalReport(today, today, {}, station.toUpper(), today), here).kind, ReportOutcome::Kind::Ready);
    EXPECT_EQ(entries(lines(here)), entries(all));
    EXPECT_EQ(JournalReport(day(14, 12, 2026), day(18, 12, 2026), {}, {}, today).fileName(),
              "Historial_2026-12-14_2026-12-18.pdf");
}

// An empty result says what was empty: the range, the table, the station.
TEST_F(JournalReports, AnEmptyResultTellsWhatWasAskedFor)
{
    const Date today = Date::today();
    // One receipt for cars, entered today, so that the journal is not empty and each case below
    // comes out empty only through what it asks for.
    addReceipt(Competence::Cars, {});
    const Date yesterday = Date::fromQDate(today.toQDate().addDays(-1));
    struct Case {
        Date from, to;
        const char *table, *station;
        QString told;
    };
    // Each case misses by one condition: a day before the entry, a table without entries, an
    // unknown station. The sentence names the day and adds the table or the station only when one
    // was chosen; a range of a single day reads "el" and that date.
    const Case cases[] = {
        {yesterday, yesterday, "", "", "No hay cambios en el historial el " + yesterday.toDisplayText()},
        {today, today, "RecibosM", "",
         "No hay cambios en el historial el " + today.toDisplayText() + " de Recibos Motos"},
        {today, today, "", "otra", QString::fromUtf8("No hay cambios en el historial el ") + today.toDisplayText()
                                       + QString::fromUtf8(" en la estación otra")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        PageStore pages;
        const ReportOutcome outcome = run(JournalReport(c.from, c.to, c.table, c.station, today), pages);
        EXPECT_EQ(outcome.kind, ReportOutcome::Kind::NoRecords);
        EXPECT_EQ(outcome.nothing, c.told);
    }
}
