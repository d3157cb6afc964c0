/*
 * Drives the period windows as a user would, with keys, clicks and tab changes, and checks the
 * widgets, the stored records and the global values that result. Windows are given sessions on one
 * shared state, so a change made in one window reaches another through the stored tables and not
 * through a common record buffer. Focus checks need the window shown and active first, and
 * reactions that are queued need the event loop to run before their result is read. Expected
 * messages and handlers for modal windows have to be set up before the action that brings them up.
 */
#include "ActiveWindow.h"
#include "ModalDriver.h"
#include "PeriodFixture.h"
#include "ScriptedMessages.h"

#include "PagedTableModel.h"
#include "Periodos_VEr.h"
#include "Periodos_VerAMB.h"
#include "Periodos_abm.h"
#include "PeriodReports.h"
#include "ReportPreview.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QtTest/QTest>

using namespace dvk;

namespace {

class PeriodWindows : public PeriodFixture {
protected:
    // A form on a session of its own, opened for the request, shown and active.
    std::unique_ptr<Periodos_abm> openForm(Request request)
    {
        auto session = std::make_shared<Session>(state);
        // The request is put into the session before the form is built on it and prepared.
        session->setRequest(request);
        auto form = std::make_unique<Periodos_abm>(session);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(form->prepare());
        EXPECT_TRUE(showActive(*form));
        // Lets events still pending from showing the form run before the test sends keys.
        QTest::qWait(0);
        return form;
    }

