#include "DailyReports.h"

#include "BandedLayout.h"
#include "FieldFormat.h"
#include "PageStore.h"
#include "PrintingDate.h"
#include "Progress.h"
#include "ReceiptRange.h"
#include "RegistryHeading.h"
#include "Session.h"

#include <array>

namespace dvk {
namespace {

using Align = PageItem::Align;

const FontSpec body = FontSpec::regular(8);

struct Heading {
    Column column;
    QString text;
    Align align;
};

// The page header and footer both daily reports share: registry code and
// name at the left, the printing date at the right, the title, the column
// headings between two rules; "Sistema Dorvika:" and the page number below.
struct DailyFrame {
    double left;
    double width;
    double top;
    double footerLeft;
    double footerWidth;
    double footerTop;
    QString title;
    std::vector<Heading> headings;

    Band header(const RegistryHeading &registry, const QString &printedOn) const
    {
        Band b;
        const double right = left + width;
        b.text(left, 0.6, FieldFormat::zeroPadded(5).display(registry.code), body, Align::Left, top);
        b.text(left + 0.65, 4.5, FieldFormat::text(60).display(registry.name), body, Align::Left, top);
        b.text(right - 1.2, 1.2, printedOn, body, Align::Right, top);
        b.text(left, width, title, FontSpec::regular(14).withBold().withItalic().withUnderline(), Align::Center,
               top + 0.18, 0.3);
        b.rule(left, right, top + 0.56);
        for (const Heading &h : headings)
            b.text(h.column.left, h.column.width, h.text, body.withBold(), h.align, top + 0.6);
        b.rule(left, right, top + 0.78);
        return b;
    }

