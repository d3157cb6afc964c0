/*
 * Turns the journals of the working folder into a printed history of changes. One pass over the
 * stores gathers the entries that meet the filters and marks changes to receipts of a period
 * already settled; the gathered lines are then sorted together by time and laid out, one band per
 * entry. Nothing is laid out until the stores have been read, so a failure or a cancel adds no
 * page. Titles and entries take their places from the same column constants, which keeps them
 * aligned.
 */
#include "JournalReport.h"

#include "BandedLayout.h"
#include "JournalCheck.h"
#include "JournalHistory.h"
#include "JournalText.h"
#include "FieldFormat.h"
#include "PageStore.h"
#include "PrintingDate.h"
#include "Progress.h"
#include "RegistryHeading.h"
#include "Session.h"
#include "Tables.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <memory>

namespace dvk {
namespace {

using Align = PageItem::Align;

constexpr double left = 0.4;
constexpr double right = 8.1;
constexpr double lineHeight = 0.16;

// Each column ends a twentieth of an inch before the next begins: 0.4 + 1.2 is 1.6, and the
// station starts at 1.65. Widening one means moving those after it; the action gets what is left
// up to the right edge, 0.75.
constexpr Column when{left, 1.2};
constexpr Column station{1.65, 0.95};
constexpr Column user{2.65, 0.75};
constexpr Column procedure{3.45, 1.3};
constexpr Column table{4.8, 1.0};
constexpr Column record{5.85, 1.45};
constexpr Column action{7.35, right - 7.35};
// The same as the station's left edge, so marks and changes hang under it and the time column
// stays clear.
constexpr double changeIndent = 1.65;

const TypeFace body = TypeFace::regular(8);

struct Line {
    JournalEntry entry;
    QDateTime time;
    // Position in the list of stores: it orders entries of the same time.
    int store = 0;
    QString mark;   // "Período 11 liquidado"
};

// The digits right before the extension, in either case: a path ending in 2026.dvk gives 2026, and
// digits elsewhere in the path don't count. Without such digits the result is a null string.
QString yearOf(const QString &file)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("([0-9]+)\\.DVK$"),
                                                         QRegularExpression::CaseInsensitiveOption)
                                          .match(file);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Compares addresses, not names, so `def` must point to the very object tableDef returns; a copy
// of the declaration would not match.
bool isReceipts(const TableDef *def)
{
    return def == &tableDef(TableId::Recibos) || def == &tableDef(TableId::RecibosM);
}

// The column titles sit between the rules at 1.1 and 1.32. The body set in build starts at 1.4, so
// a taller header needs a lower body.
Band header(const RegistryHeading &registry, const QString &printedOn, const QString &range, int page)
{
    Band b;
    const double top = 0.3;
    const TypeFace ten = TypeFace::regular(10);
    b.text(left, 0.6, FieldFormat::zeroPadded(5).display(registry.code), ten, Align::Left, top);
    b.text(left + 0.65, 4.2, FieldFormat::text(60).display(registry.name), ten, Align::Left, top);
    b.text(5.4, 0.85, QStringLiteral("Impreso el :"), ten, Align::Left, top);
    b.text(6.25, 1.0, printedOn, ten, Align::Left, top);
    b.text(right - 0.5, 0.5, FieldFormat::integer(3, false).display(std::int64_t(page)), ten, Align::Right, top);
    b.text(left, right - left, QStringLiteral("HISTORIAL DE CAMBIOS"),
           TypeFace::regular(16).withBold().withItalic().withUnderline(), Align::Center, 0.5, 0.32);
    b.text(left, right - left, range, ten, Align::Center, 0.86, 0.2);
    b.rule(left, right, 1.1);
    const double titles = 1.13;
    b.text(when.left, when.width, QStringLiteral("Fecha y hora"), body.withBold(), Align::Left, titles);
    b.text(station.left, station.width, QString::fromUtf8("Estación"), body.withBold(), Align::Left, titles);
    b.text(user.left, user.width, QStringLiteral("Usuario"), body.withBold(), Align::Left, titles);
    b.text(procedure.left, procedure.width, QStringLiteral("Procedimiento"), body.withBold(), Align::Left, titles);
    b.text(table.left, table.width, QStringLiteral("Tabla"), body.withBold(), Align::Left, titles);
    b.text(record.left, record.width, QStringLiteral("Registro"), body.withBold(), Align::Left, titles);
    b.text(action.left, action.width, QString::fromUtf8("Acción"), body.withBold(), Align::Left, titles);
    b.rule(left, right, 1.32);
    return b;
}

Band footer()
{
    Band b;
    b.text(right - 2.0, 2.0, QStringLiteral("Sistema Dorvika"), TypeFace::regular(8), Align::Right, 10.406);
    return b;
}

// The entry's line, its changes under it and, for a receipt of a settled period, the mark.
Band entryBand(const Line &line)
{
    const JournalEntry &e = line.entry;
    Band b;
    double top = 0.03;
    b.text(when.left, when.width, journal::timeText(e), body, Align::Left, top);
    b.text(station.left, station.width, e.station, body, Align::Left, top);
    b.text(user.left, user.width, e.user, body, Align::Left, top);
    b.text(procedure.left, procedure.width, e.procedure, body, Align::Left, top);
    b.text(table.left, table.width, journal::tableText(e.table), body, Align::Left, top);
    b.text(record.left, record.width, e.recordKey, body, Align::Left, top);
    b.text(action.left, action.width, journal::actionText(e.action), body, Align::Left, top);
    top += lineHeight;
    // The mark takes a line of its own before the changes, and no room when it is empty.
    if (!line.mark.isEmpty()) {
        b.text(changeIndent, right - changeIndent, QStringLiteral("*** ") + line.mark + QStringLiteral(" ***"),
               body.withBold(), Align::Left, top);
        top += lineHeight;
    }
    for (const QString &change : journal::changeLines(e)) {
        b.text(changeIndent, right - changeIndent, change, body, Align::Left, top);
        top += lineHeight;
    }
    // The height has to count every line printed above. With a mark and two changes it is 0.03 + 4
    // x 0.16 + 0.03 = 0.70 inches.
    b.height = top + 0.03;
    return b;
}

} // namespace