    // Types over a field: selecting everything first makes the keys replace the old text instead
    // of adding to it. Real key events are used, so the field sees the input as it would from a
    // user.
    static void type(Periodos_abm &form, const char *field, const char *text)
    {
        FieldEdit *edit = form.field(QString::fromLatin1(field));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // Tabs from the deposit date into "Grabar" and lets the reactions run.
    static void tabIntoSave(Periodos_abm &form)
    {
        form.field("FECHADEPOSITO")->setFocus();
        QTest::keyClick(form.field("FECHADEPOSITO"), Qt::Key_Tab);
        // The weekday test runs when "Grabar" is entered and may send the focus back to a date
        // field, so the caller should look at labels and focus only after these events have run.
        QTest::qWait(0);
        QApplication::processEvents();
    }

    // The weekday names in the order from date, to date, deposit date.
    static QStringList names(const Periodos_abm &form)
    {
        return {form.weekdayLabel(0)->text(), form.weekdayLabel(1)->text(), form.weekdayLabel(2)->text()};
    }

    std::unique_ptr<Periodos_VEr> openOverview()
    {
        auto overview = std::make_unique<Periodos_VEr>(std::make_shared<Session>(state), printer);
        EXPECT_TRUE(overview->prepare());
        return overview;
    }

    // The rows of the tab in view, top to bottom, as "year/number", for example "2009/24".
    static QStringList listed(const Periodos_VEr &w)
    {
        QStringList rows;
        for (int r = 0; r < w.model()->rowCount(); ++r)
            rows << w.model()->index(r, 0).data().toString() + "/" + w.model()->index(r, 1).data().toString();
        return rows;
    }

    // Handed to the overview windows. As a member of the fixture it outlives the windows that a
    // test holds in its own body.
    QPrinter printer;
};

} // namespace

TEST_F(PeriodWindows, WeekdayTestOnEnteringGrabar)
{
    auto form = openForm(Request::Insert);
    EXPECT_EQ(names(*form), QStringList({"", "", ""}));
    // 5 June 2009 is a Friday, 11 June a Thursday and 12 June a Friday. The names come out filled
    // with blanks to nine characters, the length of "Miercoles".
    type(*form, "SEMANA", "23");
    type(*form, "FECHADESDE", "05/06/2009");
    type(*form, "FECHAHASTA", "11/06/2009");
    type(*form, "FECHADEPOSITO", "12/06/2009");
    tabIntoSave(*form);
    EXPECT_EQ(names(*form), QStringList({"Viernes  ", "Jueves   ", "Viernes  "}));
    EXPECT_EQ(QApplication::focusWidget(), form->saveButton());

    // 13 June 2009 is a Saturday. Its name is still shown, but the focus goes back to the date at
    // fault instead of staying on "Grabar".
    type(*form, "FECHAHASTA", "13/06/2009");
    tabIntoSave(*form);
    EXPECT_EQ(form->weekdayLabel(1)->text(), QString::fromUtf8("Sábado   "));
    EXPECT_EQ(QApplication::focusWidget(), form->field("FECHAHASTA"));

    // Clicking "Grabar" with the weekend date in stores nothing.
    form->saveButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(periodCount(), 0);
    EXPECT_EQ(QApplication::focusWidget(), form->field("FECHAHASTA"));

    // Closing the form with typed values asks whether to save them. The answer has to be scripted
    // before close() is called.
    ScriptedMessages script;
    script.expect(StdMsg::SaveChanges, MessageService::Answer::No);
    form->close();
}

// With no deposit date the third label reads "Domingo" and the focus is sent back, just as for a
// real weekend date, so the form cannot be left on "Grabar" without one.
TEST_F(PeriodWindows, EmptyDepositDateCountsAsSunday)
{
    auto form = openForm(Request::Insert);
    type(*form, "SEMANA", "23");
    type(*form, "FECHADESDE", "08/06/2009");
    type(*form, "FECHAHASTA", "12/06/2009");
    tabIntoSave(*form);
    EXPECT_EQ(names(*form), QStringList({"Lunes    ", "Viernes  ", "Domingo  "}));
    EXPECT_EQ(QApplication::focusWidget(), form->field("FECHADEPOSITO"));
    ScriptedMessages script;
    script.expect(StdMsg::SaveChanges, MessageService::Answer::No);
    form->close();
}

TEST_F(PeriodWindows, WorkingYearProposedAndDuplicateRefused)
{
    // Both periods can have number 23 because the key x_Anio_Semana is made of year and number
    // together.
    addPeriod(2008, 23, day(2, 6, 2008), day(6, 6, 2008), day(9, 6, 2008), "10");
    addPeriod(2009, 23, day(1, 6), day(5, 6), day(8, 6));

    // Changing the 2008 period proposes the working year: the same number exists for 2009.
    auto session = std::make_shared<Session>(state);
    // The form shares this session, so the record to change must be fetched into its buffer before
    // the form is prepared.
    ASSERT_TRUE(session->open(TableId::Periodos).opened());
    Table &own = session->table(TableId::Periodos);
    own.buffer().setReal("ANIO", 2008);
    own.buffer().setInteger("SEMANA", 23);
    ASSERT_TRUE(own.fetch("x_Anio_Semana").isDone());
    session->setRequest(Request::Change);
    Periodos_abm form(session);
    ASSERT_TRUE(form.prepare());
    ASSERT_TRUE(showActive(form));
    // The year is replaced by the working one, while the dates are still those of the 2008 record.
    EXPECT_EQ(form.field("ANIO")->text(), "2009");
    EXPECT_EQ(form.field("FECHADESDE")->text(), "02/06/2008");
    {
        // The block ends the script before the next save, which should go through without a
        // message.
        ScriptedMessages script;
        script.expect(StdMsg::DuplicateKey, MessageService::Answer::Ok);
        form.saveButton()->click();
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_TRUE(script.shown()[0].text.contains("PER:x_Anio_Semana"));
    }
    EXPECT_TRUE(form.isVisible());

    // Another number saves, the totals kept as they were read.
    form.field("SEMANA")->setFocus();
    form.field("SEMANA")->selectAll();
    QTest::keyClicks(form.field("SEMANA"), "30");
    form.saveButton()->click();
    EXPECT_FALSE(form.isVisible());
    // 2009/30 is free, so the save succeeds. The same record moved to the new key: its tax of 10
    // came along, and 2008/23 no longer exists.
    const std::optional<Record> saved = period(2009, 30);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->decimal("SELLADOS"), money("10"));
    EXPECT_FALSE(period(2008, 23));
}

// A tax other than zero puts a period under "Liquidados", a negative one included: -5 is listed
// there, while number 26, stored without a tax, appears on the second tab.
TEST_F(PeriodWindows, OverviewSplitsOnTheStoredTaxTotal)
{
    addPeriod(2009, 24, day(15, 6), day(19, 6), day(22, 6), "2340.01");
    addPeriod(2009, 25, day(22, 6), day(26, 6), day(29, 6), "-5");
    addPeriod(2009, 26, day(29, 6), day(3, 7), day(6, 7));
    auto overview = openOverview();
    EXPECT_EQ(overview->windowTitle(), "PERIODOS");
    EXPECT_EQ(overview->tabBar()->tabText(overview->tabBar()->currentIndex()), "Liquidados");
    EXPECT_EQ(listed(*overview), QStringList({"2009/25", "2009/24"}));
    const QAbstractItemModel *m = overview->model();
    // The highest number comes first, so row 0 is period 25 and row 1 is period 24.
    EXPECT_EQ(m->index(1, 2).data().toString(), "15/06/2009");
    EXPECT_EQ(m->index(1, 6).data().toString(), "0.00");
    EXPECT_EQ(m->index(1, 7).data().toString(), "2,340.01");
    EXPECT_EQ(m->index(0, 7).data().toString(), "-5.00");

    overview->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(listed(*overview), QStringList({"2009/26"}));
    EXPECT_EQ(overview->model()->index(0, 5).data().toString(), "");
}