    Band footer(int page) const
    {
        Band b;
        b.text(footerLeft, footerWidth, QStringLiteral("Sistema Dorvika: %1").arg(page), body, Align::Right, footerTop);
        return b;
    }
};

QString competenceName(Competence c)
{
    return c == Competence::Cars ? QStringLiteral("AUTOS") : QStringLiteral("MOTOS");
}

// Reads the registry heading and walks the competence's receipts of the
// range in collection-date order, telling `visit` each one.
ReportOutcome walkReceipts(Session &session, Competence competence, Date from, Date to, Progress &progress,
                           RegistryHeading &registry, const std::function<void(const Record &)> &visit)
{
    if (const Result read = RegistryHeading::read(session, registry); read.isFailed())
        return ReportOutcome::failed(read.error());
    const TableId id = receiptsOf(competence);
    const OpenOutcome opened = session.open(id);
    if (!opened.opened())
        return ReportOutcome::failed(*opened.fatal);
    ReceiptRange range(session.table(id), from, to);
    bool cancelled = false;
    const Result walked = range.forEach(
        [&](const Record &r) {
            visit(r);
            return true;
        },
        &progress, cancelled);
    if (walked.isFailed())
        return ReportOutcome::failed(walked.error());
    return cancelled ? ReportOutcome::cancelled() : ReportOutcome::ready();
}

// Sums of a day or of the range, in exact cents.
template <size_t N> struct Sums {
    std::array<Decimal, N> values{};
    void add(const Record &r, const std::array<int, N> &fields)
    {
        for (size_t i = 0; i < N; ++i)
            values[i] += std::get<Decimal>(r.value(fields[i]));
    }
};

} // namespace

// ---- daily totals

namespace {

constexpr Column totalsDate{1.0, 0.9};
constexpr Column totalsBase{2.0, 1.35};
constexpr Column totalsStamp{3.45, 1.2};
constexpr Column totalsCopies{4.75, 1.0};
constexpr Column totalsTotal{5.85, 1.4};
const FieldFormat baseFormat = FieldFormat::amount(17, true, false);

Band totalsLine(const QString &first, const std::array<Decimal, 4> &sums)
{
    Band b;
    b.height = 0.15;
    b.text(totalsDate.left, totalsDate.width, first, body);
    b.amount(totalsBase.left, totalsBase.width, baseFormat.display(sums[0]), body);
    b.amount(totalsStamp.left, totalsStamp.width, FieldFormat::amount(14).display(sums[1]), body);
    b.amount(totalsCopies.left, totalsCopies.width, FieldFormat::amount(10).display(sums[2]), body);
    b.amount(totalsTotal.left, totalsTotal.width, FieldFormat::amount(14).display(sums[3]), body);
    return b;
}

} // namespace

DailyTotalsReport::DailyTotalsReport(Competence competence, Date from, Date to, Date printedOn)
    : m_competence(competence), m_from(from), m_to(to), m_printedOn(printedOn)
{
}

QString DailyTotalsReport::procedure() const
{
    return procedureOf(m_competence, QStringLiteral("TotalesDiarios"), QStringLiteral("_Imp"));
}

QString DailyTotalsReport::title() const
{
    return QStringLiteral("DETALLA DE TOTALES DIARIOS - ") + competenceName(m_competence);
}

ReportContent::ProgressTexts DailyTotalsReport::progressTexts() const
{
    return {QStringLiteral("Progress..."), QStringLiteral("Cancel")};
}

ReportOutcome DailyTotalsReport::build(Session &session, PageStore &pages, Progress &progress)
{
    const DailyFrame frame{1.0, 6.25, 1.0, 1.0, 6.25, 9.688, title(),
                           {{totalsDate, QStringLiteral("Fecha Cobro"), Align::Left},
                            {totalsBase, QStringLiteral("Base Imponible"), Align::Right},
                            {totalsStamp, QStringLiteral("Sellado"), Align::Right},
                            {totalsCopies, QStringLiteral("Fojas"), Align::Right},
                            {totalsTotal, QStringLiteral("Total "), Align::Right}}};
    const TableDef &def = tableDef(receiptsOf(m_competence));
    const std::array<int, 4> fields = {def.fieldIndex(QStringLiteral("BASEIMPONIBLE")), def.fieldIndex(QStringLiteral("SELLADO")),
                                       def.fieldIndex(QStringLiteral("IMPORTEFOJAS")), def.fieldIndex(QStringLiteral("TOTAL"))};
    const int dateField = def.fieldIndex(QStringLiteral("FECHACOBRO"));

    PageGeometry geometry;
    geometry.bodyTop = 2.0;
    geometry.bodyBottom = 9.688;
    BandedLayout layout(geometry, pages);
    RegistryHeading registry;
    const QString printedOn = printingDate(m_printedOn);
    layout.setPageHeader([&](int) { return frame.header(registry, printedOn); });
    layout.setPageFooter([&](int page) { return frame.footer(page); });

    Sums<4> day;
    Sums<4> range;
    std::optional<Date> current;
    const auto closeDay = [&] {
        if (current)
            layout.add(totalsLine(FieldFormat::date().display(*current), day.values));
        day = {};
    };
    const ReportOutcome walked = walkReceipts(session, m_competence, m_from, m_to, progress, registry, [&](const Record &r) {
        const Date collected = std::get<Date>(r.value(dateField));
        if (current != collected) {
            closeDay();
            current = collected;
        }
        day.add(r, fields);
        range.add(r, fields);
    });
    if (walked.kind != ReportOutcome::Kind::Ready)
        return walked;
    closeDay();
    Band total = totalsLine(QStringLiteral("Totales:"), range.values);
    for (PageItem &item : total.items)
        item.rect.translate(0, 0.05);
    total.height = 0.25;
    total.rule(totalsBase.left, totalsTotal.left + totalsTotal.width, 0.02);
    total.rule(totalsBase.left, totalsTotal.left + totalsTotal.width, 0.22);
    layout.add(total);
    layout.finish();
    return ReportOutcome::ready();
}

// ---- daily detail

namespace {

constexpr Column plate{0.49, 0.65};
constexpr Column actDate{1.17, 0.72};
constexpr Column category{1.9, 0.45};
constexpr Column detailBase{2.4, 1.1};
constexpr Column rate{3.55, 0.5};
constexpr Column stamp{4.1, 0.8};
constexpr Column fine{4.95, 0.75};
constexpr Column interest{5.75, 0.75};
constexpr Column copies{6.55, 0.6};
constexpr Column detailTotal{7.2, 0.85};

// Base, tax, fine, interest, copies, total: the six sums of a day.
void sumColumns(Band &b, const std::array<Decimal, 6> &v)
{
    b.amount(detailBase.left, detailBase.width, baseFormat.display(v[0]), body);
    const Column columns[] = {stamp, fine, interest, copies, detailTotal};
    const int widths[] = {14, 14, 14, 10, 14};
    for (int i = 0; i < 5; ++i)
        b.amount(columns[i].left, columns[i].width, FieldFormat::amount(widths[i]).display(v[size_t(i) + 1]), body);
}

} // namespace

DailyDetailReport::DailyDetailReport(Competence competence, Date from, Date to, Date printedOn)
    : m_competence(competence), m_from(from), m_to(to), m_printedOn(printedOn)
{
}

QString DailyDetailReport::procedure() const
{
    return procedureOf(m_competence, QStringLiteral("DetalleDiarios"), QStringLiteral("_Imp"));
}

QString DailyDetailReport::title() const
{
    return QStringLiteral("DETALLA DE MOVIMIENTOS DIARIOS - ") + competenceName(m_competence);
}

ReportContent::ProgressTexts DailyDetailReport::progressTexts() const
{
    return {QStringLiteral("Progress..."), QStringLiteral("Cancelar")};
}

ReportOutcome DailyDetailReport::build(Session &session, PageStore &pages, Progress &progress)
{
    const DailyFrame frame{0.469, 7.583, 0.281, 1.792, 6.25, 10.156, title(),
                           {{plate, QStringLiteral("Dominio"), Align::Left},
                            {actDate, QStringLiteral("Fecha Acto"), Align::Left},
                            {category, QStringLiteral("Rubro"), Align::Right},
                            {detailBase, QStringLiteral("Base Imponible"), Align::Right},
                            {rate, QStringLiteral("Alicuota"), Align::Right},
                            {stamp, QStringLiteral("Sellado"), Align::Right},
                            {fine, QStringLiteral("Multa"), Align::Right},
                            {interest, QStringLiteral("Intereses"), Align::Right},
                            {copies, QStringLiteral("Copias"), Align::Right},
                            {detailTotal, QStringLiteral("Total "), Align::Right}}};
    const TableDef &def = tableDef(receiptsOf(m_competence));
    const auto index = [&](const char *name) { return def.fieldIndex(QString::fromLatin1(name)); };
    const std::array<int, 6> fields = {index("BASEIMPONIBLE"), index("SELLADO"), index("MULTA"),
                                       index("INTERESES"),     index("IMPORTEFOJAS"), index("TOTAL")};
    const int dateField = index("FECHACOBRO");
    const int actField = index("FECHAACTO");
    const int plateField = index("DOMINIO");
    const int categoryField = index("ID_RUBRO");
    const int rateField = index("ALICUOTA");

    PageGeometry geometry;
    geometry.bodyTop = 1.271;
    // The footer's line is where the body ends: the two never print over each other.
    geometry.bodyBottom = 10.156;
    BandedLayout layout(geometry, pages);
    RegistryHeading registry;
    const QString printedOn = printingDate(m_printedOn);
    layout.setPageHeader([&](int) { return frame.header(registry, printedOn); });
    layout.setPageFooter([&](int page) { return frame.footer(page); });

    const FieldFormat date = FieldFormat::date();
    Sums<6> day;
    std::optional<Date> current;
    const auto closeDay = [&] {
        if (!current)
            return;
        Band b;
        b.height = 0.25;
        b.rule(plate.left, detailTotal.left + detailTotal.width, 0.02);
        b.text(actDate.left, actDate.width, date.display(*current), body, Align::Left, 0.05);
        b.text(category.left, 0.5, QStringLiteral("Totales:"), body, Align::Left, 0.05);
        Band sums;
        sumColumns(sums, day.values);
        for (PageItem item : sums.items) {
            item.rect.translate(0, 0.05);
            b.items.push_back(item);
        }
        b.rule(plate.left, detailTotal.left + detailTotal.width, 0.22);
        layout.add(b);
        day = {};
    };
    const ReportOutcome walked = walkReceipts(session, m_competence, m_from, m_to, progress, registry, [&](const Record &r) {
        const Date collected = std::get<Date>(r.value(dateField));
        if (current != collected) {
            closeDay();
            current = collected;
            Band header;
            header.height = 0.18;
            header.text(plate.left, 1.0, date.display(collected), body.withBold(), Align::Left, 0.02);
            layout.add(header);
        }
        Band line;
        line.height = 0.14;
        line.text(plate.left, plate.width, std::get<QString>(r.value(plateField)), body);
        line.text(actDate.left, actDate.width, date.display(r.value(actField)), body);
        line.text(category.left, category.width, FieldFormat::integer(6).display(r.value(categoryField)), body,
                  Align::Right);
        line.text(rate.left, rate.width, FieldFormat::number(6, true).display(r.value(rateField)), body, Align::Right);
        std::array<Decimal, 6> values;
        for (size_t i = 0; i < 6; ++i)
            values[i] = std::get<Decimal>(r.value(fields[i]));
        sumColumns(line, values);
        layout.add(line);
        day.add(r, fields);
    });
    if (walked.kind != ReportOutcome::Kind::Ready)
        return walked;
    closeDay();
    layout.finish();
    return ReportOutcome::ready();
}

} // namespace dvk
