/*
 * Drives the report windows as a clerk would: typing dates, clicking, cancelling, turning pages,
 * saving and printing. Message boxes and the progress window block their caller, so the answers
 * (ScriptedMessages, whenModal) are set up before the action that opens them. Two small
 * ReportContent classes hold a report in a known state, one that runs until cancelled and one that
 * stops after its first page. Saved and printed output goes to PDF files in the test folder, whose
 * text is then read back.
 */
#include "ModalDriver.h"
#include "PdfText.h"
#include "ReportWindowFixture.h"
#include "ScriptedMessages.h"

#include "DailyReports.h"
#include "DepositsListing.h"
#include "PageStore.h"
#include "PageView.h"
#include "PeriodReports.h"
#include "Progress.h"
#include "ReportPreview.h"
#include "ReportRun.h"
#include "SettlementForm.h"

#include <QComboBox>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QtTest/QTest>
#include <atomic>

using namespace dvk;

namespace {

class PeriodReportWindows : public ReportWindowFixture {
protected:
    // Derives the week from the deposit date: a deposit on 30 June gives a period from 20 to 24
    // June. The listing selects by deposit date, so that is the one a test chooses.
    void addDeposited(int number, Date deposit, const char *tax)
    {
        addPeriod(2009, number, deposit.addDays(-10), deposit.addDays(-6), deposit, tax);
    }

    Periodos_elige *openDialog() { return open(new Periodos_elige(std::make_shared<Session>(state), printer)); }
};

// A range with its ends swapped is refused with one message and no preview, and the focus goes
// back to the first date so the clerk can correct it.
TEST_F(PeriodReportWindows, DateOrderMessageThenTheFocusOnFechaDesde)
{
    Periodos_elige *dialog = openDialog();
    EXPECT_EQ(dialog->windowTitle(), "Reporte");
    type(dialog->fromEdit(), "30/06/2009");
    type(dialog->toEdit(), "01/06/2009");
    ScriptedMessages script;
    // Registered before the click, because the click does not return until the box has been
    // answered.
    script.expect("Posible ERROR", "&Acepta");
    QTest::mouseClick(dialog->listButton(), Qt::LeftButton);
    // Lets pending focus events run before the focus widget is checked below.
    QApplication::processEvents();
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].text.toStdString(), "La fecha hasta no puede ser menor que desde ");
    EXPECT_EQ(script.shown()[0].icon, MessageIcon::Information);
    EXPECT_EQ(QApplication::focusWidget(), dialog->fromEdit());
    EXPECT_TRUE(previews().isEmpty());
    // What was typed stays in the globals for the other windows.
    EXPECT_EQ(state.fechaDesde(), day(30, 6));
    EXPECT_EQ(state.fechaHasta(), day(1, 6));
}

// The two deposits fall on the first and last day of the range. Two clicks must open two previews
// and leave the dialog open, and the later empty range must add none.
TEST_F(PeriodReportWindows, SeveralListingsWithTheDialogOpenAndNoneWhenNothingIsInRange)
{
    addDeposited(25, day(30, 6), "2000.25");
    addDeposited(22, day(1, 6), "1000.50");
    state.setFechaDesde(day(1, 6));
    state.setFechaHasta(day(30, 6));
    Periodos_elige *dialog = openDialog();
    EXPECT_EQ(dialog->fromEdit()->text(), "01/06/2009");   // the globals as left by another window
    EXPECT_EQ(dialog->toEdit()->text(), "30/06/2009");
    {
        ScriptedMessages script;
        QTest::mouseClick(dialog->listButton(), Qt::LeftButton);
        QTest::mouseClick(dialog->listButton(), Qt::LeftButton);
    }
    ASSERT_EQ(previews().size(), 2);
    EXPECT_EQ(previews()[0]->pageCount(), 1);
    EXPECT_TRUE(dialog->isVisible());

    // Nothing deposited in the range: the clerk is told which range, by deposit date.
    type(dialog->fromEdit(), "01/08/2009");
    // The message must quote this new range and not the one the dialog opened with.
    type(dialog->toEdit(), "31/08/2009");
    ScriptedMessages script;
    script.expect("Reporte", 1);
    QTest::mouseClick(dialog->listButton(), Qt::LeftButton);
    EXPECT_EQ(previews().size(), 2);
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].text, QString::fromUtf8("No hay depósitos entre el 01/08/2009 y el 31/08/2009"));
}

