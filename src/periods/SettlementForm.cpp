/*
 * Builds the settlement report of a single period. The build method reads the registry heading and
 * the period's record, copies the record, and only then lays bands through a BandedLayout into the
 * page store, so read errors and cancellation are settled before anything is drawn. The functions
 * in the unnamed namespace each turn fields of that record into one band and do no reading of
 * their own. They share the column positions below, which keeps titles, rows and totals in line.
 */
#include "SettlementForm.h"

#include "BandedLayout.h"
#include "PageStore.h"
#include "PeriodRecord.h"
#include "Progress.h"
#include "RegistryHeading.h"
#include "FieldFormat.h"
#include "PrintingDate.h"
#include "Session.h"
#include "Tables.h"

#include <QDir>
#include <QFileInfo>

// Q_INIT_RESOURCE declares an external function, so it has to be expanded outside any namespace.
// Moved into dvk, it would refer to a function of that namespace and fail to link.
static void initSettlementResources() { Q_INIT_RESOURCE(periods_reports); }

namespace dvk {
namespace {

using Align = PageItem::Align;

const QColor grey(0xD9, 0xD9, 0xD9);
constexpr double left = 0.5;
constexpr double width = 7.314;
constexpr double headingTop = 0.25;
// Three boxes side by side fill the width exactly: 3 * 2.438 = 7.314. A change to either value
// needs the other changed too.
constexpr double boxWidth = 2.438;
constexpr double boxHeight = 1.042;
constexpr double rowHeight = 0.167;

// Column positions are on the same scale as left, not relative to the frame. The last column ends
// at 6.1 + 1.6 = 7.7, inside the frame's right edge at 0.5 + 7.314 = 7.814.
constexpr Column competence{0.6, 0.9};
constexpr Column dateFrom{1.75, 0.95};
constexpr Column dateTo{2.8, 0.95};
constexpr Column rows{3.65, 0.7};
constexpr Column base{4.4, 1.6};
constexpr Column deposited{6.1, 1.6};

const TypeFace body = TypeFace::regular(10);
const TypeFace rowType = TypeFace::regular(8);

// Sets no band height, unlike the rows. The body start that build gives the layout has to stay
// below the table titles drawn here.
Band heading(const RegistryHeading &registry, const Record &period, const QString &folder)
{
    Band b;
    const double top = headingTop;
    for (int i = 0; i < 3; ++i)
        b.box(QRectF(left + i * boxWidth, top, boxWidth, boxHeight), i == 1 ? grey : QColor(), true);
    // Half of the space left over on each axis centres the 2.271 by 1.0 image: 0.0835 at the
    // sides, 0.021 above and below.
    const double imageLeft = (boxWidth - 2.271) / 2;
    const double imageTop = (boxHeight - 1.0) / 2;
    b.image(QRectF(left + imageLeft, top + imageTop, 2.271, 1.0),
            SettlementForm::logoPath(folder, SettlementForm::registryLogoFile));
    b.image(QRectF(left + 2 * boxWidth + imageLeft, top + imageTop, 2.271, 1.0),
            SettlementForm::logoPath(folder, SettlementForm::agencyLogoFile));
    const double middle = left + boxWidth;
    b.text(middle, boxWidth, QStringLiteral("RENDICIÓN"), TypeFace::regular(16).withBold().withItalic().withUnderline(),
           Align::Center, top + 0.02, 0.28);
    const TypeFace lines = TypeFace::regular(14).withBold();
    const QString texts[] = {QStringLiteral("Convenio de"), QStringLiteral("Complementación"),
                             QStringLiteral("de Servicios")};
    // The third line starts at 0.25 + 0.30 + 2 * 0.235 = 1.02 and ends at 1.26, still inside the
    // box, whose lower edge is at 1.292.
    for (int i = 0; i < 3; ++i)
        b.text(middle, boxWidth, texts[i], lines, Align::Center, top + 0.30 + i * 0.235, 0.24);

    // The registry and the concept.
    const double band1 = top + 1.073;
    // The height is written as bottom minus top, both counted from headingTop: 0.552 here, which
    // leaves a gap of 0.021 before the next box at 1.646.
    b.box(QRectF(left, band1, width, 1.625 - 1.073), QColor(), true);
    b.text(left + 0.1, 1.5, QStringLiteral("Registro Seccional: "), body, Align::Left, band1 + 0.08);
    b.text(left + 1.55, 0.6, FieldFormat::zeroPadded(5).display(registry.code), body.withBold(), Align::Left, band1 + 0.08);
    b.text(left + 2.2, 5.0, FieldFormat::text(60).display(registry.name), body.withBold(), Align::Left, band1 + 0.08);
    b.text(left + 0.1, 1.5, QStringLiteral("Concepto:"), body, Align::Left, band1 + 0.31);
    b.text(left + 1.55, 3.0, QStringLiteral("IMPUESTO DE SELLOS"), body, Align::Left, band1 + 0.31);

    // The period and the deposit date.
    const double band2 = top + 1.646;
    const double line = band2 + 0.17;
    b.box(QRectF(left, band2, width, 2.156 - 1.646), QColor(), true);
    b.text(left + 0.1, 0.8, QStringLiteral("Período:"), body, Align::Left, line);
    b.text(left + 0.85, 0.35, FieldFormat::integer(3, false).display(period.integer(field::period::SEMANA)),
           body.withBold(), Align::Right, line);
    // Draws the dash between period and year: the number is right-aligned up to 1.20 from the left
    // edge, the year starts at 1.5, and the rule runs from 1.25 to 1.45.
    b.rule(left + 1.25, left + 1.45, line + 0.09);
    b.text(left + 1.5, 0.5, FieldFormat::integer(5, false).display(period.real(field::period::ANIO)), body.withBold(),
           Align::Left, line);
    b.text(left + 3.9, 1.5, QStringLiteral("Fecha de Rendición:"), body, Align::Left, line);
    b.text(left + 5.3, 1.0, FieldFormat::date().display(period.date(field::period::FECHADEPOSITO)), body, Align::Left,
           line);

    // The table's frame, behind the rows.
    const double tableTop = 2.365;
    const double titles = tableTop + 0.104;
    b.box(QRectF(left, titles, width, 0.24), grey, true);
    const std::pair<Column, QString> headings[] = {
        {competence, QStringLiteral("Competencia")}, {dateFrom, QStringLiteral("Fecha Desde")},
        {dateTo, QStringLiteral("Fecha Hasta")},     {rows, QStringLiteral("Filas")},
        {base, QStringLiteral("Importe Base")},      {deposited, QStringLiteral("Importe Depositado")}};
    for (const auto &[column, text] : headings) {
        // Alignment follows position: columns from "Filas" rightwards hold numbers and align
        // right. A text column added to the right of it would be right-aligned as well.
        const bool number = column.left >= rows.left;
        b.text(column.left, column.width, text, body.withBold(), number ? Align::Right : Align::Left, titles + 0.04);
    }
    // The frame's height is fixed, however many rows build adds; its lower edge is at 2.709 +
    // 2.177 = 4.886.
    b.box(QRectF(left, titles + 0.24, width, 2.177), QColor(), true);
    return b;
}

// The caller passes the count and amounts because each competence has its own fields for them. The
// dates are the period's, so both competences show the same ones.
Band competenceRow(const QString &name, const Record &period, double count, Decimal amountBase, Decimal tax)
{
    const FieldFormat amount = FieldFormat::amount(15, true, false);
    Band b;
    b.height = rowHeight;
    b.text(competence.left, competence.width, FieldFormat::text(8).display(name), rowType);
    b.text(dateFrom.left, dateFrom.width, FieldFormat::date().display(period.date(field::period::FECHADESDE)), rowType);
    b.text(dateTo.left, dateTo.width, FieldFormat::date().display(period.date(field::period::FECHAHASTA)), rowType);
    b.amount(rows.left, rows.width, FieldFormat::integer(7, true).display(count), rowType);
    b.amount(base.left, base.width, amount.display(amountBase), rowType);
    b.amount(deposited.left, deposited.width, amount.display(tax), rowType);
    return b;
}

// The figures come straight from the record and are not summed from the rows above, so leaving out
// a row does not change them.
Band totals(const Record &period)
{
    Band b;
    b.height = 0.3;
    const double top = 0.05;
    b.box(QRectF(left, top, width, 0.22), grey, false);
    b.text(competence.left, competence.width, QStringLiteral("Total:"), body.withBold().withItalic(), Align::Left,
           top + 0.03);
    b.amount(rows.left, rows.width, FieldFormat::integer(6, true, true).display(period.real(field::period::FILAS)),
             body, top + 0.03);
    b.amount(base.left, base.width, FieldFormat::amount(19, true, false).display(period.decimal(field::period::BASE)), body, top + 0.03);
    b.amount(deposited.left, deposited.width, FieldFormat::amount(17, true, false).display(period.decimal(field::period::SELLADOS)),
             body.withBold(), top + 0.03);
    return b;
}

Band signature()
{
    Band b;
    // Leaves 1.3 of blank room above the line for signature and stamps, and 0.3 from the line down
    // for its caption.
    b.height = 1.6;
    const double lineTop = 1.3;
    const double right = left + width - 0.1;
    b.rule(right - 2.6, right, lineTop);
    b.text(right - 2.6, 2.6, QStringLiteral("Firma y Sellos"), rowType, Align::Center, lineTop + 0.04);
    return b;
}

} // namespace

SettlementForm::SettlementForm(double year, std::uint8_t period, QString workingFolder)
    : m_year(year), m_period(period), m_folder(std::move(workingFolder))
{
    // Resources linked in from a static library are not registered by themselves, and logoPath
    // falls back on them.
    initSettlementResources();
}

QString SettlementForm::title() const
{
    return QStringLiteral("Rendición %1/%2").arg(m_period).arg(qint64(m_year));
}

QString SettlementForm::fileName() const
{
    // Zero padding makes the names sort by year and then period: year 2026, period 7 gives
    // Rendicion_2026-07.pdf.
    return QStringLiteral("Rendicion_%1-%2.pdf")
        .arg(qint64(m_year), 4, 10, QLatin1Char('0'))
        .arg(int(m_period), 2, 10, QLatin1Char('0'));
}

QString SettlementForm::logoPath(const QString &workingFolder, const char *file)
{
    const QString own = QDir(workingFolder).filePath(QString::fromLatin1(file));
    // An empty folder has to be excluded, because QDir would take it as the current directory and
    // a file of that name there would be picked up.
    if (!workingFolder.isEmpty() && QFileInfo(own).isFile())
        return own;
    return QStringLiteral(":/periods/") + QString::fromLatin1(file);
}

ReportOutcome SettlementForm::build(Session &session, PageStore &pages, Progress &progress)
{
    progress.setTotal(2);
    RegistryHeading registry;
    if (const Result read = RegistryHeading::read(session, registry); read.isFailed())
        return ReportOutcome::failed(read.error());
    const OpenOutcome opened = session.open(TableId::Periodos);
    if (!opened.opened())
        return ReportOutcome::failed(*opened.fatal);
    if (!progress.advance(1))
        return ReportOutcome::cancelled();

    Table &periods = session.table(TableId::Periodos);
    const Result read = readPeriod(periods, m_year, m_period);
    // A failed read and a missing record are told apart: the first is reported as an error, the
    // second as a report without records.
    if (read.isFailed())
        return ReportOutcome::failed(read.error());
    if (read.isMissing())   // deleted since it was listed
        return ReportOutcome::noRecords(QStringLiteral("No existe el período %1 de %2").arg(m_period).arg(qint64(m_year)));
    const Record period = periods.buffer();
    if (!progress.advance(2))
        return ReportOutcome::cancelled();

    PageGeometry geometry;
    geometry.bodyTop = 2.729;
    geometry.bodyBottom = 10.5;
    BandedLayout layout(geometry, pages);
    // The callback holds references to registry, period and this form. The first two are declared
    // before the layout, so they outlive it.
    layout.setPageHeader([&](int) { return heading(registry, period, m_folder); });
    const auto row = [&](const QString &name, const QString &rowsField, const QString &baseField, const QString &taxField) {
        // A competence without rows gets no line: with 120 car rows and 0 motorcycle rows, only
        // AUTOS is printed above the totals.
        if (period.real(rowsField) > 0)
            layout.add(competenceRow(name, period, period.real(rowsField), period.decimal(baseField), period.decimal(taxField)));
    };
    row(QStringLiteral("AUTOS"), field::period::FILASAUTOS, field::period::BASEAUTOS, field::period::SELLADOSAUTOS);
    row(QStringLiteral("MOTOS"), field::period::FILASMOTOS, field::period::BASEMOTOS, field::period::SELLADOSMOTOS);
    layout.add(totals(period));
    layout.add(signature());
    layout.finish();
    return ReportOutcome::ready();
}

} // namespace dvk
