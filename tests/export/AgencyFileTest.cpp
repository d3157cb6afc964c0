/*
 * Runs the agency export on receipts stored by the fixture and compares the CSV it writes with
 * exact bytes or lines. Tests store receipts, set the export globals and then export through one
 * helper, which builds a session and its parameters from the shared `state`. A runner given to
 * that helper stands between the export and its passes, which lets a test record their order,
 * cancel one or disturb the folder midway. Runs that fail are also checked for what they leave in
 * the ATER folder and in the period table.
 */
#include "PeriodFixture.h"

#include "AgencyExport.h"
#include "Progress.h"

#include <QDir>

using namespace dvk;

namespace {

// Reads an expected file from the directory that DVK_EXPORT_FIXTURES names at build time. A file
// that cannot be opened fails the test here, and the comparison then goes on with empty bytes.
QByteArray fixture(const char *name)
{
    QFile f(QDir(QStringLiteral(DVK_EXPORT_FIXTURES)).filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// What the clerk cancelling a progress window looks like to a pass.
struct Refusing : Progress {
    void setTotal(std::int64_t) override {}
    // False from the first call on, so a pass that reports progress is told to stop at its
    // earliest step.
    bool advance(std::int64_t) override { return false; }
};

class AgencyFile : public PeriodFixture {
protected:
    // Exports with what `state` holds at the time of the call, so receipts and globals have to be
    // in place before it. An empty `runner` tests false and selects the overload that takes none.
    AgencyExport::Outcome exportNow(DecimalSeparator decimales = DecimalSeparator::Point, AgencyExport::PassRunner runner = {})
    {
        state.setDecimales(decimales);
        state.setFileName(TableId::Exportar, aterFile());
        Session s(state);
        // Read only after the separator and the file name have been put into `state` above.
        const ExportParameters p = ExportParameters::fromState(state);
        return runner ? AgencyExport::run(s, p, runner) : AgencyExport::run(s, p);
    }

    // Splits the file at CR LF. A file that ends its last line properly leaves an empty piece at
    // the end, as "a\r\nb\r\n" gives "a", "b" and "", so that piece is checked and then dropped.
    QStringList lines()
    {
        QStringList out = QString::fromLatin1(contents(aterFile())).split(QStringLiteral("\r\n"));
        EXPECT_EQ(out.last(), "");
        out.removeLast();
        return out;
    }
};

} // namespace

TEST_F(AgencyFile, ExampleByteForByteWithPointAndComma)
{
    addExampleReceipts();
    setExportGlobals();
    QStringList passes;
    // Runs each pass without a progress window and passes its own result on, so recording the
    // names does not alter the export.
    const auto recording = [&](const QString &procedure, const AgencyExport::Pass &pass) {
        passes << procedure;
        return pass(nullptr).isCompleted();
    };
    ASSERT_EQ(exportNow(DecimalSeparator::Point, recording).kind, AgencyExport::Outcome::Kind::Exported);
    EXPECT_EQ(contents(aterFile()), fixture("agency_point.csv"));
    // The order is part of the check: both `cabecera` procedures come before the two `exportar`
    // ones.
    EXPECT_EQ(passes, QStringList({"exportar_cabecera", "exportar_cabeceram", "exportar", "exportarm"}));

    // Exporting again replaces the file.
    ASSERT_EQ(exportNow(DecimalSeparator::Comma).kind, AgencyExport::Outcome::Kind::Exported);
    EXPECT_EQ(contents(aterFile()), fixture("agency_comma.csv"));
    // A single entry shows that the second run reused the name and left no working file beside it.
    EXPECT_EQ(aterEntries(), QStringList({"5012-2009-24.csv"}));
}

TEST_F(AgencyFile, LinesOfSingleReceipts)
{
    // The placeholder takes three fields at once: the count of lines, the base and the total. The
    // copies fee is added to the base, so a receipt with base 100, fee 20 and total 22 gives
    // "2;120;22", its copies line being the second line.
    const QString header = "30712345671;1;2009;24;%1;;";
    struct Case {
        const char *name;
        // Of a receipt's two dates the second is the act date, and it is the one a line prints:
        // day(15, 6), day(14, 6) comes out as 14/06/2009. The last five values are the base, the
        // rate, the tax, the copies fee and the total.
        std::vector<std::pair<Competence, Receipt>> receipts;
        DecimalSeparator decimales;
        QStringList expected;
    };
    // In the last case the car of 19 June is stored before the car of 16 June, yet the lines come
    // out by date. The motorcycle of 15 June still follows both, because the kinds are not merged.
    // For the copies categories themselves the fee shows in the header's figures but not in the
    // line, hence "1;30;30" above a line with "0;0;0".
    const Case cases[] = {
        {"no receipt: the header alone, with zero figures", {}, DecimalSeparator::Point, {header.arg("0;0;0")}},
        {"total zero: no line, not even for copies",
         {{Competence::Cars, {12, "ABC123", "20123456786", "", "COMPRADOR", day(15, 6), day(14, 6), "1000", 1.5, "15", "30", "0"}}},
         DecimalSeparator::Point, {header.arg("0;0;0")}},
        {"the copies category itself: one line with its fee left out",
         {{Competence::Cars, {99, "ABC123", "20123456786", "", "COMPRADOR", day(15, 6), day(14, 6), "0", 0, "0", "30", "30"}}},
         DecimalSeparator::Point, {header.arg("1;30;30"), "99;ABC123;20123456786;14/06/2009;0;0;0;COMPRADOR;"}},
        {"the motorcycles' own copies category",
         {{Competence::Motorcycles, {98, "123ABC", "27234567891", "", "COMPRADOR", day(15, 6), day(14, 6), "0", 0, "0", "20", "20"}}},
         DecimalSeparator::Point, {header.arg("1;20;20"), "98;123ABC;27234567891;14/06/2009;0;0;0;COMPRADOR;"}},
        {"a motorcycle copies line carries the motorcycles' copies category",
         {{Competence::Motorcycles, {3, "123ABC", "27234567891", "", "COMPRADOR", day(15, 6), day(14, 6), "100", 2, "2", "20", "22"}}},
         DecimalSeparator::Point, {header.arg("2;120;22"), "3;123ABC;27234567891;14/06/2009;100;2;2;COMPRADOR;",
               "98;123ABC;27234567891;14/06/2009;0;0;20;COMPRADOR;"}},
        {"comma: every point of the line, plate and condition included",
         {{Competence::Cars, {12, "AB.123", "20123456786", "27234567891", "S.A.", day(15, 6), day(14, 6), "1500.50", 0.75, "11.25", "0", "11.25"}}},
         DecimalSeparator::Comma, {header.arg("1;1500,5;11,25"), "12;AB,123;20123456786;14/06/2009;1500,5;0,75;11,25;S,A,;27234567891"}},
        {"amounts below one keep their zero; a missing act date stays empty",
         {{Competence::Cars, {12, "ABC123", "20123456786", "", "COMPRADOR", day(15, 6), Date(), "0.50", 1, "0.05", "0", "0.05"}}},
         DecimalSeparator::Point, {header.arg("1;0.5;0.05"), "12;ABC123;20123456786;;0.5;1;0.05;COMPRADOR;"}},
        {"car lines before motorcycle lines whatever their dates",
         {{Competence::Motorcycles, {3, "123ABC", "27234567891", "", "COMPRADOR", day(15, 6), day(15, 6), "4000", 1.5, "60", "0", "60"}},
          {Competence::Cars, {12, "ABC123", "20123456786", "", "COMPRADOR", day(19, 6), day(19, 6), "1000", 1, "10", "0", "10"}},
          {Competence::Cars, {12, "DEF456", "20123456786", "", "COMPRADOR", day(16, 6), day(16, 6), "2000", 1, "20", "0", "20"}}},
         DecimalSeparator::Point, {header.arg("3;7000;90"), "12;DEF456;20123456786;16/06/2009;2000;1;20;COMPRADOR;",
               "12;ABC123;20123456786;19/06/2009;1000;1;10;COMPRADOR;", "3;123ABC;27234567891;15/06/2009;4000;1.5;60;COMPRADOR;"}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        // Receipts and periods go to files numbered by case, so nothing stored for an earlier case
        // is counted in this one. The CSV keeps its name and is replaced each time.
        state.setFileName(TableId::Recibos, path(QStringLiteral("AUTOS/SELLADOS/case%1.DVK").arg(n)));
        state.setFileName(TableId::RecibosM, path(QStringLiteral("MOTOS/SELLADOS/case%1.DVK").arg(n)));
        state.setFileName(TableId::Periodos, path(QStringLiteral("General/case%1.DVK").arg(n)));
        for (const auto &[competence, receipt] : c.receipts)
            addReceipt(competence, receipt);
        setExportGlobals();
        ASSERT_EQ(exportNow(c.decimales).kind, AgencyExport::Outcome::Kind::Exported);
        EXPECT_EQ(lines(), c.expected);
    }
}

TEST_F(AgencyFile, CancellingAnyPassLeavesThePeriodAndTheFolderAsTheyWere)
{
    addExampleReceipts();
    setExportGlobals();
    ASSERT_EQ(exportNow().kind, AgencyExport::Outcome::Kind::Exported);
    const QByteArray earlierFile = contents(aterFile());
    const std::optional<Record> earlier = period(2009, 24);
    ASSERT_TRUE(earlier);
    // The two new receipts would change the lines and the totals of a fresh export. Without them a
    // run that did overwrite the file or the period could leave the same values and pass
    // unnoticed.
    addReceipt(Competence::Cars, {12, "NEW111", "20123456786", "", "COMPRADOR", day(17, 6), day(17, 6), "100", 1, "1", "0", "1"});
    addReceipt(Competence::Motorcycles, {3, "NEW222", "27234567891", "", "COMPRADOR", day(17, 6), day(17, 6), "100", 1, "1", "0", "1"});

    for (const char *cancelled : {"exportar_cabecera", "exportar_cabeceram", "exportar", "exportarm"}) {
        SCOPED_TRACE(cancelled);
        // Passes ahead of the cancelled one run to their end, so each round stops the export one
        // stage later than the round before.
        const auto runner = [&](const QString &procedure, const AgencyExport::Pass &pass) {
            if (procedure != QLatin1String(cancelled))
                return pass(nullptr).isCompleted();
            // The named pass runs with a progress that refuses, and the runner then answers false
            // whatever the pass returned, as a cancelled window would.
            Refusing clerk;
            pass(&clerk);
            return false;
        };
        EXPECT_EQ(exportNow(DecimalSeparator::Point, runner).kind, AgencyExport::Outcome::Kind::Cancelled);
        EXPECT_EQ(contents(aterFile()), earlierFile);
        // Nothing may remain of the cancelled attempt beside the earlier file.
        EXPECT_EQ(aterEntries(), QStringList({"5012-2009-24.csv"}));
        const std::optional<Record> now = period(2009, 24);
        ASSERT_TRUE(now);
        EXPECT_TRUE(now->sameValues(*earlier));
    }
}

TEST_F(AgencyFile, FileThatCannotBeCompletedIsReportedAndChangesNothing)
{
    addExampleReceipts();
    setExportGlobals();
    // The folder goes away while the lines are being written: the file cannot take its name.
    const auto runner = [&](const QString &procedure, const AgencyExport::Pass &pass) {
        // This is the last of the four passes, so the folder disappears when the rest of the work
        // is already done.
        if (procedure == QLatin1String("exportarm")) {
            // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
            // return a bool.
            EXPECT_TRUE(QDir(path("ATER")).removeRecursively());
        }
        // The pass's real result goes back, not a plain false, so the outcome is told apart from a
        // cancellation: WriteFailed, not Cancelled.
        return pass(nullptr).isCompleted();
    };
    const AgencyExport::Outcome outcome = exportNow(DecimalSeparator::Point, runner);
    EXPECT_EQ(outcome.kind, AgencyExport::Outcome::Kind::WriteFailed);
    ASSERT_TRUE(outcome.message);
    EXPECT_EQ(outcome.message->id, StdMsg::AddError);
    EXPECT_EQ(outcome.message->file, aterFile());
    // The figures of a file that never got its name must not be stored as a period.
    EXPECT_FALSE(period(2009, 24));
    EXPECT_FALSE(QFile::exists(aterFile()));
}

TEST_F(AgencyFile, MissingAterFolderTouchesNothing)
{
    addExampleReceipts();
    setExportGlobals();
    ASSERT_TRUE(QDir(path("ATER")).removeRecursively());
    const AgencyExport::Outcome outcome = exportNow();
    // The folder is missing from the start here, so the failure is one of opening, unlike
    // WriteFailed when it vanishes midway.
    EXPECT_EQ(outcome.kind, AgencyExport::Outcome::Kind::FileNotOpened);
    ASSERT_TRUE(outcome.message);
    EXPECT_EQ(outcome.message->id, StdMsg::OpenError);
    EXPECT_EQ(periodCount(), 0);
    // The export must not create the folder by itself.
    EXPECT_FALSE(QDir(path("ATER")).exists());
}

TEST_F(AgencyFile, FileNameUnderAter)
{
    EXPECT_EQ(AgencyExport::fileName("/srv/dvk", 5012, 2009, 24), QDir::toNativeSeparators("/srv/dvk/ATER/5012-2009-24.csv"));
    // Year and period are written as plain numbers, without padding, and zeros are accepted as
    // they are.
    EXPECT_EQ(AgencyExport::fileName("/srv/dvk", 5012, 0, 0), QDir::toNativeSeparators("/srv/dvk/ATER/5012-0-0.csv"));
}

TEST_F(AgencyFile, AccentedTextsAreWrittenInTheFilesCodePage)
{
    // The fixture reads its texts as Latin-1.
    addReceipt(Competence::Cars, {12, "ABC123", "20123456786", "", "C\xd3NYUGE", day(15, 6), day(14, 6), "100", 1, "1", "0", "1"});
    setExportGlobals();
    ASSERT_EQ(exportNow().kind, AgencyExport::Outcome::Kind::Exported);
    const QByteArray bytes = contents(aterFile());
    // Ó is the single byte 0xD3 both in Latin-1, which the fixture reads, and in Windows-1252.
    // UTF-8 would write two bytes here, C3 93, and the comparison would fail.
    EXPECT_TRUE(bytes.endsWith(QByteArray("12;ABC123;20123456786;14/06/2009;100;1;1;C\xd3NYUGE;\r\n")));
}

// A ";" or a control character that reached a stored text behind the table
// layer's back (an older program, a hand edit) would add a field to the
// agency line, split it in two or put a NUL into it. The export refuses it,
// naming the receipt and the field, and leaves the folder and the period as
// they were.
TEST_F(AgencyFile, AStoredTextTheFileCannotCarryRefusesTheExportNamingTheReceipt)
{
    struct Case {
        const char *name;
        TableId table;
        const char *update;
        const char *refusal;
    };
    // SQLite's char() builds text from code points, so char(13, 10) is CR LF and char(133) is the
    // control that the message reports as "código 133". Where a text holds several bad characters
    // the message names the first: CR LF is reported as a carriage return.
    const Case cases[] = {
        {"a ; in the condition", TableId::Recibos, "UPDATE records SET CONDICION = 'A;B;C' WHERE NRORECIBO = 2",
         "El recibo 2 de autos tiene un punto y coma (;) en Condición"},
        {"CR LF in a plate", TableId::RecibosM, "UPDATE records SET DOMINIO = 'AB1' || char(13, 10) || '2' WHERE NRORECIBO = 2",
         "El recibo 2 de motos tiene un retorno de carro en Dominio"},
        {"a NUL in CUIT 2", TableId::Recibos, "UPDATE records SET CUIT_2 = '2012' || char(0) || '3' WHERE NRORECIBO = 1",
         "El recibo 1 de autos tiene un carácter nulo en CUIT 2"},
        {"a tab in CUIT 1", TableId::RecibosM, "UPDATE records SET CUIT_1 = '2723' || char(9) || '4' WHERE NRORECIBO = 1",
         "El recibo 1 de motos tiene un tabulador en CUIT 1"},
        {"a C1 control in the condition", TableId::Recibos,
         "UPDATE records SET CONDICION = 'A' || char(133) WHERE NRORECIBO = 2",
         "El recibo 2 de autos tiene un carácter de control (código 133) en Condición"},
        {"a line feed alone", TableId::Recibos, "UPDATE records SET DOMINIO = 'AB' || char(10) WHERE NRORECIBO = 2",
         "El recibo 2 de autos tiene un salto de línea en Dominio"},
        {"a ; in the registry's CUIT", TableId::Dorvika, "UPDATE records SET CUIT = '3071;234567' WHERE DORVIKA = '*'",
         "El registro principal tiene un punto y coma (;) en CUIT"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        // New receipt and period files for each case keep one case's altered text out of the next.
        state.setFileName(TableId::Recibos, path(QStringLiteral("AUTOS/SELLADOS/case%1.DVK").arg(n)));
        state.setFileName(TableId::RecibosM, path(QStringLiteral("MOTOS/SELLADOS/case%1.DVK").arg(n)));
        state.setFileName(TableId::Periodos, path(QStringLiteral("General/case%1.DVK").arg(n)));
        // The CSV has the same name in every case, so it is removed for the odd cases to start
        // with an empty folder.
        QFile::remove(aterFile());
        // The updates aim at receipts 1 and 2 of either table, so one more receipt of each kind
        // joins the example ones.
        addExampleReceipts();
        addReceipt(Competence::Cars, {12, "DEF456", "20123456786", "", "COMPRADOR", day(16, 6), day(16, 6), "1000", 1, "10", "0", "10"});
        addReceipt(Competence::Motorcycles, {3, "456DEF", "27234567891", "", "COMPRADOR", day(17, 6), day(17, 6), "200", 1, "2", "0", "2"});
        setExportGlobals();
        // Every other case finds the file of an earlier export, which must stay as it was.
        const bool earlier = n % 2 == 0;
        QByteArray earlierFile;
        std::optional<Record> earlierPeriod;
        if (earlier) {
            ASSERT_EQ(exportNow().kind, AgencyExport::Outcome::Kind::Exported);
            earlierFile = contents(aterFile());
            earlierPeriod = period(2009, 24);
        }
        // Altered only after the earlier export, which would otherwise be refused itself.
        rawExec(c.table, c.update);

        const AgencyExport::Outcome outcome = exportNow();
        EXPECT_EQ(outcome.kind, AgencyExport::Outcome::Kind::Refused);
        EXPECT_EQ(outcome.refusal, QString::fromUtf8(c.refusal) +
                                       QString::fromUtf8(", que el archivo de la agencia no admite. Corríjalo y exporte de nuevo."));
        if (earlier) {
            EXPECT_EQ(contents(aterFile()), earlierFile);
            EXPECT_EQ(aterEntries(), QStringList({"5012-2009-24.csv"}));
            // Fatal on failure, since the next line dereferences the period.
            ASSERT_TRUE(period(2009, 24));
            EXPECT_TRUE(period(2009, 24)->sameValues(*earlierPeriod));
        } else {
            EXPECT_TRUE(aterEntries().isEmpty());
            EXPECT_FALSE(period(2009, 24));
        }
        // The registry's table is not given a new file for each case as the others are, so its
        // CUIT is put back; otherwise any case added after this one would be refused for it.
        if (c.table == TableId::Dorvika)
            rawExec(c.table, "UPDATE records SET CUIT = '30712345671' WHERE DORVIKA = '*'");
    }
}

// The header's count of lines is the count of lines that follow it, with
// copies lines, receipts of total zero and both competences in the run.
TEST_F(AgencyFile, TheHeaderCountsTheLinesWrittenAndTheOutcomeTellsLinesAndReceipts)
{
    // Nine cars, of which the odd ones, 1, 3, 5 and 7, carry a copies fee: 9 + 4 lines. `i % 5`
    // keeps their dates between 15 and 19 June.
    for (int i = 0; i < 9; ++i)
        addReceipt(Competence::Cars, {12, "ABC123", "20123456786", "", "COMPRADOR", day(15 + i % 5, 6), day(14, 6),
                                      "1000", 1, "10", i % 2 ? "30" : "0", i % 2 ? "40" : "10"});
    // With a total of zero this receipt gives no line in spite of its fee, and it is not counted
    // among the receipts either.
    addReceipt(Competence::Cars, {12, "ZER000", "20123456786", "", "COMPRADOR", day(15, 6), day(14, 6), "1000", 1, "10", "30", "0"});
    for (int i = 0; i < 6; ++i)
        addReceipt(Competence::Motorcycles, {3, "123ABC", "27234567891", "", "COMPRADOR", day(16, 6), day(15, 6),
                                             "400", 1, "4", i < 2 ? "20" : "0", i < 2 ? "24" : "4"});
    setExportGlobals();
    const AgencyExport::Outcome outcome = exportNow();
    ASSERT_EQ(outcome.kind, AgencyExport::Outcome::Kind::Exported);
    const QStringList written = lines();
    // The header, 15 receipts, 4 copies lines of cars and 2 of motorcycles: 22 lines.
    EXPECT_EQ(written.size(), 1 + 15 + 4 + 2);
    // The header's fifth field counts the lines below it, 21, and leaves the header itself out.
    EXPECT_EQ(written.front().section(';', 4, 4).toInt(), written.size() - 1);
    // `lines` does include the header, so it is 22 where `receiptLines` is 21.
    EXPECT_EQ(outcome.lines, written.size());
    EXPECT_EQ(outcome.receiptLines, 21);
    EXPECT_EQ(outcome.receipts, 15);
}
