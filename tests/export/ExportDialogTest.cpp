/*
 * Drives the export dialog as a clerk would, filling in its fields, moving the focus, pressing its
 * buttons and answering its message boxes. The dialog works on a session over the fixture's
 * `state`, so tests look there as well as at the widgets. Answers are scripted before the export
 * button is clicked, because that click runs the checks, the export and the boxes before it
 * returns. Exports are then judged by the boxes shown, the file in the ATER folder and the stored
 * period.
 */
#include "ActiveWindow.h"
#include "DateCheckCase.h"
#include "PeriodFixture.h"
#include "ScriptedMessages.h"
#include "TypeInto.h"

#include "ElidedLabel.h"
#include "Exportar_Elige.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

using namespace dvk;

namespace {

class ExportDialog : public PeriodFixture {
protected:
    // Opens the dialog on the current `state`, so a test must prepare its state first. The window
    // is shown active because focus checks mean nothing in an inactive one.
    std::unique_ptr<Exportar_Elige> openDialog()
    {
        auto dialog = std::make_unique<Exportar_Elige>(std::make_shared<Session>(state));
        EXPECT_TRUE(dialog->prepare());
        EXPECT_TRUE(showActive(*dialog));
        // Lets queued events run, so the dialog has settled before a test types or asks where the
        // focus is.
        QTest::qWait(0);
        return dialog;
    }

    // Puts the texts in directly, without key presses or focus moves; tests about what entering or
    // leaving a field does use typeAndTab instead. Only the range varies: period 24 of 2009 and
    // its deposit date are fixed.
    static void fill(Exportar_Elige &d, const char *from, const char *to)
    {
        d.periodEdit()->setText("24");
        d.yearEdit()->setText("2009");
        d.fromEdit()->setText(QString::fromLatin1(from));
        d.toEdit()->setText(QString::fromLatin1(to));
        d.depositEdit()->setText("22/06/2009");
    }
};

} // namespace

TEST_F(ExportDialog, OpensWithPointAndEmptyDatesOnPeriodo)
{
    // Set to comma first, so that the point found below must come from opening the dialog.
    state.setDecimales(DecimalSeparator::Comma);
    state.setPeriodo(24);
    state.setAnioExp(2009);
    setExportGlobals();
    auto dialog = openDialog();
    EXPECT_EQ(dialog->windowTitle(), "Seleccionar");
    EXPECT_EQ(state.decimales(), DecimalSeparator::Point);
    EXPECT_TRUE(dialog->pointButton()->isChecked());
    EXPECT_EQ(dialog->pointButton()->text(), " Punto (1.00)");
    EXPECT_EQ(dialog->commaButton()->text(), " Coma (1,00)");
    ASSERT_NE(dialog->closeButton(), nullptr);
    EXPECT_EQ(dialog->closeButton()->text(), "Cerrar");
    EXPECT_EQ(QApplication::focusWidget(), dialog->periodEdit());
    EXPECT_EQ(dialog->periodEdit()->text(), "24");
    EXPECT_EQ(dialog->yearEdit()->text(), "2009");
    EXPECT_EQ(dialog->fromEdit()->text(), "");
    EXPECT_TRUE(state.fechaDesde().isNull());
    EXPECT_TRUE(state.fechaHasta().isNull());
    EXPECT_TRUE(state.fechaDeposito().isNull());
    // The choice reaches `state` on the click itself, before any export.
    dialog->commaButton()->click();
    EXPECT_EQ(state.decimales(), DecimalSeparator::Comma);
}

