#include "ActiveWindow.h"
#include "DateCheckCase.h"
#include "PeriodFixture.h"
#include "ScriptedMessages.h"
#include "WorkbookReadBack.h"

#include "DocumentOpener.h"
#include "Excel_Elige.h"
#include "Progress.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

using namespace dvk;

namespace {

class SpreadsheetDialog : public PeriodFixture {
protected:
    void SetUp() override
    {
        // The base goes first, and the folder has to exist before any export: without it the
        // export fails instead of creating it.
        PeriodFixture::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkpath("Planillas"));
        // Opened by a program that takes it; a test that needs a refusal says so.
        qputenv(DocumentOpener::testOpenerVariable, "true");
    }
    void TearDown() override { qunsetenv(DocumentOpener::testOpenerVariable); }

    // Checks here are EXPECT because googletest's ASSERT macros return without a value and so
    // can't be used in a function that returns one. The final wait of zero lets pending events,
    // such as focus changes, be handled before a test looks at the dialog.
    std::unique_ptr<Excel_Elige> openDialog()
    {
        auto dialog = std::make_unique<Excel_Elige>(std::make_shared<Session>(state));
        EXPECT_TRUE(dialog->prepare());
        EXPECT_TRUE(showActive(*dialog));
        QTest::qWait(0);
        return dialog;
    }

    // A null competence leaves the buttons as they are. Otherwise the button is clicked rather
    // than set checked, so the dialog's click handling runs too.
    static void fill(Excel_Elige &d, const char *from, const char *to, QRadioButton *competence)
    {
        d.fromEdit()->setText(QString::fromLatin1(from));
        d.toEdit()->setText(QString::fromLatin1(to));
        if (competence)
            competence->click();
    }

    // The default range, 15 to 19 June 2009, is the one most tests type into the dialog. A test
    // that types other dates has to pass them here as well, since the range is part of the file
    // name.
    QString workbook(Competence c = Competence::Cars, Date from = day(15, 6), Date to = day(19, 6)) const
    {
        return SpreadsheetExport::fileName(dir.path(), c, from, to);
    }

    // Hidden files are listed too, so a temporary file left behind by a failed export would be
    // noticed.
    QStringList planillas() const
    {
        return QDir(path("Planillas")).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

} // namespace

TEST_F(SpreadsheetDialog, OpensOnTheGlobalsWithTheFocusOnFechaDesde)
{
    state.setFechaDesde(day(15, 6));
    state.setFechaHasta(day(19, 6));
    auto dialog = openDialog();
    EXPECT_EQ(dialog->windowTitle(), "Seleccionar");
    EXPECT_FALSE(dialog->windowIcon().isNull());
    EXPECT_EQ(QApplication::focusWidget(), dialog->fromEdit());
    EXPECT_EQ(dialog->fromEdit()->text(), "15/06/2009");
    EXPECT_EQ(dialog->toEdit()->text(), "19/06/2009");
    // The competence starts blank and the dialog does not reset it.
    EXPECT_FALSE(dialog->carsButton()->isChecked());
    EXPECT_FALSE(dialog->motorcyclesButton()->isChecked());
    EXPECT_EQ(dialog->carsButton()->text(), " Autos");
    EXPECT_EQ(dialog->motorcyclesButton()->text(), " Motos");
    EXPECT_EQ(dialog->exportButton()->text(), "Exportar a Excel");
    EXPECT_FALSE(dialog->exportButton()->icon().isNull());
    EXPECT_EQ(dialog->closeButton()->text(), "Cerrar");
    const QList<QGroupBox *> boxes = dialog->findChildren<QGroupBox *>();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0]->title(), "Datos para Exportar a Excel");
    EXPECT_EQ(boxes[1]->title(), "Competencia ");

    // The click has to reach the shared state, as the first dialog is destroyed before the second
    // one opens and reads it.
    dialog->motorcyclesButton()->click();
    dialog.reset();
    auto again = openDialog();
    EXPECT_TRUE(again->motorcyclesButton()->isChecked());
}

