#include "PeriodFixture.h"
#include "WorkbookReadBack.h"

#include "NumberLocale.h"
#include "Progress.h"
#include "SpreadsheetExport.h"
#include "WorkbookSheet.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace dvk;

namespace {

class Spreadsheet : public PeriodFixture {
protected:
    void SetUp() override
    {
        PeriodFixture::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkpath("Planillas"));
    }

    QString target(Competence c = Competence::Cars, Date from = day(15, 6), Date to = day(19, 6)) const
    {
        return SpreadsheetExport::fileName(dir.path(), c, from, to);
    }

    SpreadsheetExport::Outcome write(Competence c = Competence::Cars, Date from = day(15, 6), Date to = day(19, 6),
                                     bool mayReplace = false, Progress *progress = nullptr)
    {
        Session session(state);
        return SpreadsheetExport::of(c).run(session, from, to, target(c, from, to), mayReplace, progress);
    }

    QStringList planillas() const
    {
        return QDir(path("Planillas")).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    static std::int64_t cents(double value) { return std::llround(value * 100); }
};

// Stops the walk at its first receipt, as "Cancelar" does.
struct CancelAtOnce : Progress {
    void setTotal(std::int64_t) override {}
    bool advance(std::int64_t) override { return false; }
};

// Answers "cancelled" only once the whole run is counted done: the clerk
// pressed "Cancelar" while the workbook was being packed.
struct CancelAtTheEnd : Progress {
    std::int64_t total = 0;
    std::vector<std::int64_t> seen;
    void setTotal(std::int64_t t) override { total = t; }
    bool advance(std::int64_t done) override
    {
        seen.push_back(done);
        return done < total;
    }
};

} // namespace

TEST_F(Spreadsheet, FileNameSaysCompetenceAndRange)
{
    EXPECT_EQ(target(Competence::Cars, Date::fromYmd(2026, 2, 9), Date::fromYmd(2026, 2, 13)),
              QDir::toNativeSeparators(path("Planillas/Sellados_Autos_2026-02-09_2026-02-13.xlsx")));
    EXPECT_EQ(QFileInfo(target(Competence::Motorcycles, day(1, 6), day(30, 6))).fileName(),
              "Sellados_Motos_2009-06-01_2009-06-30.xlsx");
    EXPECT_EQ(SpreadsheetExport::Excel_exp().procedure(), "Excel_exp");
    EXPECT_EQ(SpreadsheetExport::Excel_expM().procedure(), "Excel_expM");
}

TEST_F(Spreadsheet, NoReceiptWithATotalGivesTheHeadingsOnly)
{
    // In range but charging nothing; and a charging one outside the range.
    addReceipt(Competence::Cars, {12, "ABC123", "20123456786", "", "COMPRADOR", day(16, 6), day(14, 6), "1000", 1.5, "0", "30", "0"});
    addReceipt(Competence::Cars, {12, "ABC124", "20123456786", "", "COMPRADOR", day(20, 6), day(14, 6), "1000", 1.5, "15", "0", "15"});
    const SpreadsheetExport::Outcome outcome = write();
    ASSERT_EQ(outcome.kind, SpreadsheetExport::Outcome::Kind::Written);
    EXPECT_EQ(outcome.rows, 0);
    const WorkbookReadBack book = WorkbookReadBack::of(target());
    EXPECT_EQ(book.sheets, 1);
    ASSERT_EQ(book.rowCount(), 1);
    const char *headings[] = {"Rubro", "Dominio", "CUIT", "Fecha Acto", "Base Imponible", "Alicuota", "Sellado", "En condicion", "CUIT"};
    for (char col = 'A'; col <= 'I'; ++col)
        EXPECT_EQ(book.text(1, col), headings[col - 'A']) << col;
    EXPECT_EQ(planillas(), QStringList{QFileInfo(target()).fileName()});
}