TEST_F(ExportDialog, AcceptedYearCopiesThePeriodsDatesAndPeriodoEmptiesThem)
{
    addPeriod(2009, 24, day(15, 6), day(19, 6), day(22, 6));
    auto dialog = openDialog();
    // The period goes in before the year, because leaving the year field is what looks the pair up
    // and copies the dates.
    typeAndTab(dialog->periodEdit(), "24");
    typeAndTab(dialog->yearEdit(), "2009");
    EXPECT_EQ(dialog->fromEdit()->text(), "15/06/2009");
    EXPECT_EQ(dialog->toEdit()->text(), "19/06/2009");
    EXPECT_EQ(dialog->depositEdit()->text(), "22/06/2009");
    // The looked-up dates go into `state` too, not just into the edits.
    EXPECT_EQ(state.fechaHasta(), day(19, 6));

    // Returning to the period field is enough to empty the dates; nothing is typed. This keeps the
    // dates of one period from being exported under another's number.
    dialog->periodEdit()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(dialog->fromEdit()->text(), "");
    EXPECT_TRUE(state.fechaDeposito().isNull());

    // No such period: the dates stay empty.
    typeAndTab(dialog->periodEdit(), "25");
    typeAndTab(dialog->yearEdit(), "2009");
    EXPECT_EQ(dialog->fromEdit()->text(), "");
}

TEST_F(ExportDialog, FileNameShownWhenTheFocusEntersExportar)
{
    auto dialog = openDialog();
    // Kept to show that typing period and year leaves the label alone and that it changes only
    // when the button gets the focus.
    const QString before = dialog->fileNameLabel()->text();
    typeAndTab(dialog->periodEdit(), "24");
    typeAndTab(dialog->yearEdit(), "2009");
    EXPECT_EQ(dialog->fileNameLabel()->text(), before);
    dialog->exportButton()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(dialog->fileNameLabel()->text(), QDir::toNativeSeparators(aterFile()));
    // The same focus change stores the name in `state`, not just in the label.
    EXPECT_EQ(state.fileName(TableId::Exportar), QDir::toNativeSeparators(aterFile()));
}

TEST_F(ExportDialog, DateChecks)
{
    addExampleReceipts();
    // The limit is on the difference between the dates: 1 to 8 June is seven days and passes, 1 to
    // 9 June is eight and is asked about. The turn of the year is a check of its own, so 28
    // December to 3 January is asked about although it spans only six days. Missing or reversed
    // dates are offered just "&Corregir", with no way to go on.
    const DateCheckCase cases[] = {
        {"seven days pass", "01/06/2009", "08/06/2009", {}, "", true},
        {"eight days, corrected", "01/06/2009", "09/06/2009", {{"POSIBLE E R R O R....!", "&Corrige"}},
         "Verifique las fechas, Son más de 7 días", false},
        {"eight days, accepted", "01/06/2009", "09/06/2009", {{"POSIBLE E R R O R....!", "&Acepta"}}, "", true},
        {"different years, six days apart", "28/12/2009", "03/01/2010", {{"E R R O R....!", "&Acepta"}},
         "Verifique las fechas, No corresponden al mismo AÑO", true},
        {"different years, corrected", "28/12/2009", "03/01/2010", {{"E R R O R....!", "&Corrige"}}, "", false},
        {"no start date", "", "08/06/2009", {{"E R R O R....!", "&Corregir"}}, "Verifique las fechas, está incompletas", false},
        {"no start date nor end", "", "", {{"E R R O R....!", "&Corregir"}}, "", false},
        {"reversed", "09/06/2009", "01/06/2009", {{"E R R O R....!", "&Corregir"}},
         "Verifique las fechas, la final es menor que la inicial", false},
    };
    for (const DateCheckCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the file's presence speak for this case alone, and spares the later cases the
        // question about replacing an earlier export.
        QFile::remove(aterFile());
        auto dialog = openDialog();
        fill(*dialog, c.from, c.to);
        expectDateChecks(c, *dialog, [&] { return QFile::exists(aterFile()); }, "Exportar");
    }
}

