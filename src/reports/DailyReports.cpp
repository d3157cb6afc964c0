/*
 * Prints receipts grouped by collection date, either as one line of totals per day or receipt by
 * receipt with totals under each day. The shared build walks the date range once and calls the
 * hooks in order: day start, receipts, day end, and a single report end after the last day. Each
 * report supplies its columns and keeps running sums in members between the hooks. Bands go to the
 * layout while the receipts are being read.
 */
#include "DailyReports.h"

#include "FieldFormat.h"
#include "PageStore.h"
#include "PrintingDate.h"
#include "Progress.h"
#include "ReceiptRange.h"
#include "RegistryHeading.h"
#include "Session.h"
#include "Tables.h"

#include <algorithm>

namespace dvk {
namespace {

using Align = PageItem::Align;

// At 8 points a line takes about 0.139 inch, which the bands of 0.14 and 0.15 inch below just
// hold.
const TypeFace body = TypeFace::regular(8);
const FieldFormat baseFormat = FieldFormat::amount(17, true, false);   // a zero base prints 0.00
const FieldFormat date = FieldFormat::date();

// Adds one receipt to the sums, position by position. Each index must lead to a Decimal field, as
// std::get throws on another type.
template <size_t N> void add(std::array<Decimal, N> &sums, const Record &r, const std::array<int, N> &fields)
{
    for (size_t i = 0; i < N; ++i)
        sums[i] += std::get<Decimal>(r.value(fields[i]));
}

// The positions are found once per report, so the sums read each receipt by index and not by name.
template <size_t N> std::array<int, N> indexes(const TableDef &def, const std::array<QString, N> &names)
{
    std::array<int, N> out{};
    for (size_t i = 0; i < N; ++i)
        out[i] = def.fieldIndex(names[i]);
    return out;
}

// Amounts printed in their columns, `top` inside the band.
template <size_t N>
void amounts(Band &b, const std::array<Column, N> &columns, const std::array<FieldFormat, N> &formats,
             const std::array<Decimal, N> &values, double top = 0)
{
    // The shared N makes the compiler refuse arrays of different lengths, but not a different
    // order: position i must mean the same amount in columns, formats and values.
    for (size_t i = 0; i < N; ++i)
        b.amount(columns[i].left, columns[i].width, formats[i].display(values[i]), body, top);
}

} // namespace

DailyReport::DailyReport(Kind kind, Competence competence, Date from, Date to, Date printedOn)
    : m_kind(std::move(kind)), m_competence(competence), m_from(from), m_to(to), m_printedOn(printedOn)
{
}

const TableDef &DailyReport::receipts() const
{
    return tableDef(receiptsOf(m_competence));
}

QString DailyReport::procedure() const
{
    return procedureOf(m_competence, m_kind.procedureStem, QStringLiteral("_Imp"));
}

QString DailyReport::title() const
{
    // The stem brings its own dash and space, giving for example DETALLA DE TOTALES DIARIOS -
    // AUTOS.
    return m_kind.titleStem + (m_competence == Competence::Cars ? QStringLiteral("AUTOS") : QStringLiteral("MOTOS"));
}

QString DailyReport::fileName() const
{
    return QStringLiteral("%1_%2_%3_%4.pdf")
        .arg(m_kind.fileStem, m_competence == Competence::Cars ? QStringLiteral("Autos") : QStringLiteral("Motos"),
             m_from.toIsoText(), m_to.toIsoText());
}

ReportContent::ProgressTexts DailyReport::progressTexts() const
{
    return {QStringLiteral("Progress..."), m_kind.cancelCaption};
}

// A failed or cancelled walk returns before finish: pages already full have gone to the store, the
// one still open has not.
ReportOutcome DailyReport::build(Session &session, PageStore &pages, Progress &progress)
{
    RegistryHeading registry;
    if (const Result read = RegistryHeading::read(session, registry); read.isFailed())
        return ReportOutcome::failed(read.error());
    const TableId id = receiptsOf(m_competence);
    const OpenOutcome opened = session.open(id);
    if (!opened.opened())
        return ReportOutcome::failed(*opened.fatal);

    // The header function holds these locals by reference and reads them again for each page. That
    // works because the layout is finished before build returns.
    const QString printedOn = printingDate(m_printedOn);
    const QString heading = title();
    const Kind &k = m_kind;
    BandedLayout layout(k.geometry, pages);
    layout.setPageHeader([&](int) {
        // The height stays 0, since a header is placed from the page's top and does not move the
        // cursor.
        Band b;
        const double right = k.headerLeft + k.headerWidth;
        const double top = k.headerTop;
        b.text(k.headerLeft, 0.6, FieldFormat::zeroPadded(5).display(registry.code), body, Align::Left, top);
        b.text(k.headerLeft + 0.65, 4.5, FieldFormat::text(60).display(registry.name), body, Align::Left, top);
        // The box starts 1.2 inches before the right edge, so the right-aligned date ends where
        // the rules end.
        b.text(right - 1.2, 1.2, printedOn, body, Align::Right, top);
        b.text(k.headerLeft, k.headerWidth, heading, TypeFace::regular(14).withBold().withItalic().withUnderline(),
               Align::Center, top + 0.18, 0.3);
        b.rule(k.headerLeft, right, top + 0.56);
        for (const auto &[column, text] : k.headings) {
            // A column is recognised by its left edge. Comparing doubles exactly works here
            // because both lists hold copies of the same constants; an edge typed anew could miss.
            const bool left = std::any_of(k.leftAligned.begin(), k.leftAligned.end(),
                                          [&](const Column &c) { return c.left == column.left; });
            b.text(column.left, column.width, text, body.withBold(), left ? Align::Left : Align::Right, top + 0.6);
        }
        // The lowest item of the header, to be kept above the body. In the totals report the
        // header starts at 1.0, so this rule lies at 1.78 and the body at 2.0.
        b.rule(k.headerLeft, right, top + 0.78);
        return b;
    });
    layout.setPageFooter([&](int page) {
        Band b;
        b.text(k.footerLeft, k.footerWidth, QStringLiteral("Sistema Dorvika: %1").arg(page), body, Align::Right,
               k.footerTop);
        return b;
    });

    const int dateField = receipts().fieldIndex(field::receipt::FECHACOBRO);
    std::optional<Date> current;
    bool cancelled = false;
    const Result walked = ReceiptRange(session.table(id), m_from, m_to)
                              .forEach(
                                  [&](const Record &r) {
                                      const Date collected = std::get<Date>(r.value(dateField));
                                      // The groups rely on receipts coming in order of collection
                                      // date: a date that came back later would get a second
                                      // group. The first receipt differs from the empty optional,
                                      // so it starts a day without ending one.
                                      if (current != collected) {
                                          if (current)
                                              dayEnds(layout, *current);
                                          // Changed only after dayEnds, which needs the old date
                                          // for its totals line.
                                          current = collected;
                                          dayStarts(layout, collected);
                                      }
                                      receipt(layout, r);
                                      return true;
                                  },
                                  &progress, cancelled);
    if (walked.isFailed())
        return ReportOutcome::failed(walked.error());
    if (cancelled)
        return ReportOutcome::cancelled();
    // A report of no receipt would be a blank page: the clerk is told which range had none.
    if (!current) {
        // No band was added on this path, so the layout has sent no page to the store.
        const QString competence = m_competence == Competence::Cars ? QStringLiteral("autos") : QStringLiteral("motos");
        const QString range = dateRangeText(m_from, m_to);
        return ReportOutcome::noRecords(range.isEmpty()
                                            ? QStringLiteral("No hay recibos de %1 sin fecha de cobro").arg(competence)
                                            : QStringLiteral("No hay recibos de %1 cobrados %2").arg(competence, range));
    }
    // A day is closed by the first receipt of the next one, so the last day must be closed here,
    // before the report's own totals.
    dayEnds(layout, *current);
    reportEnds(layout);
    layout.finish();
    return ReportOutcome::ready();
}

// ---- daily totals: body 6.25 inches wide from 1 inch, from 2 inches down to the footer at 9.688

namespace {

constexpr Column totalsDate{1.0, 0.9};
// Each column leaves 0.1 inch before the next, and the last ends at 5.85 + 1.4 = 7.25, the right
// edge of a body 6.25 wide from 1.0.
constexpr std::array<Column, 4> totalsColumns = {Column{2.0, 1.35}, Column{3.45, 1.2}, Column{4.75, 1.0},
                                                 Column{5.85, 1.4}};
// Uses baseFormat, which is defined earlier in this same file and is therefore initialised first.
const std::array<FieldFormat, 4> totalsFormats = {baseFormat, FieldFormat::amount(14), FieldFormat::amount(10),
                                                  FieldFormat::amount(14)};

DailyReport::Kind totalsKind()
{
    PageGeometry g;
    g.bodyTop = 2.0;
    g.bodyBottom = 9.688;
    return {QStringLiteral("TotalesDiarios"),
            QStringLiteral("TotalesDiarios"),
            QStringLiteral("DETALLA DE TOTALES DIARIOS - "),
            QStringLiteral("Cancel"),
            g, 1.0, 6.25, 1.0, 1.0, 6.25, 9.688,
            {{totalsDate, QStringLiteral("Fecha Cobro")},
             {totalsColumns[0], QStringLiteral("Base Imponible")},
             {totalsColumns[1], QStringLiteral("Sellado")},
             {totalsColumns[2], QStringLiteral("Fojas")},
             {totalsColumns[3], QStringLiteral("Total ")}},
            {totalsDate}};
}

} // namespace

// The fields stand in the order of totalsColumns and totalsFormats. receipts() may be called here
// because the base class, with its competence, is built before the members.
DailyTotalsReport::DailyTotalsReport(Competence competence, Date from, Date to, Date printedOn)
    : DailyReport(totalsKind(), competence, from, to, printedOn),
      m_fields(indexes<4>(receipts(), {field::receipt::BASEIMPONIBLE, field::receipt::SELLADO, field::receipt::IMPORTEFOJAS, field::receipt::TOTAL}))
{
}

// Prints nothing: the receipt only enters the sums of its day and of the whole range.
void DailyTotalsReport::receipt(BandedLayout &, const Record &r)
{
    add(m_day, r, m_fields);
    add(m_range, r, m_fields);
}

void DailyTotalsReport::dayEnds(BandedLayout &layout, Date day)
{
    Band b;
    b.height = 0.15;
    b.text(totalsDate.left, totalsDate.width, date.display(day), body);
    amounts(b, totalsColumns, totalsFormats, m_day);
    layout.add(b);
    // Without this the next day would start from this day's sums. The range sums are left to run
    // on.
    m_day = {};
}

// Rules and totals share one band, so a page change cannot part them. The text starts at 0.05 and
// takes about 0.139 inch, ending near 0.19, clear of the lower rule at 0.22.
void DailyTotalsReport::reportEnds(BandedLayout &layout)
{
    Band b;
    b.height = 0.25;
    // The rules span the amounts only, from 2.0 to 7.25, and leave out the date column.
    const double right = totalsColumns.back().left + totalsColumns.back().width;
    b.rule(totalsColumns.front().left, right, 0.02);
    b.text(totalsDate.left, totalsDate.width, QStringLiteral("Totales:"), body, Align::Left, 0.05);
    amounts(b, totalsColumns, totalsFormats, m_range, 0.05);
    b.rule(totalsColumns.front().left, right, 0.22);
    layout.add(b);
}

// ---- daily detail: body 7.563 inches wide from 0.49 inch, from 1.271 inches

namespace {

constexpr Column plate{0.49, 0.65};
constexpr Column actDate{1.17, 0.72};
constexpr Column category{1.9, 0.45};
// Lies between the base, which ends at 3.5, and the tax, which starts at 4.1. It stays out of
// detailColumns because those are summed, and a rate is not.
constexpr Column rate{3.55, 0.5};
// Base, tax, fine, interest, copies, total.
constexpr std::array<Column, 6> detailColumns = {Column{2.4, 1.1},  Column{4.1, 0.8},  Column{4.95, 0.75},
                                                 Column{5.75, 0.75}, Column{6.55, 0.6}, Column{7.2, 0.85}};
const std::array<FieldFormat, 6> detailFormats = {baseFormat,             FieldFormat::amount(14), FieldFormat::amount(14),
                                                  FieldFormat::amount(14), FieldFormat::amount(10), FieldFormat::amount(14)};
// The right edge of the last detail column, 8.05. It repeats that column's numbers and must change
// with them.
constexpr double detailRight = 7.2 + 0.85;

DailyReport::Kind detailKind()
{
    PageGeometry g;
    g.bodyTop = 1.271;
    // The body ends where the footer's line is: the two never print over each other.
    g.bodyBottom = 10.156;
    return {QStringLiteral("DetalleDiarios"),
            QStringLiteral("DetalleDiario"),
            QStringLiteral("DETALLA DE MOVIMIENTOS DIARIOS - "),
            QStringLiteral("Cancelar"),
            g, 0.469, 7.583, 0.281, 1.792, 6.25, 10.156,
            {{plate, QStringLiteral("Dominio")},
             {actDate, QStringLiteral("Fecha Acto")},
             {category, QStringLiteral("Rubro")},
             {detailColumns[0], QStringLiteral("Base Imponible")},
             {rate, QStringLiteral("Alicuota")},
             {detailColumns[1], QStringLiteral("Sellado")},
             {detailColumns[2], QStringLiteral("Multa")},
             {detailColumns[3], QStringLiteral("Intereses")},
             {detailColumns[4], QStringLiteral("Copias")},
             {detailColumns[5], QStringLiteral("Total ")}},
            {plate, actDate}};
}

} // namespace

// The order is that of detailColumns: base, tax, fine, interest, copies, total. Moving a name here
// alone would print its amounts under another heading.
DailyDetailReport::DailyDetailReport(Competence competence, Date from, Date to, Date printedOn)
    : DailyReport(detailKind(), competence, from, to, printedOn),
      m_fields(indexes<6>(receipts(), {field::receipt::BASEIMPONIBLE, field::receipt::SELLADO, field::receipt::MULTA,
                                            field::receipt::INTERESES, field::receipt::IMPORTEFOJAS, field::receipt::TOTAL}))
{
}

void DailyDetailReport::dayStarts(BandedLayout &layout, Date day)
{
    Band b;
    b.height = 0.18;
    // Wider than the plate column, so that the bold date has room; nothing else is on this line.
    b.text(plate.left, 1.0, date.display(day), body.withBold(), Align::Left, 0.02);
    layout.add(b);
}

// Prints the receipt's line and then adds it to the day. Line and sums read the same m_fields, so
// the totals under a day cover the very amounts printed above them.
void DailyDetailReport::receipt(BandedLayout &layout, const Record &r)
{
    const TableDef &def = r.def();
    Band b;
    b.height = 0.14;
    b.text(plate.left, plate.width, std::get<QString>(r.value(def.fieldIndex(field::receipt::DOMINIO))), body);
    b.text(actDate.left, actDate.width, date.display(r.value(def.fieldIndex(field::receipt::FECHAACTO))), body);
    b.text(category.left, category.width,
           FieldFormat::integer(6).display(r.value(def.fieldIndex(field::receipt::ID_RUBRO))), body, Align::Right);
    b.text(rate.left, rate.width, FieldFormat::number(6, true).display(r.value(def.fieldIndex(field::receipt::ALICUOTA))),
           body, Align::Right);
    std::array<Decimal, 6> values;
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = std::get<Decimal>(r.value(m_fields[i]));
    amounts(b, detailColumns, detailFormats, values);
    layout.add(b);
    add(m_day, r, m_fields);
}

// The day's totals go between two rules under its receipts, in the same amount columns. The date
// is repeated because the day may have begun on an earlier page.
void DailyDetailReport::dayEnds(BandedLayout &layout, Date day)
{
    Band b;
    b.height = 0.25;
    b.rule(plate.left, detailRight, 0.02);
    b.text(actDate.left, actDate.width, date.display(day), body, Align::Left, 0.05);
    // Half an inch instead of the column's 0.45: the label may run up to 2.4, just where the base
    // amounts start.
    b.text(category.left, 0.5, QStringLiteral("Totales:"), body, Align::Left, 0.05);
    amounts(b, detailColumns, detailFormats, m_day, 0.05);
    b.rule(plate.left, detailRight, 0.22);
    layout.add(b);
    // Cleared once printed, so that the next day's sums start from zero.
    m_day = {};
}

} // namespace dvk