TEST_F(SpreadsheetDialog, DateChecksOfTheExportDialogWithoutTheWeekLimit)
{
    // Collected on 30/12/2009 with a charge of 1 and no copies fee, so it gives exactly one row,
    // and only in a range that spans the year's end.
    addReceipt(Competence::Cars, {12, "ABC123", "20123456786", "", "COMPRADOR", day(30, 12), day(29, 12), "100", 1, "1", "0", "1"});
    const DateCheckCase cases[] = {
        {"a month passes", "01/06/2009", "30/06/2009", {}, "", true},
        {"different years, accepted", "28/12/2009", "03/01/2010", {{"E R R O R....!", "&Acepta"}},
         "Verifique las fechas, No corresponden al mismo AÑO", true},
        {"different years, corrected", "28/12/2009", "03/01/2010", {{"E R R O R....!", "&Corrige"}}, "", false},
        {"no start date", "", "08/06/2009", {{"E R R O R....!", "&Corregir"}}, "Verifique las fechas, está incompletas", false},
        {"reversed", "09/06/2009", "01/06/2009", {{"E R R O R....!", "&Corregir"}},
         "Verifique las fechas, la final es menor que la inicial", false},
    };
    for (const DateCheckCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Counted afresh for each case, because earlier accepted cases leave their workbooks in
        // place. An accepted case must therefore have a range of its own: a repeated one would
        // reuse the file name and the count would not grow.
        const qsizetype before = planillas().size();
        auto dialog = openDialog();
        fill(*dialog, c.from, c.to, dialog->carsButton());
        expectDateChecks(c, *dialog, [&] { return planillas().size() == before + 1; });
    }
    // The year's end receipt went into the accepted workbook of two years.
    const WorkbookReadBack book = WorkbookReadBack::of(workbook(Competence::Cars, day(28, 12), day(3, 1, 2010)));
    // Row 1 holds the headings and row 2 the receipt.
    EXPECT_EQ(book.rowCount(), 2);
}

// No workbook without a competence: the clerk is told why and chooses it in the same dialog.
TEST_F(SpreadsheetDialog, BlankCompetenceIsToldAndTheDialogStaysOpen)
{
    addExampleReceipts();
    auto dialog = openDialog();
    fill(*dialog, "15/06/2009", "19/06/2009", nullptr);
    {
        ScriptedMessages script;
        script.expect("Exportar a Excel", 1);
        dialog->exportButton()->click();
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_EQ(script.shown()[0].text, "Elija la competencia: Autos o Motos.");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), dialog->carsButton());
        EXPECT_TRUE(planillas().isEmpty());
    }
    ScriptedMessages script;
    // The dates are not typed again: finding the workbook under the default name shows that the
    // dialog kept them after the message.
    dialog->carsButton()->click();
    dialog->exportButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(QFile::exists(workbook()));
}

TEST_F(SpreadsheetDialog, ExportWritesTheCompetencesWorkbookClosesAndOpensIt)
{
    addExampleReceipts();
    const QString opened = path("opened.txt");
    QFile opener(path("opener.sh"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    // The script writes its first argument to opened.txt without a line end, so the content can be
    // compared exactly with the workbook's path.
    opener.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(opened).toUtf8());
    // Closed before use so that the text is on disk and the system doesn't refuse to run a file
    // still open for writing.
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv(DocumentOpener::testOpenerVariable, QFile::encodeName(opener.fileName()));

    auto dialog = openDialog();
    fill(*dialog, "15/06/2009", "19/06/2009", dialog->motorcyclesButton());
    ScriptedMessages script;
    dialog->exportButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(state.competencia(), Competence::Motorcycles);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(opened); }, 10000));
    // The shell creates opened.txt empty before printf fills it, so its existence alone doesn't
    // mean that the path is in it yet.
    QTest::qWait(50);
    EXPECT_EQ(contents(opened), workbook(Competence::Motorcycles).toUtf8());
    EXPECT_TRUE(script.shown().isEmpty());
    const WorkbookReadBack book = WorkbookReadBack::of(workbook(Competence::Motorcycles));
    ASSERT_EQ(book.rowCount(), 2);
    EXPECT_EQ(book.text(2, 'B'), "123ABC");
}

TEST_F(SpreadsheetDialog, NoProgramToOpenItGivesTheFullPath)
{
    addExampleReceipts();
    // The command false exits with an error, which counts as a failed opening.
    qputenv(DocumentOpener::testOpenerVariable, "false");
    auto dialog = openDialog();
    fill(*dialog, "15/06/2009", "19/06/2009", dialog->carsButton());
    ScriptedMessages script;
    script.expect("Exportar a Excel", 1);
    dialog->exportButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    // The failure is reported after the click has returned and the dialog has closed, so the test
    // has to wait for the message. The workbook itself stays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !script.shown().isEmpty(); }, 10000));
    EXPECT_TRUE(script.shown()[0].text.contains(workbook()));
    EXPECT_TRUE(QFile::exists(workbook()));
}