// Reads until the clerk cancels.
class EndlessReport : public ReportContent {
public:
    QString procedure() const override { return QStringLiteral("Prueba_Imp"); }
    QString title() const override { return QStringLiteral("Prueba"); }
    QString fileName() const override { return QStringLiteral("Prueba.pdf"); }
    ReportOutcome build(Session &, PageStore &pages, Progress &progress) override
    {
        // A total far beyond what the test reaches. The loop has no end of its own; it stops when
        // advance() returns false.
        progress.setTotal(1000000);
        for (std::int64_t i = 1;; ++i) {
            pages.append(Page{QSizeF(8.5, 11), {}});
            if (!progress.advance(i))
                return ReportOutcome::cancelled();
            // Slows the loop to at most about 200 pages a second, so the page store stays small
            // until the cancel arrives.
            QThread::msleep(5);
        }
    }
};

// A cancelled run must return nullptr and leave no preview, even though pages had already been
// appended.
TEST_F(PeriodReportWindows, CancelShowsNothing)
{
    QString title;
    QString caption;
    // Installed before runReport(), which returns after the progress window has closed. The title
    // and caption are copied out because that window may be gone by the time they are compared.
    whenModal([&](QWidget *progress) {
        title = progress->windowTitle();
        auto *cancel = progress->findChild<QPushButton *>("cancel");
        ASSERT_TRUE(cancel);
        caption = cancel->text();
        cancel->click();
    });
    ScriptedMessages script;
    EXPECT_EQ(runReport(&workspace, std::make_shared<Session>(state), std::make_unique<EndlessReport>(), printer), nullptr);
    EXPECT_EQ(title, "Progreso...");
    EXPECT_EQ(caption, "Cancelar");
    EXPECT_TRUE(previews().isEmpty());
}

// One page, then the rest once the test lets it go on.
class GatedReport : public ReportContent {
public:
    // Keeps a reference to the test's flag, so the flag must outlive the report. It is atomic
    // because the build may read it on a different thread from the one that sets it.
    explicit GatedReport(std::atomic<bool> &goOn) : m_goOn(goOn) {}
    QString procedure() const override { return QStringLiteral("Prueba_Imp"); }
    QString title() const override { return QStringLiteral("Prueba"); }
    QString fileName() const override { return QStringLiteral("Prueba.pdf"); }
    ReportOutcome build(Session &, PageStore &pages, Progress &progress) override
    {
        progress.setTotal(2);
        pages.append(Page{QSizeF(8.5, 11), {}});
        // Holds the report at one page of two. advance(1) is repeated every 5 ms so that a cancel
        // is noticed while waiting.
        while (!m_goOn)
            if (!progress.advance(1))
                return ReportOutcome::cancelled();
            else
                QThread::msleep(5);
        pages.append(Page{QSizeF(8.5, 11), {}});
        return ReportOutcome::ready();
    }

private:
    std::atomic<bool> &m_goOn;
};