TEST_F(Spreadsheet, ChargeAndCopiesRows)
{
    // Charge with copies under another category: two rows. Of the copies category itself: one row.
    addReceipt(Competence::Cars, {12, "ABC123", "20123456786", "", "COMPRADOR", day(15, 6), day(14, 6),
                                  "150000.50", 1.5, "2250.01", "30", "2280.01"});
    addReceipt(Competence::Cars, {99, "AB123CD", "20123456786", "27234567891", "TITULAR", day(17, 6), day(3, 2),
                                  "0", 0, "0", "45.70", "45.70"});
    // Stored later but collected earlier: rows follow the collection date.
    addReceipt(Competence::Cars, {7, " XY 999", "20000000060", "", "=1+1 VENDEDOR", day(15, 6), day(31, 12, 2008),
                                  "99999999999.99", 2.25, "0.07", "0", "0.07"});
    const SpreadsheetExport::Outcome outcome = write();
    ASSERT_EQ(outcome.kind, SpreadsheetExport::Outcome::Kind::Written);
    EXPECT_EQ(outcome.rows, 4);
    const WorkbookReadBack book = WorkbookReadBack::of(target());
    ASSERT_EQ(book.rowCount(), 5);

    // The charge: G holds the stamp tax without surcharges, every number a number.
    EXPECT_EQ(book.number(2, 'A'), 12);
    EXPECT_EQ(book.text(2, 'B'), "ABC123");
    EXPECT_EQ(book.text(2, 'C'), "20123456786");
    EXPECT_EQ(book.cell(2, 'D').value("d").toString(), "2009-06-14");
    EXPECT_EQ(book.cell(2, 'D').value("f").toString(), "dd-mm-yyyy");
    EXPECT_EQ(book.number(2, 'E'), 150000.50);
    EXPECT_EQ(book.number(2, 'F'), 1.5);
    EXPECT_EQ(book.number(2, 'G'), 2250.01);
    EXPECT_EQ(book.text(2, 'H'), "COMPRADOR");
    EXPECT_TRUE(book.isEmpty(2, 'I'));

    // Its copies: the competence's copies category, E and F empty, the fee in G.
    EXPECT_EQ(book.number(3, 'A'), 99);
    EXPECT_EQ(book.text(3, 'B'), "ABC123");
    EXPECT_EQ(book.text(3, 'C'), "20123456786");
    EXPECT_EQ(book.cell(3, 'D').value("d").toString(), "2009-06-14");
    EXPECT_TRUE(book.isEmpty(3, 'E'));
    EXPECT_TRUE(book.isEmpty(3, 'F'));
    EXPECT_EQ(book.number(3, 'G'), 30);
    EXPECT_EQ(book.text(3, 'H'), "COMPRADOR");
    EXPECT_TRUE(book.isEmpty(3, 'I'));

    // Same day, stored after: leading blanks kept, a text that looks like a formula stays a text.
    EXPECT_EQ(book.number(4, 'A'), 7);
    EXPECT_EQ(book.text(4, 'B'), " XY 999");
    EXPECT_EQ(book.cell(4, 'D').value("d").toString(), "2008-12-31");
    EXPECT_TRUE(book.isNumber(4, 'E'));
    EXPECT_EQ(cents(book.number(4, 'E')), 9999999999999);
    EXPECT_EQ(book.number(4, 'F'), 2.25);
    EXPECT_EQ(book.number(4, 'G'), 0.07);
    EXPECT_EQ(book.text(4, 'H'), "=1+1 VENDEDOR");

    // The copies category's own receipt: one row, with its CUIT 2.
    EXPECT_EQ(book.number(5, 'A'), 99);
    EXPECT_EQ(book.number(5, 'G'), 0);
    EXPECT_EQ(book.text(5, 'I'), "27234567891");
    EXPECT_EQ(book.cell(5, 'D').value("d").toString(), "2009-02-03");
}