TEST_F(PeriodWindows, ButtonsSetTheirGlobals)
{
    // A tax of 100 places the period on the first tab, and its empty dates are what the movement
    // buttons should pass on.
    addPeriod(2009, 24, Date(), Date(), Date(), "100");
    // Receipts without a collection date, which a period without dates lists.
    addReceipt(Competence::Cars, {12, "ABC123", "20123456786", "", "COMPRADOR", Date(), day(14, 6), "100", 1, "1", "0", "1"});
    addReceipt(Competence::Motorcycles, {3, "123ABC", "27234567891", "", "COMPRADOR", Date(), day(14, 6), "100", 1, "1", "0", "1"});
    // Real dates to begin with, so that finding them empty later proves the button overwrote them.
    state.setFechaDesde(day(1, 1));
    state.setFechaHasta(day(2, 1));
    QMdiArea workspace;
    workspace.resize(1000, 800);
    // The window becomes a child of the workspace through addSubWindow and is destroyed with it.
    // The reports opened by its buttons are looked for in the same workspace.
    auto *overview = new Periodos_VEr(std::make_shared<Session>(state), printer);
    ASSERT_TRUE(overview->prepare());
    workspace.addSubWindow(overview)->show();
    ASSERT_TRUE(showActive(workspace));
    for (QPushButton *b : {overview->printDepositButton(), overview->listingButton(), overview->carMovementsButton(),
                           overview->motorcycleMovementsButton()})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    // Collects the procedure names of all previews open in the workspace. Earlier previews are
    // left open, so the expected list grows with the buttons clicked.
    const auto previews = [&] {
        QStringList procedures;
        for (ReportPreview *p : workspace.findChildren<ReportPreview *>())
            procedures << p->procedure();
        return procedures;
    };

    overview->selectRow(0);
    overview->printDepositButton()->click();
    EXPECT_EQ(state.periodo(), 24);
    EXPECT_EQ(state.anioExp(), 2009);
    EXPECT_EQ(previews(), QStringList({"Periodo_imp_uno"}));
    // No date check from here: the period's empty dates go to the globals as they are.
    overview->carMovementsButton()->click();
    EXPECT_TRUE(state.fechaDesde().isNull());
    EXPECT_TRUE(state.fechaHasta().isNull());
    overview->motorcycleMovementsButton()->click();
    EXPECT_EQ(previews(), QStringList({"Periodo_imp_uno", "DetalleDiarios_Imp", "DetalleDiariosM_Imp"}));
    overview->listingButton()->click();
    bool dialog = false;
    // This button does not open a report at once: it brings up the Periodos_elige window, found
    // here by its type among the subwindows.
    for (QMdiSubWindow *sub : workspace.subWindowList())
        dialog = dialog || qobject_cast<Periodos_elige *>(sub->widget());
    EXPECT_TRUE(dialog);

    // With no period on the tab there is nothing to print.
    overview->tabBar()->setCurrentIndex(1);
    overview->tabBar()->setCurrentIndex(0);
    // Going to the other tab and back finds period 24 again, so the button is still enabled.
    EXPECT_TRUE(overview->printDepositButton()->isEnabled());
}

TEST_F(PeriodWindows, NothingToPrintWhileTheLiquidatedTabIsEmpty)
{
    // Stored without a tax, so the period does not belong on the tab that opens first.
    addPeriod(2009, 24, day(15, 6), day(19, 6), day(22, 6));
    auto overview = openOverview();
    EXPECT_EQ(overview->model()->rowCount(), 0);
    EXPECT_FALSE(overview->printDepositButton()->isEnabled());
    addPeriod(2009, 25, day(22, 6), day(26, 6), day(29, 6), "10");
    // The overview has already read its rows; reload makes it read them again, and the button
    // follows the new row count.
    overview->reload();
    EXPECT_TRUE(overview->printDepositButton()->isEnabled());
}