// The preview opens at the first page, under the progress window; printing
// and saving wait for the whole report, and a cancel takes the preview away.
TEST_F(PeriodReportWindows, TheFirstPageShowsWhileTheRestIsRead)
{
    // Both endings of the same start: first the report is allowed to finish, then it is cancelled
    // while the preview is already showing.
    for (const bool cancel : {false, true}) {
        std::atomic<bool> goOn{false};
        bool shownEarly = false;
        whenModal([&](QWidget *progress) {
            // Waits up to 5 seconds while processing events, so the preview can open under the
            // progress window. The result is kept and checked after runReport(), and the block
            // below runs only if there is a preview to look at.
            shownEarly = QTest::qWaitFor([&] { return previews().size() == 1; }, 5000);
            if (shownEarly) {
                ReportPreview *early = previews().front();
                EXPECT_EQ(early->pageCount(), 1);
                EXPECT_FALSE(early->isComplete());
                EXPECT_FALSE(early->pdfButton()->isEnabled());
                EXPECT_FALSE(early->printButton()->isEnabled());
            }
            if (cancel)
                progress->findChild<QPushButton *>("cancel")->click();
            // Set in both rounds, so the build cannot wait forever if the preview never showed or
            // the cancel had no effect.
            goOn = true;
        });
        ScriptedMessages script;
        // qobject_cast turns a null result into null, so the same variable serves the cancelled
        // round.
        auto *preview = qobject_cast<ReportPreview *>(
            runReport(&workspace, std::make_shared<Session>(state), std::make_unique<GatedReport>(goOn), printer));
        EXPECT_TRUE(shownEarly) << "cancel " << cancel;
        if (cancel) {
            EXPECT_EQ(preview, nullptr);
            EXPECT_TRUE(previews().isEmpty());
            continue;
        }
        ASSERT_TRUE(preview);
        EXPECT_EQ(previews(), QList<ReportPreview *>({preview}));
        EXPECT_EQ(preview->pageCount(), 2);
        EXPECT_TRUE(preview->isComplete());
        EXPECT_TRUE(preview->pdfButton()->isEnabled());
        preview->close();
        // Carries out any deletion that closing the preview has posted. The next round waits for
        // exactly one preview and must not find this one.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The form takes its period from the year and week in the state, so both are set before it is
// opened. The saved file is read back to show that the stored tax, 2310.01, is printed with a
// thousands separator.
TEST_F(PeriodReportWindows, SettlementFormPreviewSavedAsPdf)
{
    addPeriod(2009, 24, day(15, 6), day(19, 6), day(22, 6), "2310.01");
    state.setAnioExp(2009);
    state.setPeriodo(24);
    ScriptedMessages script;
    auto *preview = qobject_cast<ReportPreview *>(Periodo_imp_uno(&workspace, std::make_shared<Session>(state), printer));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->procedure(), "Periodo_imp_uno");
    EXPECT_EQ(preview->pageCount(), 1);
    const QString file = path("rendicion.pdf");
    script.expect("Reporte", 1);
    EXPECT_TRUE(preview->savePdfTo(file));
    EXPECT_TRUE(script.shown().back().text.contains(file));
    const QStringList pages = pdfPages(file);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("RENDICI"));
    EXPECT_TRUE(pages[0].contains("2,310.01"));

    // A folder that does not exist: told why, nothing written.
    script.expect("Reporte", 1);
    // Saving does not create missing folders for a path chosen by the clerk; it returns false and
    // explains.
    EXPECT_FALSE(preview->savePdfTo(path("no/hay/rendicion.pdf")));
    EXPECT_TRUE(script.shown().back().text.startsWith("No se pudo crear"));
}

