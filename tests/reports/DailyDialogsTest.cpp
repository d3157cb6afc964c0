/*
 * Opens the two daily report dialogs as a user would and follows what they share through the
 * application state: the date range and the chosen competence. Each dialog gets a session of its
 * own over that one state, so a range entered in one can appear in the other. The list button
 * opens a preview window, and the tests read the titles of those windows to tell which report was
 * produced.
 */
#include "ReportWindowFixture.h"
#include "ScriptedMessages.h"

#include "DailyReportWindows.h"
#include "ReportPreview.h"
#include "ReportRangeDialog.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

using namespace dvk;

namespace {

class DailyDialogs : public ReportWindowFixture {
protected:
    // Takes the titles from the previews open at the time of the call, so a test can count several
    // listings of the same report.
    QStringList previewTitles() const
    {
        QStringList titles;
        for (ReportPreview *p : previews())
            titles << p->windowTitle();
        return titles;
    }
};

TEST_F(DailyDialogs, OneDialogTwoDefinitions)
{
    // Starting from motorcycles makes the later check meaningful: only the opening of the dialog
    // can have turned the state to cars.
    state.setCompetencia(Competence::Motorcycles);
    ReportRangeDialog *totals = open(TotalesDiarios_Elige(std::make_shared<Session>(state), printer));
    EXPECT_EQ(totals->windowTitle(), "Reporte");
    EXPECT_EQ(totals->findChild<QLabel *>("heading")->text(), "TOTALES DIARIOS");
    ASSERT_TRUE(totals->carsButton());
    EXPECT_EQ(totals->carsButton()->text(), "Autos");
    EXPECT_EQ(totals->motorcyclesButton()->text(), " Motos");
    EXPECT_TRUE(totals->carsButton()->isChecked());   // "A" set on opening
    EXPECT_EQ(state.competencia(), Competence::Cars);

    ReportRangeDialog *detail = open(DetalleDiario_elige(std::make_shared<Session>(state), printer));
    EXPECT_EQ(detail->findChild<QLabel *>("heading")->text(), "DETALLE DIARIO");
    EXPECT_EQ(detail->carsButton()->text(), " Autos");
    EXPECT_EQ(detail->procedure(), "DetalleDiario_elige");
}

TEST_F(DailyDialogs, ARangeEnteredInOneShowsInTheOtherAndEachListingStaysOpen)
{
    // One receipt for each competence inside the range, so that both listings have something to
    // print and open a preview.
    addReceipt(Competence::Motorcycles, {3, "123ABC", "20123456786", "", "COMPRADOR", day(16, 6), day(15, 6), "4000", 1.5,
                                         "60", "0", "60"});
    addReceipt(Competence::Cars, {12, "ABC123", "20123456786", "", "COMPRADOR", day(17, 6), day(15, 6), "1000", 1.5,
                                  "15", "0", "15"});
    ReportRangeDialog *totals = open(TotalesDiarios_Elige(std::make_shared<Session>(state), printer));
    type(totals->fromEdit(), "15/06/2009");
    type(totals->toEdit(), "19/06/2009");
    totals->motorcyclesButton()->setFocus();
    // The space key checks the focused radio button, and the state follows at once, before
    // anything is listed.
    QTest::keyClick(totals->motorcyclesButton(), Qt::Key_Space);
    EXPECT_TRUE(totals->motorcyclesButton()->isChecked());
    EXPECT_EQ(state.competencia(), Competence::Motorcycles);
    ScriptedMessages script;
    QTest::mouseClick(totals->listButton(), Qt::LeftButton);
    EXPECT_EQ(previewTitles(), QStringList({"DETALLA DE TOTALES DIARIOS - MOTOS"}));
    EXPECT_EQ(state.fechaDesde(), day(15, 6));

    // The range comes over from the first dialog, but the motorcycles choice does not: opening
    // this one selects cars again.
    ReportRangeDialog *detail = open(DetalleDiario_elige(std::make_shared<Session>(state), printer));
    EXPECT_EQ(detail->fromEdit()->text(), "15/06/2009");
    EXPECT_EQ(detail->toEdit()->text(), "19/06/2009");
    EXPECT_TRUE(detail->carsButton()->isChecked());
    QTest::mouseClick(detail->listButton(), Qt::LeftButton);
    // A second click adds another preview with the same title and does not reuse the first, hence
    // the count of 2.
    QTest::mouseClick(detail->listButton(), Qt::LeftButton);
    EXPECT_EQ(previewTitles().count("DETALLA DE MOVIMIENTOS DIARIOS - AUTOS"), 2);
    EXPECT_TRUE(totals->isVisible());
    EXPECT_TRUE(detail->isVisible());
}

TEST_F(DailyDialogs, DatesInTheWrongOrderTellAndPrintNothing)
{
    ReportRangeDialog *detail = open(DetalleDiario_elige(std::make_shared<Session>(state), printer));
    type(detail->fromEdit(), "20/06/2009");
    type(detail->toEdit(), "19/06/2009");
    ScriptedMessages script;
    // Scripted before the click, since the message appears while the click is being handled.
    script.expect("Posible ERROR", "&Acepta");
    QTest::mouseClick(detail->listButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), detail->fromEdit());
    EXPECT_TRUE(previewTitles().isEmpty());
}

} // namespace