// "Movimientos Autos" on an empty tab showed a blank report of no dates.
TEST_F(PeriodWindows, MovementsWithNoPeriodOnTheTabAskForOne)
{
    addPeriod(2009, 24, day(15, 6), day(19, 6), day(22, 6));   // not liquidated: the first tab is empty
    QMdiArea workspace;
    workspace.resize(1000, 800);
    auto *overview = new Periodos_VEr(std::make_shared<Session>(state), printer);
    ASSERT_TRUE(overview->prepare());
    workspace.addSubWindow(overview)->show();
    ASSERT_TRUE(showActive(workspace));
    ASSERT_EQ(overview->model()->rowCount(), 0);
    // A known value that must survive: when the button is refused, the globals stay as they were
    // and no preview opens.
    state.setFechaDesde(day(1, 6));
    for (QPushButton *button : {overview->carMovementsButton(), overview->motorcycleMovementsButton()}) {
        SCOPED_TRACE(button->text().toStdString());
        // A new script for each button, so that exactly one message is counted per click.
        ScriptedMessages script;
        script.expect("PERIODOS", 1);
        button->click();
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_EQ(script.shown()[0].text, QString::fromUtf8("Seleccione un período"));
        EXPECT_TRUE(workspace.findChildren<ReportPreview *>().isEmpty());
        EXPECT_EQ(state.fechaDesde(), day(1, 6));
    }
}

TEST_F(PeriodWindows, NewPeriodIsListedUnliquidatedAfterActualizar)
{
    QMdiArea workspace;
    workspace.resize(900, 700);
    auto *overview = new Periodos_VEr(std::make_shared<Session>(state), printer);
    ASSERT_TRUE(overview->prepare());
    workspace.addSubWindow(overview)->show();
    ASSERT_TRUE(showActive(workspace));
    overview->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(overview->model()->rowCount(), 0);

    overview->updateButton()->click();
    Periodos_VerAMB *list = nullptr;
    for (QMdiSubWindow *sub : workspace.subWindowList())
        if (auto *l = qobject_cast<Periodos_VerAMB *>(sub->widget()))
            list = l;
    ASSERT_NE(list, nullptr);
    // The list works on a session of its own, so moving through records there does not disturb the
    // overview's buffer.
    EXPECT_NE(&list->session(), &overview->session());
    EXPECT_FALSE(list->chooseButton()->isVisible());
    EXPECT_EQ(list->windowTitle(), QString::fromUtf8("Tabla de Períodos a depositar"));

    // Must be registered before list->add(), which opens the form as a modal window and comes back
    // once it is closed. The handler fills in the form and saves it in the meantime.
    whenModal([](QWidget *modal) {
        auto *form = modal->findChild<Periodos_abm *>();
        ASSERT_NE(form, nullptr);
        // The year is not filled in; the form proposes 2009, as the new row shows.
        for (auto [field, text] : {std::pair{"SEMANA", "27"}, {"FECHADESDE", "06/07/2009"}, {"FECHAHASTA", "10/07/2009"},
                                   {"FECHADEPOSITO", "13/07/2009"}}) {
            form->field(field)->setText(text);
            // setText does not count as typing, so the field is marked as changed by hand.
            form->field(field)->setChanged(true);
        }
        form->saveButton()->click();
    });
    list->add();
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), "27");
    EXPECT_EQ(list->model()->index(0, 1).data().toString(), "2009");
    EXPECT_EQ(list->model()->index(0, 4).data().toString(), "13/07/2009");

    list->closeButton()->click();
    // Gives the overview time to react to the list closing. No reload is called, so the new period
    // must show up without one.
    QTest::qWait(50);
    EXPECT_EQ(listed(*overview), QStringList({"2009/27"}));
    // The new period has no tax yet and therefore must not appear under "Liquidados".
    overview->tabBar()->setCurrentIndex(0);
    EXPECT_EQ(overview->model()->rowCount(), 0);
}