// "Guardar PDF" proposed the procedure's name ("Periodo_imp_uno.pdf"), so
// each week's file replaced the last: the content names itself after the
// report and its period or range, in Reportes/ of the working folder.
TEST_F(PeriodReportWindows, EachReportProposesItsOwnNameInTheReportsFolder)
{
    const Date monday = Date::fromYmd(2026, 12, 14), friday = Date::fromYmd(2026, 12, 18);
    // A plain array, because the unique_ptr in each pair can be moved but not copied, which a
    // container filled from a braced list would need. The rows fix the details of the names: week
    // 5 is padded to 05, a missing start date is written as 0000-00-00, and the third date of the
    // deposits listing does not appear.
    const std::pair<std::unique_ptr<ReportContent>, const char *> named[] = {
        {std::make_unique<SettlementForm>(2026, 51, dir.path()), "Rendicion_2026-51.pdf"},
        {std::make_unique<SettlementForm>(2009, 5, dir.path()), "Rendicion_2009-05.pdf"},
        {std::make_unique<DepositsListing>(Date::fromYmd(2026, 12, 1), Date::fromYmd(2026, 12, 31), friday),
         "Depositos_2026-12-01_2026-12-31.pdf"},
        {std::make_unique<DepositsListing>(Date(), Date::fromYmd(2026, 12, 31), friday), "Depositos_0000-00-00_2026-12-31.pdf"},
        {std::make_unique<DailyTotalsReport>(Competence::Cars, monday, friday, friday),
         "TotalesDiarios_Autos_2026-12-14_2026-12-18.pdf"},
        {std::make_unique<DailyDetailReport>(Competence::Motorcycles, monday, friday, friday),
         "DetalleDiario_Motos_2026-12-14_2026-12-18.pdf"},
    };
    for (const auto &[content, name] : named)
        EXPECT_EQ(content->fileName(), name);

    // The preview takes the name from its content; the folder is made, private, on first use.
    addPeriod(2009, 24, day(15, 6), day(19, 6), day(22, 6), "2310.01");
    state.setAnioExp(2009);
    state.setPeriodo(24);
    for (const bool group : {false, true}) {
        SCOPED_TRACE(group ? "group installation" : "owner only");
        // Removes the folder left by the first round, so that its creation and permissions are
        // tested both times.
        ASSERT_TRUE(!QFileInfo::exists(path("Reportes")) || QDir(path("Reportes")).removeRecursively());
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        const auto withGroup = ownerOnly | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup;
        // The reports folder is expected to follow the working folder: with group rights there,
        // the new folder gets them too, and otherwise it is for the owner alone.
        ASSERT_TRUE(QFile::setPermissions(dir.path(), group ? withGroup : ownerOnly));
        ScriptedMessages script;
        auto *preview = qobject_cast<ReportPreview *>(Periodo_imp_uno(&workspace, std::make_shared<Session>(state), printer));
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->proposedPdfFile(), QDir::toNativeSeparators(path("Reportes/Rendicion_2009-24.pdf")));
        // Checked before anything is saved, so the folder must already exist when the name is
        // proposed.
        ASSERT_TRUE(QFileInfo(path("Reportes")).isDir());
        // The User bits are masked out because Qt reports them for the current user on top of the
        // Owner bits, and the comparison would fail on them.
        EXPECT_EQ(QFile::permissions(path("Reportes")) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                  group ? withGroup : ownerOnly);
        script.expect("Reporte", 1);
        EXPECT_TRUE(preview->savePdfTo(preview->proposedPdfFile()));
        EXPECT_TRUE(QFile::exists(path("Reportes/Rendicion_2009-24.pdf")));
        preview->close();
    }
}

