/*
 * Lays out a paged listing of the periods whose deposit date lies in a range, closed by the sum of
 * their deposited amounts. The build walks the whole period table by key, a block of rows at a
 * time, and picks the matching rows in memory. Each match becomes a band for the layout, while the
 * header and footer bands are made on demand for each page. A failure, a cancel or an empty result
 * returns before the total is added and the layout is finished.
 */
#include "DepositsListing.h"

#include "BandedLayout.h"
#include "PageStore.h"
#include "Progress.h"
#include "RegistryHeading.h"
#include "FieldFormat.h"
#include "PrintingDate.h"
#include "Session.h"
#include "Tables.h"

namespace dvk {
namespace {

using Align = PageItem::Align;

constexpr double left = 0.292;
// The right edge comes to 0.292 + 7.688 = 7.98; the rules and the last column end there.
constexpr double right = left + 7.688;
constexpr double lineHeight = 0.167;
// Rows fetched per read, not lines per printed page. The loop in build also takes a shorter block
// as the end of the table.
constexpr int pageRows = 256;

// Headings and figures both take their place from these columns, so moving one here moves both.
// Neighbours must not overlap: this one ends at 0.742 and the next starts at 0.8.
constexpr Column year{left, 0.45};
constexpr Column week{0.8, 0.3};
constexpr Column from{1.25, 0.85};
constexpr Column to{2.15, 0.85};
constexpr Column deposit{3.05, 0.85};
constexpr Column rows{3.9, 0.6};
constexpr Column base{4.55, 1.7};
// The width is whatever remains up to the right edge: 7.98 - 6.3 = 1.68.
constexpr Column total{6.3, right - 6.3};

const TypeFace body = TypeFace::regular(10);

Band header(const RegistryHeading &registry, const QString &printedOn, int page)
{
    Band b;
    const double top = 0.219;
    b.text(left, 0.6, FieldFormat::zeroPadded(5).display(registry.code), body, Align::Left, top);
    b.text(left + 0.65, 4.4, FieldFormat::text(60).display(registry.name), body, Align::Left, top);
    b.text(5.45, 0.85, QStringLiteral("Impreso el :"), body, Align::Left, top);
    b.text(6.3, 1.0, printedOn, body, Align::Left, top);
    b.text(right - 0.5, 0.5, FieldFormat::integer(3, false).display(std::int64_t(page)), body, Align::Right, top);
    b.text(left, right - left, QStringLiteral("DETALLE DE PERIODOS LIQUIDADOS"),
           TypeFace::regular(18).withBold().withItalic().withUnderline(), Align::Center, 0.42, 0.36);
    b.rule(left, right, 0.86);
    const double titles = 0.9;
    // One heading spans the year and number columns: 0.8 + 0.3 - 0.292 = 0.808 wide, centred over
    // both.
    b.text(year.left, week.left + week.width - year.left, QStringLiteral("Periodo"), body, Align::Center, titles);
    b.text(from.left, from.width, QStringLiteral("Desde"), body, Align::Center, titles);
    b.text(to.left, to.width, QStringLiteral("Hasta"), body, Align::Center, titles);
    b.text(deposit.left, deposit.width, QStringLiteral("Depositado"), body, Align::Center, titles);
    b.text(rows.left, rows.width, QStringLiteral("Filas"), body, Align::Right, titles);
    b.text(base.left, base.width, QStringLiteral("Base p/Cálculos"), body, Align::Right, titles);
    b.text(total.left, total.width, QStringLiteral("Total Depositado"), body, Align::Right, titles);
    b.rule(left, right, 1.12);
    return b;
}

// Starts at 10.406, the same value build sets as the bottom of the body; change the two together.
Band footer()
{
    Band b;
    b.text(right - 2.0, 2.0, QStringLiteral("Sistema Dorvika"), TypeFace::regular(8), Align::Right, 10.406);
    return b;
}

Band detail(const Record &p)
{
    const FieldFormat date = FieldFormat::date();
    Band b;
    b.height = lineHeight;
    b.text(year.left, year.width, FieldFormat::integer(5, false, true).display(p.real(field::period::ANIO)), body,
           Align::Right);
    b.text(week.left, week.width, FieldFormat::integer(3, false).display(p.integer(field::period::SEMANA)), body,
           Align::Right);
    b.text(from.left, from.width, date.display(p.date(field::period::FECHADESDE)), body, Align::Center);
    b.text(to.left, to.width, date.display(p.date(field::period::FECHAHASTA)), body, Align::Center);
    b.text(deposit.left, deposit.width, date.display(p.date(field::period::FECHADEPOSITO)), body, Align::Center);
    b.amount(rows.left, rows.width, FieldFormat::integer(6, true, true).display(p.real(field::period::FILAS)), body);
    b.amount(base.left, base.width, FieldFormat::amount(19, true, false).display(p.decimal(field::period::BASE)), body);
    b.amount(total.left, total.width, FieldFormat::amount(17, true, false).display(p.decimal(field::period::SELLADOS)), body);
    return b;
}

// The label ends at 5.3 + 0.95 = 6.25, just short of the amount, which shares the column and
// format of the rows above it. Both rules lie inside the height of 0.3.
Band totalBlock(Decimal sum)
{
    Band b;
    b.height = 0.3;
    b.rule(left, right, 0.03);
    b.text(total.left - 1.0, 0.95, QStringLiteral("Total --->"), body, Align::Right, 0.07);
    b.amount(total.left, total.width, FieldFormat::amount(17, true, false).display(sum), body, 0.07);
    b.rule(left, right, 0.26);
    return b;
}

} // namespace

DepositsListing::DepositsListing(Date from, Date to, Date printedOn) : m_from(from), m_to(to), m_printedOn(printedOn)
{
}

QString DepositsListing::fileName() const
{
    return QStringLiteral("Depositos_%1_%2.pdf").arg(m_from.toIsoText(), m_to.toIsoText());
}

ReportOutcome DepositsListing::build(Session &session, PageStore &pages, Progress &progress)
{
    RegistryHeading registry;
    if (const Result read = RegistryHeading::read(session, registry); read.isFailed())
        return ReportOutcome::failed(read.error());
    const OpenOutcome opened = session.open(TableId::Periodos);
    if (!opened.opened())
        return ReportOutcome::failed(*opened.fatal);
    Table &periods = session.table(TableId::Periodos);
    Result counted = Result::done();
    // The total counts all periods, not only the matching ones, because the loop advances the
    // progress for every row it reads.
    progress.setTotal(periods.count(&counted));
    if (counted.isFailed())
        return ReportOutcome::failed(counted.error());

    PageGeometry geometry;
    // The header's last rule is at 1.12, so the body has to begin below it.
    geometry.bodyTop = 1.219;
    geometry.bodyBottom = 10.406;
    BandedLayout layout(geometry, pages);
    const QString printedOn = printingDate(m_printedOn);
    // The header callback holds references to `registry` and `printedOn`; both are declared before
    // the layout and so outlive it.
    layout.setPageHeader([&](int page) { return header(registry, printedOn, page); });
    layout.setPageFooter([](int) { return footer(); });

    // The key runs year and number downwards: the most recent period first.
    const KeyDef &key = *periods.def().key(QStringLiteral("x_Anio_Semana"));
    const int depositIndex = periods.def().fieldIndex(field::period::FECHADEPOSITO);
    Decimal sum;
    bool any = false;
    std::int64_t done = 0;
    // Reading starts at the edge of the key, and each full block moves the bound to its last row.
    // With 600 periods the blocks hold 256, 256 and 88 rows, and the 88 ends the loop.
    Bound bound = Bound::edge();
    while (true) {
        Result error = Result::done();
        const std::vector<Record> rows = periods.page(key, Direction::Forward, bound, pageRows, &error);
        if (error.isFailed())
            return ReportOutcome::failed(error.error());
        for (const Record &p : rows) {
            const Date deposited = std::get<Date>(p.value(depositIndex));
            // The key is not ordered by deposit date, so a row outside the range says nothing
            // about the next one and the walk must go on to the end.
            if (deposited >= m_from && deposited <= m_to) {
                layout.add(detail(p));
                sum += p.decimal(field::period::SELLADOS);
                any = true;
            }
            // Counted for skipped rows too, so a cancel is noticed even through a long stretch
            // without a match.
            if (!progress.advance(++done))
                return ReportOutcome::cancelled();
        }
        // This test also covers an empty block, so `rows.back()` below is reached only when there
        // is a last row.
        if (int(rows.size()) < pageRows)
            break;
        bound = Bound::row(rows.back(), false);
    }
    // Decided by the flag and not by the sum: matching periods whose amounts add up to zero still
    // give a listing.
    if (!any) {
        const QString range = dateRangeText(m_from, m_to);
        // Both ends empty take the periods without a deposit date only.
        return ReportOutcome::noRecords(range.isEmpty() ? QStringLiteral("No hay períodos sin fecha de depósito")
                                                        : QStringLiteral("No hay depósitos ") + range);
    }
    // Added only after the last block, when the sum is complete.
    layout.add(totalBlock(sum));
    layout.finish();
    return ReportOutcome::ready();
}

} // namespace dvk