TEST_F(Spreadsheet, MotorcyclesReadTheirOwnReceiptsAndCopiesCategory)
{
    addExampleReceipts();
    addReceipt(Competence::Motorcycles, {3, "123ABC", "27234567891", "", "COMPRADOR", day(18, 6), day(15, 6), "4000", 1.5, "60", "12.5", "72.5"});
    const SpreadsheetExport::Outcome outcome = write(Competence::Motorcycles);
    ASSERT_EQ(outcome.kind, SpreadsheetExport::Outcome::Kind::Written);
    const WorkbookReadBack book = WorkbookReadBack::of(target(Competence::Motorcycles));
    ASSERT_EQ(book.rowCount(), 4);
    EXPECT_EQ(book.number(2, 'A'), 3);
    EXPECT_EQ(book.number(2, 'G'), 60);
    EXPECT_EQ(book.number(4, 'A'), 98);
    EXPECT_EQ(book.number(4, 'G'), 12.5);
    EXPECT_FALSE(QFile::exists(target(Competence::Cars)));
}

namespace {

// The C library's locale as Qt's application object leaves it on an office's
// desktop, put back as it was afterwards.
class DesktopLocale {
public:
    explicit DesktopLocale(const char *name)
        : m_saved(std::setlocale(LC_ALL, nullptr)), m_set(std::setlocale(LC_ALL, name) != nullptr) {}
    ~DesktopLocale() { std::setlocale(LC_ALL, m_saved.c_str()); }
    bool isSet() const { return m_set; }

private:
    std::string m_saved;
    bool m_set;
};

std::string printedInC(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

} // namespace

TEST_F(Spreadsheet, UnderTheOfficesLocaleTheWorkbookKeepsItsNumbers)
{
    addReceipt(Competence::Cars, {12, "ABC123", "20123456786", "", "COMPRADOR", day(15, 6), day(14, 6),
                                  "150000.50", 1.5, "2250.01", "30", "2280.01"});
    DesktopLocale desktop("es_AR.UTF-8");
    ASSERT_TRUE(desktop.isSet()) << "es_AR.UTF-8 is not installed: scripts/setup makes it";
    ASSERT_EQ(printedInC(1.5), "1,5");   // the fault the programs guard against

    keepNumbersInC();
    EXPECT_EQ(printedInC(1.5), "1.5");
    EXPECT_EQ(std::strtod("1500.5", nullptr), 1500.5);
    ASSERT_EQ(write().kind, SpreadsheetExport::Outcome::Kind::Written);
    const WorkbookReadBack book = WorkbookReadBack::of(target());
    ASSERT_EQ(book.rowCount(), 3);
    EXPECT_EQ(book.number(2, 'E'), 150000.50);
    EXPECT_EQ(book.number(2, 'F'), 1.5);
    EXPECT_EQ(book.number(2, 'G'), 2250.01);
}

TEST_F(Spreadsheet, AnotherExportOfTheSameNameIsReplacedOnlyWhenAllowed)
{
    addExampleReceipts();
    QFile earlier(target());
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier export");
    earlier.close();

    const SpreadsheetExport::Outcome refused = write();
    EXPECT_EQ(refused.kind, SpreadsheetExport::Outcome::Kind::WriteFailed);
    EXPECT_TRUE(refused.writeFailure.contains("ya existe"));
    EXPECT_EQ(contents(target()), "earlier export");
    EXPECT_EQ(planillas().size(), 1);

    ASSERT_EQ(write(Competence::Cars, day(15, 6), day(19, 6), true).kind, SpreadsheetExport::Outcome::Kind::Written);
    EXPECT_EQ(WorkbookReadBack::of(target()).rowCount(), 3);
    EXPECT_EQ(planillas().size(), 1);
}

TEST_F(Spreadsheet, CancelAndFailuresLeaveNoFile)
{
    addExampleReceipts();
    using Kind = SpreadsheetExport::Outcome::Kind;

    CancelAtOnce cancel;
    EXPECT_EQ(write(Competence::Cars, day(15, 6), day(19, 6), false, &cancel).kind, Kind::Cancelled);
    EXPECT_TRUE(planillas().isEmpty());

    // Reading is the thermometer's first half; a cancel during the packing still cancels.
    CancelAtTheEnd late;
    EXPECT_EQ(write(Competence::Cars, day(15, 6), day(19, 6), false, &late).kind, Kind::Cancelled);
    EXPECT_EQ(late.total, 2);
    EXPECT_EQ(late.seen, (std::vector<std::int64_t>{1, 2}));
    EXPECT_TRUE(planillas().isEmpty());

    // The name is taken by a folder: the complete workbook cannot take it.
    ASSERT_TRUE(QDir().mkpath(target()));
    const SpreadsheetExport::Outcome blocked = write(Competence::Cars, day(15, 6), day(19, 6), true);
    EXPECT_EQ(blocked.kind, Kind::WriteFailed);
    EXPECT_FALSE(blocked.writeFailure.isEmpty());
    EXPECT_EQ(planillas(), QStringList());
    ASSERT_TRUE(QDir(target()).removeRecursively());

    // No folder for workbooks: nothing is read, nothing written, and the clerk is told which folder.
    ASSERT_TRUE(QDir(path("Planillas")).removeRecursively());
    const SpreadsheetExport::Outcome noFolder = write();
    EXPECT_EQ(noFolder.kind, Kind::WriteFailed);
    EXPECT_TRUE(noFolder.writeFailure.contains(QDir::toNativeSeparators(path("Planillas"))));
    EXPECT_FALSE(QFile::exists(target()));
}

// A NUL stored behind the table layer's back cut the cell's text short; a
// ";" or a line break would not reach the agency file either. The workbook
// refuses the receipt by number and field, and no workbook is left.
TEST_F(Spreadsheet, AStoredTextWithAControlCharacterOrASemicolonRefusesTheWorkbook)
{
    using Kind = SpreadsheetExport::Outcome::Kind;
    struct Case {
        Competence competence;
        const char *update;
        const char *refusal;
    };
    const Case cases[] = {
        {Competence::Cars, "UPDATE records SET DOMINIO = 'AB' || char(0) || 'C' WHERE NRORECIBO = 1",
         "El recibo 1 de autos tiene un carácter nulo en Dominio"},
        {Competence::Motorcycles, "UPDATE records SET CONDICION = 'A;B;C' WHERE NRORECIBO = 1",
         "El recibo 1 de motos tiene un punto y coma (;) en Condición"},
        {Competence::Cars, "UPDATE records SET DOMINIO = 'ABC123', CUIT_2 = '20' || char(13, 10) || '1' WHERE NRORECIBO = 1",
         "El recibo 1 de autos tiene un retorno de carro en CUIT 2"},
    };
    addExampleReceipts();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.update);
        rawExec(receiptsOf(c.competence), c.update);
        const SpreadsheetExport::Outcome refused = write(c.competence, day(15, 6), day(19, 6));
        EXPECT_EQ(refused.kind, Kind::Refused);
        EXPECT_EQ(refused.writeFailure,
                  QString::fromUtf8(c.refusal) + QString::fromUtf8(", que la planilla no admite. Corríjalo y exporte de nuevo."));
        EXPECT_TRUE(planillas().isEmpty());
    }
}

TEST(WorkbookSheet, ARowBeyondTheSheetsLastIsRefusedAndNothingIsWritten)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("big.xlsx");
    {
        WorkbookSheet sheet(file, dir.path());
        EXPECT_TRUE(sheet.text(WorkbookSheet::maxRows - 1, 0, "last"));
        EXPECT_FALSE(sheet.number(WorkbookSheet::maxRows, 0, 1));
        EXPECT_TRUE(sheet.failure().contains("1.048.576"));
        // Nothing more goes in after a failure, and closing writes nothing.
        EXPECT_FALSE(sheet.text(WorkbookSheet::maxRows - 1, 1, "more"));
        EXPECT_FALSE(sheet.close());
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}