// 500 pages make it obvious if the view paints more than it shows. Pages count from 0 in
// currentPage() and from 1 in the page box.
TEST_F(PeriodReportWindows, PreviewTurnsPagesByKeyAndPaintsOnlyThePagesItShows)
{
    auto pages = std::make_shared<PageStore>();
    for (int i = 1; i <= 500; ++i) {
        Page page{QSizeF(8.5, 11), {}};
        page.items.push_back(PageItem::textAt(QRectF(1, 1, 3, 0.2), QStringLiteral("Página %1").arg(i)));
        pages->append(page);
    }
    auto *preview = new ReportPreview(std::make_shared<Session>(state), "Prueba_Imp", "Prueba", pages, printer);
    // The subwindow takes the preview over as its child, so the test does not delete it.
    QMdiSubWindow *sub = workspace.addSubWindow(preview);
    sub->show();
    workspace.setActiveSubWindow(sub);
    QApplication::processEvents();
    QTest::qWait(20);
    // Keys go to the widget with the focus, so the test first makes sure that it lies inside the
    // preview.
    QWidget *target = QApplication::focusWidget();
    ASSERT_TRUE(target && preview->isAncestorOf(target));

    // Looks the focus up again for each key, since handling a key may move it. The repaint is
    // immediate, so the count of painted pages is up to date after the call.
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        QApplication::processEvents();
        preview->pageView()->repaint();
    };
    EXPECT_EQ(preview->currentPage(), 0);
    press(Qt::Key_PageDown);
    press(Qt::Key_PageDown);
    EXPECT_EQ(preview->currentPage(), 2);
    EXPECT_EQ(preview->pageBox()->value(), 3);
    press(Qt::Key_End);
    EXPECT_EQ(preview->currentPage(), 499);
    press(Qt::Key_PageDown);
    // At the last page PageDown stays where it is, as PageUp does at the first page further down.
    EXPECT_EQ(preview->currentPage(), 499);
    press(Qt::Key_PageUp);
    EXPECT_EQ(preview->currentPage(), 498);
    press(Qt::Key_Home);
    EXPECT_EQ(preview->currentPage(), 0);
    press(Qt::Key_PageUp);
    EXPECT_EQ(preview->currentPage(), 0);
    // The first display and the seven keys pressed so far make eight showings, which is where the
    // limit comes from.
    EXPECT_LE(preview->pageView()->pagesPainted(), 8);

    preview->pageBox()->setValue(250);
    EXPECT_EQ(preview->currentPage(), 249);

    // Zoom: a percentage is the paper at that scale; whole page fits the window.
    preview->setZoom(ReportPreview::Zoom::Percent, 200);
    // 200 % doubles the logical resolution: on a screen of 96 dots per inch a page inch takes 192
    // pixels.
    EXPECT_NEAR(preview->pageView()->pixelsPerInch(), preview->logicalDpiX() * 2.0, 0.01);
    EXPECT_EQ(preview->zoomBox()->currentText(), "200%");
    preview->setZoom(ReportPreview::Zoom::WholePage);
    const QSize shown = preview->pageView()->size();
    EXPECT_LE(shown.height(), preview->height());

    press(Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(preview->isVisible());
}

// The range is inclusive and counts from 0, so printPages(1, 2) must print the sheets marked 2 and
// 3 and leave out 1 and 4.
TEST_F(PeriodReportWindows, PrintingPutsTheChosenPagesOnThePrinterFromThePapersEdge)
{
    auto pages = std::make_shared<PageStore>();
    for (int i = 1; i <= 4; ++i) {
        Page page{QSizeF(8.5, 11), {}};
        page.items.push_back(PageItem::textAt(QRectF(0.5, 0.25, 3, 0.2), QStringLiteral("Hoja %1").arg(i)));
        pages->append(page);
    }
    // A printer that prints to a file stands for the real one.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path("impreso.pdf"));
    // On the stack, since no subwindow takes it over here; printing works without showing the
    // window.
    ReportPreview preview(std::make_shared<Session>(state), "Prueba_Imp", "Prueba", pages, printer);
    ASSERT_TRUE(preview.printPages(1, 2));
    const QStringList printed = pdfPages(path("impreso.pdf"));
    ASSERT_EQ(printed.size(), 2);
    // value(0) gives an empty string when the page has no text, so a blank page fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(pdfLines(printed[0]).value(0).toStdString(), "Hoja 2");
    EXPECT_EQ(pdfLines(printed[1]).value(0).toStdString(), "Hoja 3");
    // With full page on, the printer's origin is the corner of the paper and not of the printable
    // area, so an item placed 0.5 by 0.25 inches in lands there on the sheet.
    EXPECT_TRUE(printer.fullPage());
}

} // namespace