TEST_F(ExportDialog, ExportWritesIntoAterAndCloses)
{
    addExampleReceipts();
    auto dialog = openDialog();
    fill(*dialog, "15/06/2009", "19/06/2009");
    // Changed after the fields are filled and just before exporting; the comparison with the comma
    // fixture shows that the choice reached the file.
    dialog->commaButton()->click();
    ScriptedMessages script;
    script.expect("Exportar", "&Acepta");
    dialog->exportButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    QFile expected(QDir(QStringLiteral(DVK_EXPORT_FIXTURES)).filePath("agency_comma.csv"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    const QByteArray lines = expected.readAll();
    EXPECT_EQ(contents(aterFile()), lines);
    const std::optional<Record> p = period(2009, 24);
    ASSERT_TRUE(p);
    // The deposit date typed in the dialog is stored with the period.
    EXPECT_EQ(p->date("FECHADEPOSITO"), day(22, 6));
}

TEST_F(ExportDialog, MissingAterFolderGivesTheFileAccessMessageAndChangesNothing)
{
    addExampleReceipts();
    ASSERT_TRUE(QDir(path("ATER")).removeRecursively());
    auto dialog = openDialog();
    fill(*dialog, "15/06/2009", "19/06/2009");
    ScriptedMessages script;
    script.expect("Error de Acceso", 1);
    dialog->exportButton()->click();
    ASSERT_EQ(script.shown().size(), 1);
    // The message has to name the file that could not be opened.
    EXPECT_TRUE(script.shown()[0].text.contains("5012-2009-24.csv"));
    EXPECT_FALSE(script.shown()[0].text.contains("Press OK"));
    EXPECT_EQ(periodCount(), 0);
    // The window stays open, so the clerk can try again without typing the data anew.
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(ExportDialog, CancelledExportIsToldAndKeepsTheWindow)
{
    addExampleReceipts();
    auto dialog = openDialog();
    // Every pass really runs, and only the last one is then reported as cancelled. The
    // cancellation therefore comes at the latest point, when the lines have been produced, and
    // still no file or period may remain.
    dialog->setPassRunner([](const QString &procedure, const AgencyExport::Pass &pass) {
        pass(nullptr);
        return procedure != QLatin1String("exportarm");
    });
    fill(*dialog, "15/06/2009", "19/06/2009");
    ScriptedMessages script;
    script.expect("Exportar", 1);
    dialog->exportButton()->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(periodCount(), 0);
    EXPECT_TRUE(aterEntries().isEmpty());
}

TEST_F(ExportDialog, NewPeriodRightAfterLookingUpAnotherCountsOnlyItsOwnReceipts)
{
    // Period 23 has figures of its own, 500, which must not leak into the period created after it
    // is looked up.
    addPeriod(2009, 23, day(8, 6), day(12, 6), day(15, 6), "500");
    addReceipt(Competence::Cars, {12, "OLD111", "20123456786", "", "COMPRADOR", day(10, 6), day(10, 6), "100", 1, "1", "0", "500"});
    addExampleReceipts();
    auto dialog = openDialog();
    // This lookup loads period 23 into the dialog and is what the rest of the test depends on.
    typeAndTab(dialog->periodEdit(), "23");
    typeAndTab(dialog->yearEdit(), "2009");
    ASSERT_EQ(dialog->fromEdit()->text(), "08/06/2009");

    typeAndTab(dialog->periodEdit(), "24");
    typeAndTab(dialog->yearEdit(), "2009");
    // The dates of 23 were emptied on the way back through the period field, so those of 24 have
    // to be typed.
    ASSERT_EQ(dialog->fromEdit()->text(), "");
    typeAndTab(dialog->fromEdit(), "15/06/2009");
    typeAndTab(dialog->toEdit(), "19/06/2009");
    typeAndTab(dialog->depositEdit(), "22/06/2009");
    ScriptedMessages script;
    script.expect("Exportar", "&Acepta");
    dialog->exportButton()->click();
    EXPECT_FALSE(dialog->isVisible());

    const std::optional<Record> created = period(2009, 24);
    ASSERT_TRUE(created);
    // Three, because the field counts lines: the two example receipts give three, one of them a
    // copies line.
    EXPECT_EQ(created->real("FILAS"), 3);
    // Had the 500 of period 23 been carried along, this would be 2840.01.
    EXPECT_EQ(created->decimal("SELLADOS"), money("2340.01"));
    EXPECT_EQ(created->date("FECHADESDE"), day(15, 6));
    const std::optional<Record> old = period(2009, 23);
    ASSERT_TRUE(old);
    // The record looked up first must not have been overwritten by the new one.
    EXPECT_EQ(old->decimal("SELLADOS"), money("500"));
}

// After the file is written the clerk is told where it is and what it holds,
// its lines apart from the receipts they come from; a second export of the
// period is asked first, and says that it replaced the first.
TEST_F(ExportDialog, TheClerkIsToldWhereTheFileIsAndWhenItReplacedAnEarlierOne)
{
    addExampleReceipts();
    // Both rounds use the same folder and period, so the second finds the file and the figures of
    // the first.
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "again" : "first");
        auto dialog = openDialog();
        fill(*dialog, "15/06/2009", "19/06/2009");
        ScriptedMessages script;
        // The question comes ahead of the result box, so it is scripted first.
        if (again)
            script.expect("Exportar", "&Si");
        script.expect("Exportar", "&Acepta");
        dialog->exportButton()->click();
        ASSERT_EQ(script.shown().size(), again ? 2 : 1);
        const MessageBoxRequest &told = script.shown().back();
        EXPECT_EQ(told.icon, MessageIcon::Information);
        // One line end for the header and one for each of the three lines.
        EXPECT_EQ(contents(aterFile()).count("\r\n"), 4);
        // The base is taken from the stored period, so the box and the record have to agree, while
        // the total is spelled out. The amounts in the box use commas for thousands and a point
        // for decimals.
        QString expected = QString::fromUtf8("Se generó el archivo\n%1\n\nLíneas: 4 (el encabezado y 3 de 2 recibos)\n"
                                             "Base imponible: %2\nTotal sellados: 2,340.01")
                               .arg(QDir::toNativeSeparators(aterFile()))
                               .arg(period(2009, 24)->decimal("BASE").toDisplayText({true, false}));
        if (again)
            expected += QString::fromUtf8("\n\nReemplazó al archivo generado antes para el mismo período.");
        EXPECT_EQ(told.text, expected);
        // Still one file after the second round, replaced and not added to.
        EXPECT_EQ(aterEntries().size(), 1);
    }
}

// The result box counted lines and called them receipts ("Recibos: 21" for
// 15 receipts, six of them with copies).
TEST_F(ExportDialog, TheResultBoxTellsLinesAndReceiptsEachByItsName)
{
    // Ten cars, four of them with copies, and five motorcycles, two with copies, give 10 + 4 + 5 +
    // 2 = 21 lines; the header makes 22.
    for (int i = 0; i < 10; ++i)
        addReceipt(Competence::Cars, {12, "ABC123", "20123456786", "", "COMPRADOR", day(15 + i % 5, 6), day(14, 6),
                                      "1000", 1, "10", i < 4 ? "30" : "0", i < 4 ? "40" : "10"});
    for (int i = 0; i < 5; ++i)
        addReceipt(Competence::Motorcycles, {3, "123ABC", "27234567891", "", "COMPRADOR", day(16, 6), day(15, 6),
                                             "400", 1, "4", i < 2 ? "20" : "0", i < 2 ? "24" : "4"});
    auto dialog = openDialog();
    fill(*dialog, "15/06/2009", "19/06/2009");
    ScriptedMessages script;
    script.expect("Exportar", "&Acepta");
    dialog->exportButton()->click();
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_TRUE(script.shown()[0].text.contains(QString::fromUtf8("\n\nLíneas: 22 (el encabezado y 21 de 15 recibos)\n")))
        << script.shown()[0].text.toStdString();
    EXPECT_FALSE(script.shown()[0].text.contains("Recibos: 21"));
    EXPECT_EQ(contents(aterFile()).count("\r\n"), 22);
}

// Exporting a period again replaces its file and figures, which may have been
// handed over and printed already: asked first, "No" the default, and "No"
// leaves both as they were.
TEST_F(ExportDialog, ExportingAnExportedPeriodAgainIsAskedFirst)
{
    addExampleReceipts();
    {
        // The block ends this dialog and its script before the second export sets up its own.
        auto dialog = openDialog();
        fill(*dialog, "15/06/2009", "19/06/2009");
        ScriptedMessages script;
        script.expect("Exportar", "&Acepta");
        dialog->exportButton()->click();
    }
    const QByteArray first = contents(aterFile());
    const std::optional<Record> figures = period(2009, 24);
    ASSERT_TRUE(figures);
    // With one more receipt a fresh export would differ from the first, so the unchanged file and
    // figures below prove that nothing was written.
    addReceipt(Competence::Cars, {12, "NEW111", "20123456786", "", "COMPRADOR", day(17, 6), day(17, 6), "100", 1, "1", "0", "1"});

    auto dialog = openDialog();
    fill(*dialog, "15/06/2009", "19/06/2009");
    ScriptedMessages script;
    script.expect("Exportar", "&No");
    dialog->exportButton()->click();
    ASSERT_EQ(script.shown().size(), 1);
    const MessageBoxRequest &asked = script.shown()[0];
    EXPECT_EQ(asked.text, QString::fromUtf8("El período 24 de 2009 ya fue exportado:\n%1\n\n¿Lo exporta de nuevo, "
                                            "reemplazando el archivo y los importes del período?")
                              .arg(QDir::toNativeSeparators(aterFile())));
    EXPECT_EQ(asked.icon, MessageIcon::Question);
    EXPECT_EQ(asked.buttons, QStringList({"&Si", "&No"}));
    // Buttons are counted from 1, so 2 is "&No": pressing Enter without reading must not replace
    // anything.
    EXPECT_EQ(asked.defaultButton, 2);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(contents(aterFile()), first);
    EXPECT_TRUE(period(2009, 24)->sameValues(*figures));
}

// A receipt stored with a ";" in its condition (behind the table layer's
// back) is named to the clerk; nothing is exported.
TEST_F(ExportDialog, ARefusedReceiptIsNamedAndNothingIsExported)
{
    addExampleReceipts();
    // Written straight into the table, past the checks that storing a receipt goes through.
    rawExec(TableId::Recibos, "UPDATE records SET CONDICION = 'A;B;C' WHERE NRORECIBO = 1");
    auto dialog = openDialog();
    fill(*dialog, "15/06/2009", "19/06/2009");
    ScriptedMessages script;
    // Two boxes follow one another: the first names the receipt and the field, the second says
    // that nothing was exported.
    script.expect("Exportar", 1).expect("Exportar", 1);
    dialog->exportButton()->click();
    ASSERT_EQ(script.shown().size(), 2);
    EXPECT_TRUE(script.shown()[0].text.startsWith(QString::fromUtf8("El recibo 1 de autos tiene un punto y coma (;) en Condición")))
        << script.shown()[0].text.toStdString();
    EXPECT_TRUE(script.shown()[1].text.startsWith(QString::fromUtf8("No se exportó nada")));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(aterEntries().isEmpty());
    EXPECT_EQ(periodCount(), 0);
}

// A working folder with a long path: the file name after "Archivo Generado:"
// stays in view, the path shortened in the middle, whole in the tooltip.
TEST_F(ExportDialog, ALongFileNameKeepsItsEndInViewAndIsWholeInTheTooltip)
{
    // Long enough that the path cannot fit in the dialog. No export is run here; only the name
    // shown is of interest.
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("Registro Seccional de la Propiedad del Automotor/"
                                                                     "Oficina Central del Registro/Carpeta de trabajo"));
    state.setWorkingFolder(folder);
    auto dialog = openDialog();
    typeAndTab(dialog->periodEdit(), "24");
    typeAndTab(dialog->yearEdit(), "2009");
    dialog->exportButton()->setFocus();
    QApplication::processEvents();
    const QString whole = QDir::toNativeSeparators(QDir(folder).filePath("ATER/5012-2009-24.csv"));
    // The cast gives access to shownText(), and yields null if the dialog ever uses another kind
    // of label.
    auto *label = qobject_cast<ElidedLabel *>(dialog->fileNameLabel());
    ASSERT_NE(label, nullptr);
    // text() and the tooltip keep the whole path, while shownText() is what is drawn after
    // shortening.
    EXPECT_EQ(label->text(), whole);
    EXPECT_EQ(label->toolTip(), whole);
    // Makes sure of the test's premise: the path is wider than the whole dialog, so it has to be
    // shortened.
    EXPECT_LT(dialog->width(), label->fontMetrics().horizontalAdvance(whole));
    const QString shown = label->shownText();
    EXPECT_LT(shown.size(), whole.size());
    EXPECT_TRUE(shown.endsWith("5012-2009-24.csv")) << shown.toStdString();
    // With the first four characters and the file name both kept, the cut must lie in the middle.
    EXPECT_TRUE(shown.startsWith(whole.left(4))) << shown.toStdString();
}

