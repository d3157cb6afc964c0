/*
 * Writes the receipts of one competence within a date range to an xlsx workbook, as charge and
 * copies rows. run() opens the tables, takes the copies category from the settings, reserves the
 * output and then lets the receipt range call back with its records, writing rows as they come.
 * Failures travel as values: the sheet's calls answer false, and run() turns what went wrong into
 * an outcome. The file takes its final name in the last step, the commit, so the earlier returns
 * leave a workbook already there as it was.
 */
#include "SpreadsheetExport.h"

#include "ReceiptRange.h"
#include "SettingsRecord.h"
#include "UnfitText.h"
#include "WorkbookSheet.h"

#include "OutputFile.h"
#include "Progress.h"

#include <QDir>
#include <QFileInfo>

namespace dvk {
namespace {

// The values are zero-based sheet columns, from Rubro 0 for A to Cuit2 8 for I. headings() and
// columnWidths are indexed by the same numbers, so a column added or moved must change in the
// three places together.
enum Column { Rubro, Dominio, Cuit1, FechaActo, Base, Alicuota, Sellado, Condicion, Cuit2 };

// Wide enough for what each column holds, so the clerk need not widen them.
constexpr double columnWidths[] = {7, 10, 13, 11, 15, 9, 12, 16, 13};

// Works from whole cents: 123456 becomes 1234.56. The double serves the cell only; no sums are
// made with it here.
double money(Decimal amount) { return double(amount.cents()) / 100.0; }

// The receipt's fields, found once by position: a year is some hundreds of thousands of rows.
struct Fields {
    // The positions fit records of the table whose definition is given, so a Fields made for one
    // table must not be used on another.
    explicit Fields(const TableDef &def)
        : category(def.fieldIndex(field::receipt::ID_RUBRO)), plate(def.fieldIndex(field::receipt::DOMINIO)),
          cuit1(def.fieldIndex(field::receipt::CUIT_1)), act(def.fieldIndex(field::receipt::FECHAACTO)),
          base(def.fieldIndex(field::receipt::BASEIMPONIBLE)), rate(def.fieldIndex(field::receipt::ALICUOTA)),
          stamp(def.fieldIndex(field::receipt::SELLADO)), condition(def.fieldIndex(field::receipt::CONDICION)),
          cuit2(def.fieldIndex(field::receipt::CUIT_2)), copies(def.fieldIndex(field::receipt::IMPORTEFOJAS)),
          number(def.fieldIndex(field::receipt::NRORECIBO))
    {
    }
    int category, plate, cuit1, act, base, rate, stamp, condition, cuit2, copies, number;
};

// Returns a reference into the record, good only while the record keeps this row. std::get throws
// when the field holds another type.
const QString &text(const Record &r, int index) { return std::get<QString>(r.value(index)); }
Decimal amount(const Record &r, int index) { return std::get<Decimal>(r.value(index)); }

// One row, charge or copies: `category` in A, then E and F only for a charge, `g` in G.
bool writeRow(WorkbookSheet &sheet, std::int64_t row, const Record &r, const Fields &f, std::int64_t category,
              bool charge, Decimal g)
{
    // The chain stops at the first cell that fails, and run() takes the reason from
    // sheet.failure(). A copies row leaves out E and F but repeats the receipt's plate, CUITs, act
    // date and condition, so it still makes sense after the clerk sorts the sheet.
    return sheet.number(row, Rubro, double(category)) && sheet.text(row, Dominio, text(r, f.plate))
           && sheet.text(row, Cuit1, text(r, f.cuit1)) && sheet.date(row, FechaActo, std::get<Date>(r.value(f.act)))
           && (!charge
               || (sheet.number(row, Base, money(amount(r, f.base)))
                   && sheet.number(row, Alicuota, std::get<double>(r.value(f.rate)))))
           && sheet.number(row, Sellado, money(g)) && sheet.text(row, Condicion, text(r, f.condition))
           && sheet.text(row, Cuit2, text(r, f.cuit2));
}

// Reading the receipts is about half the work: the other half, packing the
// workbook at its close, tells nothing until it ends. The thermometer shows
// the reading as its first half, so it does not stand at 100% meanwhile.
class ReadingHalf : public Progress {
public:
    // With 1000 records the window is given a total of 2000: reading ends at 1000, halfway, and
    // finish() reports 2000. `whole` may be null; the answers are then true, which means go on.
    explicit ReadingHalf(Progress *whole) : m_whole(whole) {}
    void setTotal(std::int64_t total) override
    {
        m_total = total;
        if (m_whole)
            m_whole->setTotal(2 * total);
    }
    bool advance(std::int64_t done) override { return !m_whole || m_whole->advance(done); }
    // The close done; false when the clerk cancelled meanwhile.
    bool finish() { return !m_whole || m_whole->advance(2 * m_total); }

private:
    Progress *m_whole;
    std::int64_t m_total = 0;
};

} // namespace

QString SpreadsheetExport::procedure() const
{
    return m_competence == Competence::Cars ? QStringLiteral("Excel_exp") : QStringLiteral("Excel_expM");
}

const QStringList &SpreadsheetExport::headings()
{
    // "CUIT" stands twice, for Cuit1 and Cuit2, so a column cannot be found by its heading alone.
    static const QStringList h = {QStringLiteral("Rubro"),          QStringLiteral("Dominio"),
                                  QStringLiteral("CUIT"),           QStringLiteral("Fecha Acto"),
                                  QStringLiteral("Base Imponible"), QStringLiteral("Alicuota"),
                                  QStringLiteral("Sellado"),        QStringLiteral("En condicion"),
                                  QStringLiteral("CUIT")};
    return h;
}

QString SpreadsheetExport::folder(const QString &workingFolder)
{
    return QDir::toNativeSeparators(QDir(workingFolder).filePath(QStringLiteral("Planillas")));
}

QString SpreadsheetExport::fileName(const QString &workingFolder, Competence competence, Date from, Date to)
{
    const QString name = QStringLiteral("Sellados_%1_%2_%3.xlsx")
                             .arg(competence == Competence::Cars ? QStringLiteral("Autos") : QStringLiteral("Motos"),
                                  from.toIsoText(), to.toIsoText());
    return QDir::toNativeSeparators(QDir(folder(workingFolder)).filePath(name));
}

SpreadsheetExport::Outcome SpreadsheetExport::run(Session &session, Date from, Date to, const QString &fileName,
                                                  bool mayReplace, Progress *progress) const
{
    using Kind = Outcome::Kind;
    const TableId receiptsId = receiptsOf(m_competence);
    for (TableId id : {TableId::Dorvika, receiptsId}) {
        const OpenOutcome opened = session.open(id);
        if (!opened.opened())
            return {Kind::ReadFailed, opened.fatal, {}, 0};
    }
    Table &settings = session.table(TableId::Dorvika);
    if (const Result r = readSettingsRecord(settings, m_competence); r.isFailed())
        return {Kind::ReadFailed, r.error(), {}, 0};
    // Copied out before the receipts are read, so the copies test does not depend on what the
    // settings buffer holds later.
    const std::int64_t copiesCategory = settings.buffer().integer(field::settings::ID_RUBRO_COPIAS);

    const QString folderPath = QFileInfo(fileName).absolutePath();
    if (!QFileInfo(folderPath).isDir())
        return {Kind::WriteFailed, std::nullopt, QStringLiteral("no existe la carpeta %1").arg(QDir::toNativeSeparators(folderPath)), 0};
    // Reserved first, so that a folder that takes no file stops the run before any reading.
    OutputFile output(fileName);
    if (const Result reserved = output.reserve(); reserved.isFailed())
        return {Kind::WriteFailed, std::nullopt, reserved.error().errorText, 0};

    // The sheet works on the reserved temporary name; an earlier workbook under `fileName` stays
    // in place until the commit.
    WorkbookSheet sheet(output.temporaryName(), folderPath);
    // Once `written` is false both loops stop and the reading is skipped, which leads to the
    // WriteFailed return further down.
    bool written = sheet.failure().isEmpty();
    for (int c = 0; written && c < headings().size(); ++c)
        written = sheet.setColumnWidth(c, columnWidths[c]);
    for (int c = 0; written && c < headings().size(); ++c)
        written = sheet.text(0, c, headings()[c]);

    Table &receipts = session.table(receiptsId);
    const Fields fields(receipts.def());
    ReceiptRange range(receipts, from, to);
    // Row 0 holds the headings. The counter is raised before each write, so data start at 1 and
    // the final value is the number of data rows: three receipts, two of them with copies, end at
    // 5.
    std::int64_t row = 0;
    ReadingHalf reading(progress);
    bool cancelled = false;
    QString refusal;
    // Returning false from the callback ends the reading early. The cause is left in `refusal` or
    // `written`, which is why both are tested afterwards.
    const Result read = !written ? Result::done() : range.forEach(
        [&](const Record &r) {
            // A receipt that does not count is passed over with true; false would end the whole
            // reading.
            if (!range.taken(r))
                return true;
            // Checked before any cell of this receipt is written. The texts must keep the order
            // plate, first CUIT, condition, second CUIT, because the message names the field by
            // position.
            refusal = unfitText::receiptRefusal(m_competence, std::get<std::int64_t>(r.value(fields.number)),
                                                {text(r, fields.plate), text(r, fields.cuit1), text(r, fields.condition),
                                                 text(r, fields.cuit2)},
                                                QStringLiteral("la planilla"));
            if (!refusal.isEmpty())
                return false;
            written = writeRow(sheet, ++row, r, fields, std::get<std::int64_t>(r.value(fields.category)), true,
                               amount(r, fields.stamp));
            if (written && range.hasCopiesEntry(r, copiesCategory))
                written = writeRow(sheet, ++row, r, fields, copiesCategory, false, amount(r, fields.copies));
            return written;
        },
        progress ? &reading : nullptr, cancelled);
    // The order of these tests matters: a refusal or a failed write is looked for before
    // `cancelled`, so a reading stopped by the callback is reported with its real cause.
    if (read.isFailed())
        return {Kind::ReadFailed, read.error(), {}, 0};
    if (!refusal.isEmpty())
        return {Kind::Refused, std::nullopt, refusal, 0};
    if (!written)
        return {Kind::WriteFailed, std::nullopt, sheet.failure(), 0};
    if (cancelled)
        return {Kind::Cancelled, std::nullopt, {}, 0};
    // Closing packs the workbook and has to succeed before the commit, or an incomplete file would
    // take the name.
    if (!sheet.close())
        return {Kind::WriteFailed, std::nullopt, sheet.failure(), 0};
    // A cancel pressed while the workbook was packed still cancels: it never takes its name.
    if (!reading.finish())
        return {Kind::Cancelled, std::nullopt, {}, 0};
    // The dialog asked before the run; another station may have written one since.
    if (!mayReplace && QFileInfo::exists(fileName))
        return {Kind::WriteFailed, std::nullopt, QStringLiteral("ya existe un archivo con ese nombre"), 0};
    if (const Result committed = output.commit(); committed.isFailed())
        return {Kind::WriteFailed, std::nullopt, committed.error().errorText, 0};
    return {Kind::Written, std::nullopt, {}, row};
}

} // namespace dvk