TEST_F(PeriodWindows, ComingBackToTheOverviewShowsAnExportMadeMeanwhile)
{
    addPeriod(2009, 24, day(15, 6), day(19, 6), day(22, 6));
    QMdiArea workspace;
    workspace.resize(900, 700);
    auto *overview = new Periodos_VEr(std::make_shared<Session>(state), printer);
    ASSERT_TRUE(overview->prepare());
    QMdiSubWindow *overviewSub = workspace.addSubWindow(overview);
    overviewSub->show();
    // An empty window whose one purpose is to take the activation away from the overview, so that
    // coming back to it is a real change.
    auto *other = new QWidget;
    QMdiSubWindow *otherSub = workspace.addSubWindow(other);
    otherSub->show();
    ASSERT_TRUE(showActive(workspace));
    workspace.setActiveSubWindow(otherSub);
    EXPECT_EQ(overview->model()->rowCount(), 0);

    // The export stores the period's totals from another session.
    {
        Session s(state);
        Table &t = opened(s, TableId::Periodos);
        // Year and number are the key for the fetch. put then writes the record back with its new
        // tax, which moves the period to the first tab.
        t.buffer().setReal("ANIO", 2009);
        t.buffer().setInteger("SEMANA", 24);
        ASSERT_TRUE(t.fetch("x_Anio_Semana").isDone());
        t.buffer().setDecimal("SELLADOS", money("2340.01"));
        ASSERT_TRUE(t.put().isDone());
    }
    // Activating the overview again is the only trigger here; the test does not call reload.
    workspace.setActiveSubWindow(overviewSub);
    QApplication::processEvents();
    EXPECT_EQ(listed(*overview), QStringList({"2009/24"}));
}

// The period form shows its whole title, and its weekday names in its own type.
TEST_F(PeriodWindows, FormShowsItsWholeTitleAndWeekdaysInItsOwnType)
{
    auto list = std::make_unique<Periodos_VerAMB>(std::make_shared<Session>(state));
    ASSERT_TRUE(list->prepare());
    ASSERT_TRUE(showActive(*list));
    // Set at the end of the handler. A failed ASSERT leaves just the handler, and the handler may
    // not run at all; in both cases this stays false and the last check fails.
    bool checked = false;
    whenModal([&](QWidget *modal) {
        auto *form = modal->findChild<Periodos_abm *>();
        ASSERT_NE(form, nullptr);
        // Sizes are measured after the window is really on screen, when its layout has been
        // applied.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(modal));
        QFont bold = modal->font();
        bold.setBold(true);
        EXPECT_EQ(modal->windowTitle(), QString::fromUtf8("Actualizando...Tabla de Períodos"));
        // Stands for the icon and the three buttons, one title bar height apiece. At a height of
        // 30 the window must be at least 4 * 30 + 24 = 144 wider than the bold title.
        const int titleBar = modal->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, modal);
        // The title in bold type beside the icon and the three buttons of a title bar, with their margins.
        EXPECT_GE(modal->width(), QFontMetrics(bold).horizontalAdvance(modal->windowTitle()) + 4 * titleBar + 24);
        // Any label of the form will do: it supplies the font that the weekday names are compared
        // with.
        auto *prompt = form->findChild<QLabel *>();
        ASSERT_NE(prompt, nullptr);
        for (int i = 1; i <= 3; ++i) {
            auto *weekday = form->findChild<QLabel *>(QStringLiteral("NOMBREDIA%1").arg(i));
            ASSERT_NE(weekday, nullptr);
            EXPECT_EQ(weekday->font(), prompt->font());
            EXPECT_GE(weekday->width(), weekday->fontMetrics().horizontalAdvance("Miercoles"));
        }
        checked = true;
        // Closes the modal window, without which list->add() below would not return.
        form->cancelButton()->click();
    });
    list->add();
    EXPECT_TRUE(checked);
}

// A period stored by another window while the overview stays in view (side
// by side, not activated) is listed within a few seconds, the highlighted
// period still highlighted.
TEST_F(PeriodWindows, PeriodAddedElsewhereIsListedWithoutComingBack)
{
    addPeriod(2009, 24, day(15, 6), day(19, 6), day(22, 6));
    addPeriod(2009, 25, day(22, 6), day(26, 6), day(29, 6));
    auto overview = openOverview();
    ASSERT_TRUE(showActive(*overview));
    overview->tabBar()->setCurrentIndex(1);
    ASSERT_EQ(listed(*overview), QStringList({"2009/25", "2009/24"}));
    // Row 1 is period 24. When number 26 arrives on top, the same period moves to row 2, and the
    // highlight has to go with it.
    overview->selectRow(1);

    addPeriod(2009, 26, day(29, 6), day(3, 7), day(6, 7));
    // Looks every 50 ms for up to 5 seconds and stops as soon as the third row is there. qWait
    // keeps the event loop running, which lets the overview refresh by itself; the test neither
    // reloads nor activates it.
    for (int waited = 0; waited < 5000 && overview->model()->rowCount() < 3; waited += 50)
        QTest::qWait(50);
    EXPECT_EQ(listed(*overview), QStringList({"2009/26", "2009/25", "2009/24"}));
    EXPECT_EQ(overview->model()->index(overview->currentRow(), 1).data().toString(), "24");
}