TEST_F(ExportDialog, CerrarClosesWithoutExporting)
{
    addExampleReceipts();
    auto dialog = openDialog();
    fill(*dialog, "15/06/2009", "19/06/2009");
    ASSERT_NE(dialog->closeButton(), nullptr);
    EXPECT_EQ(dialog->closeButton()->text(), "Cerrar");
    dialog->closeButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    // Receipts and dates were ready for an export, so the empty folder shows that closing does not
    // start one.
    EXPECT_TRUE(aterEntries().isEmpty());
    EXPECT_EQ(periodCount(), 0);
}

// Dates reaching into another period already liquidated would hand its
// receipts to the agency a second time: asked after the date checks, "No"
// the default, and "No" leaves the folder and the periods as they were. A
// period not liquidated, of another year, or the one exported is not asked about.
TEST_F(ExportDialog, DatesOverlappingAnotherLiquidatedPeriodAreAskedAbout)
{
    addPeriod(2009, 23, day(8, 6), day(12, 6), day(15, 6), "500");
    addPeriod(2009, 22, day(1, 6), day(5, 6), day(8, 6));             // not liquidated
    // Its dates are those of the week being exported, as day() gives dates in 2009, so it is the
    // year of the period that keeps it out of the question.
    addPeriod(2008, 25, day(15, 6), day(19, 6), day(22, 6), "300");  // another year
    // An empty file under the name that period 23's export would have. Period 22 gets neither a
    // file nor an amount.
    QFile handed(aterFile("5012-2009-23.csv"));
    ASSERT_TRUE(handed.open(QIODevice::WriteOnly));
    handed.close();
    addReceipt(Competence::Cars, {12, "OLD111", "20123456786", "", "COMPRADOR", day(10, 6), day(10, 6), "100", 1, "1", "0", "1"});
    addExampleReceipts();
    const std::optional<Record> before = period(2009, 23);
    ASSERT_TRUE(before);

    {
        auto dialog = openDialog();
        // Nine days, so the box about more than seven comes first. From the 10th the range also
        // reaches into period 23, which runs from the 8th to the 12th.
        fill(*dialog, "10/06/2009", "19/06/2009");
        ScriptedMessages script;
        script.expect("POSIBLE E R R O R....!", "&Acepta").expect(QString::fromUtf8("Período liquidado"), "&No");
        dialog->exportButton()->click();
        ASSERT_EQ(script.shown().size(), 2);
        EXPECT_TRUE(script.shown()[0].text.contains(QString::fromUtf8("Son más de 7 días")));
        const MessageBoxRequest &asked = script.shown()[1];
        EXPECT_EQ(asked.text, QString::fromUtf8("Las fechas del 10/06/2009 al 19/06/2009 incluyen las del período 23, ya "
                                                "liquidado y exportado: sus recibos irían a la agencia dos veces. "
                                                "¿Exporta igual?"));
        EXPECT_EQ(asked.icon, MessageIcon::Question);
        EXPECT_EQ(asked.buttons, QStringList({"&Si", "&No"}));
        EXPECT_EQ(asked.defaultButton, 2);
        EXPECT_TRUE(dialog->isVisible());
        // "No" sends the clerk to the start date, whereas the plain date checks send the focus to
        // the end date.
        EXPECT_EQ(QApplication::focusWidget(), dialog->fromEdit());
        EXPECT_EQ(aterEntries(), QStringList{"5012-2009-23.csv"});
        EXPECT_FALSE(period(2009, 24));
        EXPECT_TRUE(period(2009, 23)->sameValues(*before));
    }
    {
        // Within the week of its own, no other liquidated period is touched.
        auto dialog = openDialog();
        // Starts three days after period 23 ends, so the result box is the only one expected.
        fill(*dialog, "15/06/2009", "19/06/2009");
        ScriptedMessages script;
        script.expect("Exportar", "&Acepta");
        dialog->exportButton()->click();
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_FALSE(dialog->isVisible());
    }
    {
        // Exporting it again over the wider range: the question names the other period only.
        auto dialog = openDialog();
        // This range covers periods 22 and 23 and also period 24, which the block above has just
        // exported.
        fill(*dialog, "01/06/2009", "19/06/2009");
        ScriptedMessages script;
        // The order of the boxes is part of the check: the span of 18 days, the other period, the
        // replacing of the file and at last the result.
        script.expect("POSIBLE E R R O R....!", "&Acepta")
            .expect(QString::fromUtf8("Período liquidado"), "&Si")
            .expect("Exportar", "&Si")
            .expect("Exportar", "&Acepta");
        dialog->exportButton()->click();
        ASSERT_EQ(script.shown().size(), 4);
        EXPECT_TRUE(script.shown()[1].text.contains(QString::fromUtf8("las del período 23, ya liquidado y exportado")));
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(contents(aterFile()).count("\r\n"), 5);   // the header and the three receipts' four lines
    }
}