// The station is trimmed, so one of blanks only counts as empty and selects all stations. The
// table is kept as given, since it is compared exactly.
JournalReport::JournalReport(Date from, Date to, QString table, QString station, Date printedOn)
    : m_from(from), m_to(to), m_table(std::move(table)), m_station(std::move(station).trimmed()), m_printedOn(printedOn)
{
}

// Built on the first call and kept for the rest of the run, so the reference stays valid. RubrosM
// is not offered on its own: choosing Rubros covers both.
const std::vector<std::pair<QString, QString>> &JournalReport::tableChoices()
{
    static const std::vector<std::pair<QString, QString>> choices = [] {
        std::vector<std::pair<QString, QString>> c{{QString(), QStringLiteral("Todas")}};
        for (TableId id : {TableId::Recibos, TableId::RecibosM, TableId::Rubros, TableId::BaseCuit, TableId::Periodos,
                           TableId::Dorvika})
            c.emplace_back(tableDef(id).name, journal::tableText(tableDef(id).name));
        return c;
    }();
    return choices;
}

QString JournalReport::fileName() const
{
    return QStringLiteral("Historial_%1_%2.pdf").arg(m_from.toIsoText(), m_to.toIsoText());
}

// Only the filters in use add a part, so the joined text has no stray blanks and is empty when
// there are none. It serves both the page header and the message for an empty report.
QString JournalReport::filtersText() const
{
    QStringList parts;
    const QString range = dateRangeText(m_from, m_to);
    if (!range.isEmpty())
        parts << range;
    if (!m_table.isEmpty())
        parts << QStringLiteral("de %1").arg(journal::tableText(m_table));
    if (!m_station.isEmpty())
        parts << QString::fromUtf8("en la estación %1").arg(m_station);
    return parts.join(QLatin1Char(' '));
}