TEST_F(SpreadsheetDialog, AnEarlierWorkbookIsReplacedOnlyAfterAsking)
{
    addExampleReceipts();
    QFile earlier(workbook());
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    // Plain text rather than a workbook, so the file shows at once whether it was left alone or
    // replaced.
    earlier.write("earlier");
    earlier.close();
    {
        auto dialog = openDialog();
        fill(*dialog, "15/06/2009", "19/06/2009", dialog->carsButton());
        ScriptedMessages script;
        script.expect("Exportar a Excel", "&No");
        dialog->exportButton()->click();
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_TRUE(script.shown()[0].text.contains(workbook()));
        EXPECT_EQ(script.shown()[0].defaultButton, 2);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(contents(workbook()), "earlier");
    }
    auto dialog = openDialog();
    fill(*dialog, "15/06/2009", "19/06/2009", dialog->carsButton());
    ScriptedMessages script;
    script.expect("Exportar a Excel", "&Reemplaza");
    dialog->exportButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    // Headings plus two rows for the example car receipts; the count of one file below shows that
    // the replacement left nothing beside it.
    EXPECT_EQ(WorkbookReadBack::of(workbook()).rowCount(), 3);
    EXPECT_EQ(planillas().size(), 1);
}

TEST_F(SpreadsheetDialog, CancelAndWriteFailureAreToldAndLeaveNoWorkbook)
{
    addExampleReceipts();
    struct Cancelling : Progress {
        void setTotal(std::int64_t) override {}
        // Returning false from advance tells the export to stop, as if the clerk had cancelled at
        // the first step.
        bool advance(std::int64_t) override { return false; }
    };
    auto dialog = openDialog();
    dialog->setRunner([](const ProgressWindow::Job &job) {
        Cancelling progress;
        job(progress);
        return false;
    });
    fill(*dialog, "15/06/2009", "19/06/2009", dialog->carsButton());
    {
        ScriptedMessages script;
        script.expect("Exportar a Excel", 1);
        dialog->exportButton()->click();
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_TRUE(script.shown()[0].text.startsWith("Exportación cancelada"));
        EXPECT_TRUE(script.shown()[0].text.contains(workbook()));
    }
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(planillas().isEmpty());

    // The same dialog, still filled in, now exports with its folder gone. The new runner never
    // cancels and returns true, so the failure message has to come from the job's own outcome and
    // not from the runner's result.
    ASSERT_TRUE(QDir(path("Planillas")).removeRecursively());
    dialog->setRunner([](const ProgressWindow::Job &job) {
        struct Going : Progress {
            void setTotal(std::int64_t) override {}
            bool advance(std::int64_t) override { return true; }
        } progress;
        job(progress);
        return true;
    });
    ScriptedMessages script;
    script.expect("Exportar a Excel", 1);
    dialog->exportButton()->click();
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_TRUE(script.shown()[0].text.startsWith("No se pudo generar la planilla"));
    EXPECT_TRUE(script.shown()[0].text.contains("no existe la carpeta"));
    EXPECT_TRUE(dialog->isVisible());
    // Listing the folder would prove nothing here, since it no longer exists, so the file itself
    // is looked for.
    EXPECT_FALSE(QFile::exists(workbook()));
}

// A receipt whose stored plate holds a NUL (put there behind the table
// layer's back) is named to the clerk, and no workbook is made.
TEST_F(SpreadsheetDialog, ARefusedReceiptIsNamedAndNoWorkbookIsLeft)
{
    addExampleReceipts();
    // The examples must be stored first, as this changes an existing row: motorcycle receipt 1
    // gets the plate 12, a NUL, then ABC. The export below therefore has to be the motorcycles'
    // one to meet it.
    rawExec(TableId::RecibosM, "UPDATE records SET DOMINIO = '12' || char(0) || 'ABC' WHERE NRORECIBO = 1");
    auto dialog = openDialog();
    dialog->setRunner([](const ProgressWindow::Job &job) {
        struct Going : Progress {
            void setTotal(std::int64_t) override {}
            bool advance(std::int64_t) override { return true; }
        } progress;
        job(progress);
        return true;
    });
    fill(*dialog, "15/06/2009", "19/06/2009", dialog->motorcyclesButton());
    ScriptedMessages script;
    script.expect("Exportar a Excel", 1);
    dialog->exportButton()->click();
    ASSERT_EQ(script.shown().size(), 1);
    // The whole text is compared, so the receipt number, competence, field and full path must all
    // be right.
    EXPECT_EQ(script.shown()[0].text,
              QString::fromUtf8("El recibo 1 de motos tiene un carácter nulo en Dominio, que la planilla no admite. "
                                "Corríjalo y exporte de nuevo.\n\nNo se generó la planilla\n%1")
                  .arg(workbook(Competence::Motorcycles)));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(planillas().isEmpty());
}