// The agency turns away a file without the registry's CUIT, or with a wrong
// one: refused before anything is written or liquidated.
TEST_F(ExportDialog, ARegistryCuitMissingOrWrongRefusesTheExport)
{
    addExampleReceipts();
    // "0" counts as missing, like the empty text. In 30712345670 the check digit is wrong: the
    // first ten digits weighted 5, 4, 3, 2, 7, 6, 5, 4, 3, 2 add up to 142, which leaves 10 over
    // 11, and 11 - 10 = 1, so the number has to end in 1.
    const struct {
        const char *cuit;
        const char *told;
    } cases[] = {
        {"", "Falta el CUIT del registro en \"Datos del Registro Principal\": sin él la agencia no acepta el archivo."},
        {"0", "Falta el CUIT del registro en \"Datos del Registro Principal\": sin él la agencia no acepta el archivo."},
        {"30712345670", "El CUIT del registro en \"Datos del Registro Principal\" tiene mal el dígito verificador: con "
                        "él la agencia no acepta el archivo."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cuit);
        const QByteArray update = "UPDATE records SET CUIT = '" + QByteArray(c.cuit) + "' WHERE DORVIKA = '*'";
        // Changed before the dialog opens, so the dialog meets the bad CUIT from the start.
        rawExec(TableId::Dorvika, update.constData());
        auto dialog = openDialog();
        fill(*dialog, "15/06/2009", "19/06/2009");
        ScriptedMessages script;
        script.expect("Exportar", 1).expect("Exportar", 1);
        dialog->exportButton()->click();
        ASSERT_EQ(script.shown().size(), 2);
        EXPECT_EQ(script.shown()[0].text, QString::fromUtf8(c.told));
        EXPECT_TRUE(script.shown()[1].text.startsWith(QString::fromUtf8("No se exportó nada")));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(aterEntries().isEmpty());
        // No period may be stored, or it would pass for one already exported.
        EXPECT_EQ(periodCount(), 0);
    }
}