ReportOutcome JournalReport::build(Session &session, PageStore &pages, Progress &progress)
{
    RegistryHeading registry;
    if (const Result read = RegistryHeading::read(session, registry); read.isFailed())
        return ReportOutcome::failed(read.error());
    const ProgramState &state = session.state();
    const std::vector<JournalStore> stores = journaledStores(state.workingFolder());
    // Progress counts stores, not entries: skipped stores advance it too, and a cancel is noticed
    // between one store and the next.
    progress.setTotal(std::int64_t(stores.size()));

    // The categories of both competences are one file under two declarations.
    const auto wanted = [this](const QString &table) {
        if (m_table.isEmpty())
            return true;
        if (m_table == tableDef(TableId::Rubros).name)
            return table == tableDef(TableId::Rubros).name || table == tableDef(TableId::RubrosM).name;
        return table == m_table;
    };
    // ISO dates sort as text in date order, 2026-12-09 before 2026-12-14, so days can be compared
    // as strings. An empty text leaves that end of the range open.
    const QString fromText = m_from.isNull() ? QString() : m_from.toIsoText();
    const QString toText = m_to.isNull() ? QString() : m_to.toIsoText();
    std::vector<Line> lines;
    for (size_t i = 0; i < stores.size(); ++i) {
        const JournalStore &store = stores[i];
        if (!progress.advance(std::int64_t(i)))
            return ReportOutcome::cancelled();
        if (!wanted(store.def->name))
            continue;
        Table t(*store.def);
        const OpenOutcome opened = t.open(store.file, state.ownerKey());
        if (!opened.opened())
            return ReportOutcome::failed(*opened.fatal);

        // A receipt's mark needs its period's liquidations and its
        // collection date around the entry, told from the newest entry back.
        Settlements settlements;
        std::unique_ptr<ReceiptDates> dates;
        if (isReceipts(store.def)) {
            // The periods are those of the receipts file's own year: receipts of 2026 look for
            // General/Peri2026.DVK. If that file doesn't exist, the settlements stay as
            // constructed and the report goes on.
            const QString periodsFile = QFileInfo(state.workingFolder() + QStringLiteral("/General/Peri") + yearOf(store.file)
                                                  + QStringLiteral(".DVK"))
                                            .absoluteFilePath();
            if (QFileInfo::exists(periodsFile)) {
                Table periods(tableDef(TableId::Periodos));
                const OpenOutcome p = periods.open(periodsFile, state.ownerKey());
                if (!p.opened())
                    return ReportOutcome::failed(*p.fatal);
                Result read = Result::done();
                settlements = Settlements::read(periods, read);
                if (read.isFailed())
                    return ReportOutcome::failed(read.error());
            }
            // The lookup reads from `t` by reference; `dates` is declared after the table in this
            // loop body and so is destroyed before it.
            dates = std::make_unique<ReceiptDates>([&t](const QString &key) { return storedReceipt(t, key); });
        }
        JournalFilter filter;
        filter.from = m_from.toQDate();
        // For receipts the upper bound is not passed on: the entries after the range are needed to
        // work out a receipt's dates at the earlier ones. They are dropped by day below instead.
        if (!dates)
            filter.to = m_to.toQDate();
        const Result read = t.readJournal(filter, [&](const JournalEntry &e) {
            // This must come before any of the filters: an entry left out of the report still
            // counts for the dates of the older entries that follow.
            const EntryDates around = dates ? dates->take(e) : EntryDates{};
            const QString day = e.when.left(10);
            if (!toText.isEmpty() && day > toText)
                return true;
            if (!fromText.isEmpty() && day < fromText)
                return true;
            // The table is checked again on the entry itself, as one file can serve two
            // declarations. Stations match whatever their case.
            if (!wanted(e.table) || (!m_station.isEmpty() && e.station.compare(m_station, Qt::CaseInsensitive) != 0))
                return true;
            Line line{e, journal::timeOf(e), int(i), {}};
            // Three things make a mark: the store holds receipts, the entry changes the record,
            // and a settled period is found for its time and dates.
            if (dates && journal::changesRecord(e))
                if (const Settlements::Period *p = settlements.settledAt(line.time, around))
                    line.mark = QString::fromUtf8("Recibo del período %1, ya liquidado").arg(p->number);
            lines.push_back(std::move(line));
            return true;
        });
        if (read.isFailed())
            return ReportOutcome::failed(read.error());
    }
    progress.advance(std::int64_t(stores.size()));
    if (lines.empty()) {
        const QString what = filtersText();
        return ReportOutcome::noRecords(QStringLiteral("No hay cambios en el historial") +
                                        (what.isEmpty() ? QString() : QLatin1Char(' ') + what));
    }
    // The lines were gathered store by store, so only this sort puts them in one sequence. At
    // equal times the store's position decides, then the entry's number within it.
    std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) {
        return std::tie(a.time, a.store, a.entry.number) < std::tie(b.time, b.store, b.entry.number);
    });

    // The body lies between the header's lower rule at 1.32 and the footer's text at 10.406.
    PageGeometry geometry;
    geometry.bodyTop = 1.4;
    geometry.bodyBottom = 10.3;
    BandedLayout layout(geometry, pages);
    const QString printedOn = printingDate(m_printedOn);
    const QString range = filtersText();
    // The header captures `registry`, `printedOn` and `range` by reference, so they must live
    // until the layout is finished.
    layout.setPageHeader([&](int page) { return header(registry, printedOn, range, page); });
    layout.setPageFooter([](int) { return footer(); });
    for (const Line &line : lines)
        layout.add(entryBand(line));
    layout.finish();
    return ReportOutcome::ready();
}

} // namespace dvk
