/*
 * Drives the category list and its form by keys and clicks, then checks both what the windows show
 * and what the table holds. Test records are written through a short-lived session, and the list
 * is opened on another session over the same state, so what it shows has come by way of the table.
 * A form opened by the list is modal and holds up the call that opened it, so the code that works
 * the form is queued with whenModal before add() or the Enter key. Answers to message boxes are
 * likewise handed to a ScriptedMessages before the action that raises the box.
 */
#include "ActiveWindow.h"
#include "ModalDriver.h"
#include "ScriptedMessages.h"
#include "StoreFixture.h"

#include "FieldEdit.h"
#include "HelpViewer.h"
#include "KeyboardNavigation.h"
#include "PagedTableModel.h"
#include "Rubros_Ver.h"
#include "Rubros_abm.h"

#include <QApplication>
#include <QPushButton>
#include <QTextBrowser>
#include <QTabBar>
#include <QTableView>
#include <QtTest/QTest>

using namespace dvk;

namespace {

class Categories : public StoreFixture {
protected:
    // With the defaults, rate and minimum stay zero, which the list shows as blank cells. A
    // failing ASSERT returns from this helper alone: the test is marked as failed but its caller
    // runs on, so a wrong row count further down may be just the echo of a failed add.
    void addCategory(TableId table, int id, const QString &name, double rate = 0, Decimal minimum = {})
    {
        Session s(state);
        Table &t = opened(s, table);
        t.clearBuffer();
        t.buffer().setInteger("ID", id);
        t.buffer().setText("TRAMITE", name);
        t.buffer().setReal("ALICUOTA", rate);
        t.buffer().setDecimal("MINIMO", minimum);
        ASSERT_TRUE(t.add().isDone());
    }

    // Each call makes a session of its own, shared with the list it returns, so two lists in one
    // test have separate buffers over one store. The checks are EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    std::unique_ptr<Rubros_Ver> openList(Competence c, Request request = Request::None)
    {
        auto session = std::make_shared<Session>(state);
        // The request decides between maintaining and picking, so it is in the session before the
        // list is built and prepared.
        session->setRequest(request);
        auto list = std::make_unique<Rubros_Ver>(session, c);
        EXPECT_TRUE(list->prepare());
        EXPECT_TRUE(showActive(*list));
        return list;
    }

    // Reads the display text, so numbers come formatted. Column 0 is the code, 1 the name, 2 the
    // rate and 3 the minimum.
    static QString cell(const ListWindow &list, int row, int column)
    {
        return list.model()->index(row, column).data().toString();
    }

    // Fills the form that the list opens and saves it.
    static void fillAndSave(const std::vector<std::pair<QString, QString>> &values)
    {
        // The values are captured by copy: the handler runs when the form comes up, after this
        // function has returned and its argument is gone.
        whenModal([values](QWidget *modal) {
            auto *form = modal->findChild<FormWindow *>();
            ASSERT_NE(form, nullptr);
            for (const auto &[field, text] : values) {
                FieldEdit *edit = form->field(field);
                ASSERT_NE(edit, nullptr) << field.toStdString();
                edit->setText(text);
                // The text is put in by code and not by key events, so the mark of an edited field
                // is set along with it.
                edit->setChanged(true);
            }
            form->saveButton()->click();
        });
    }
};

} // namespace

TEST_F(Categories, EqualNumbersAreBothListedAndTextLocatesWithoutCase)
{
    // Transferencia is stored before the other 7, although it comes after it by name. The order of
    // the two in the list by code can then come from the order of storing and not from the name.
    addCategory(TableId::Rubros, 7, "Transferencia");
    addCategory(TableId::Rubros, 3, "Alta");
    addCategory(TableId::Rubros, 7, "Denuncia de venta");
    addCategory(TableId::Rubros, 5, "TRAMITE ESPECIAL");
    auto list = openList(Competence::Cars);

    // "Descripción" first: by name; "tra" goes to the first name at or after TRA.
    FieldEdit *locator = list->locator();
    QTest::keyClicks(locator, "tra");
    list->locate();
    // Without case the names run Alta, Denuncia de venta, TRAMITE ESPECIAL, Transferencia, because
    // M comes before N in the fourth letter.
    EXPECT_EQ(cell(*list, list->currentRow(), 1), "TRAMITE ESPECIAL");

    // "Código": both 7s, next to each other, in the order they were stored.
    list->tabBar()->setCurrentIndex(1);
    QStringList rows;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        rows << cell(*list, r, 0) + " " + cell(*list, r, 1);
    EXPECT_EQ(rows, QStringList({"3 Alta", "5 TRAMITE ESPECIAL", "7 Transferencia", "7 Denuncia de venta"}));
    EXPECT_EQ(cell(*list, list->currentRow(), 1), "TRAMITE ESPECIAL");   // the highlight follows the record
}

TEST_F(Categories, ColumnsShowTheirFormatsAndZeroAsBlank)
{
    addCategory(TableId::Rubros, 1234, "Con importes", 1.5, Decimal::fromCents(123456));
    addCategory(TableId::Rubros, 2, "Sin importes");
    auto list = openList(Competence::Cars);
    // The list opens on the tab by name, so row 0 is "Con importes" although its code, 1234, is
    // the larger one. The 123456 cents of its minimum appear as 1,234.56.
    EXPECT_EQ(cell(*list, 0, 0), "1,234");
    EXPECT_EQ(cell(*list, 0, 2), "1.50");
    EXPECT_EQ(cell(*list, 0, 3), "1,234.56");
    EXPECT_EQ(cell(*list, 1, 2), "");
    EXPECT_EQ(cell(*list, 1, 3), "");
    EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
}

TEST_F(Categories, AddedThroughTheMotorcycleListIsSeenByTheCarList)
{
    ScriptedMessages script;
    auto motos = openList(Competence::Motorcycles);
    // The minimum is typed with its thousands separator, so the check on the car list covers
    // reading that form of number as well as showing it.
    fillAndSave({{"ID", "40"}, {"TRAMITE", "Alta moto"}, {"ALICUOTA", "2.5"}, {"MINIMO", "1,500.50"}});
    motos->add();
    ASSERT_EQ(motos->model()->rowCount(), 1);
    EXPECT_EQ(cell(*motos, motos->currentRow(), 1), "Alta moto");   // the record just written is highlighted

    // The motorcycle list is still open here. The car list has a session of its own, so it can
    // show the new category only if the record reached a table that both competences read.
    auto cars = openList(Competence::Cars);
    ASSERT_EQ(cars->model()->rowCount(), 1);
    EXPECT_EQ(cell(*cars, 0, 1), "Alta moto");
    EXPECT_EQ(cell(*cars, 0, 3), "1,500.50");
}

TEST_F(Categories, ChooseButtonFollowsModeAndContents)
{
    ScriptedMessages script;
    auto maintenance = openList(Competence::Cars);
    EXPECT_FALSE(maintenance->chooseButton()->isVisible());
    // The table is empty: there is no record to change or delete, and adding is all that is left.
    EXPECT_FALSE(maintenance->changeButton()->isEnabled());
    EXPECT_FALSE(maintenance->deleteButton()->isEnabled());
    EXPECT_TRUE(maintenance->addButton()->isEnabled());

    auto picker = openList(Competence::Cars, Request::Select);
    EXPECT_TRUE(picker->chooseButton()->isVisible());
    // When picking, the button is there from the start but stays disabled until there is a row to
    // choose, which the add below brings.
    EXPECT_FALSE(picker->chooseButton()->isEnabled());
    fillAndSave({{"ID", "9"}, {"TRAMITE", "Nuevo"}});
    picker->add();
    EXPECT_TRUE(picker->chooseButton()->isEnabled());
    EXPECT_EQ(cell(*picker, picker->currentRow(), 1), "Nuevo");

    // Choosing leaves the category in the session's buffer and answers completed.
    picker->choose();
    EXPECT_EQ(picker->session().response(), Response::Completed);
    EXPECT_EQ(picker->session().table(TableId::Rubros).buffer().text("TRAMITE"), "Nuevo");
}

TEST_F(Categories, DeletingAsksWithoutShowingTheForm)
{
    addCategory(TableId::Rubros, 1, "Primero");
    addCategory(TableId::Rubros, 2, "Segundo");
    auto list = openList(Competence::Cars);
    {
        ScriptedMessages script;
        script.expect(StdMsg::ConfirmDelete, MessageService::Answer::No);
        // The highlight is still on the first row, Primero. Answering No must leave both records,
        // and the second block then deletes that same row.
        list->remove();
        EXPECT_EQ(list->model()->rowCount(), 2);
    }
    {
        ScriptedMessages script;
        script.expect(StdMsg::ConfirmDelete, MessageService::Answer::Yes);
        list->remove();
        // No handler was queued for a modal window, so a form opened by remove() would have nobody
        // to close it.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(cell(*list, 0, 1), "Segundo");
}

TEST_F(Categories, CancellingAChangedFormAsksToSave)
{
    addCategory(TableId::Rubros, 1, "Original");
    struct Case {
        const char *name;
        MessageService::Answer answer;
        const char *stored;
        bool formStaysOpen;
    };
    for (const Case &c : {Case{"yes saves", MessageService::Answer::Yes, "Cambiado", false},
                          Case{"no discards", MessageService::Answer::No, "Original", false},
                          Case{"cancel returns", MessageService::Answer::Cancel, "Original", true}}) {
        SCOPED_TRACE(c.name);
        auto session = std::make_shared<Session>(state);
        ASSERT_TRUE(session->open(TableId::Rubros).opened());
        Table &t = session->table(TableId::Rubros);
        t.buffer().setInteger("ID", 1);
        ASSERT_TRUE(t.fetch("x_id").isDone());
        // All passes use the same record, and the first one stores "Cambiado". Putting "Original"
        // back makes the expected text of the other two independent of the order of the cases.
        t.buffer().setText("TRAMITE", "Original");
        if (t.put().isFailed())
            FAIL();
        // The form is given no code, just the session, so the record to change has to be fetched
        // into the session's buffer before the form is prepared.
        session->setRequest(Request::Change);
        Rubros_abm form(session, Competence::Cars);
        ASSERT_TRUE(form.prepare());
        ASSERT_TRUE(showActive(form));
        form.field("TRAMITE")->setText("Cambiado");
        form.field("TRAMITE")->setChanged(true);

        ScriptedMessages script;
        script.expect(StdMsg::SaveChanges, c.answer);
        form.cancelButton()->click();
        EXPECT_EQ(form.isVisible(), c.formStaysOpen);

        // A second session reads the record back from the table; the form's own buffer could hold
        // the new text without its having been saved.
        Session check(state);
        Table &ct = opened(check, TableId::Rubros);
        ct.buffer().setInteger("ID", 1);
        ASSERT_TRUE(ct.fetch("x_id").isDone());
        EXPECT_EQ(ct.buffer().text("TRAMITE"), c.stored);
        if (c.formStaysOpen) {
            // After Cancel the form is still open with its change unsaved, so closing it asks
            // again and needs a second answer.
            script.expect(StdMsg::SaveChanges, MessageService::Answer::No);
            form.close();
        }
    }
}

TEST_F(Categories, CtrlHPutsBackWhatTheLastSaveHeld)
{
    ScriptedMessages script;
    auto list = openList(Competence::Cars);
    fillAndSave({{"ID", "77"}, {"TRAMITE", "Recordado"}});
    list->add();

    // The second form starts as a new entry. Ctrl+H works field by field: the name comes back from
    // the first save, while the rate, left out of that save, comes back empty.
    whenModal([](QWidget *modal) {
        auto *form = modal->findChild<FormWindow *>();
        ASSERT_NE(form, nullptr);
        FieldEdit *name = form->field("TRAMITE");
        name->setFocus();
        QTest::keyClick(name, Qt::Key_H, Qt::ControlModifier);
        EXPECT_EQ(name->text(), "Recordado");
        FieldEdit *rate = form->field("ALICUOTA");
        QTest::keyClick(rate, Qt::Key_H, Qt::ControlModifier);
        EXPECT_EQ(rate->text(), "");   // the last save held no rate
        form->saveButton()->click();
    });
    list->add();
    // Two rows show that the recalled name was stored as a second record and did not overwrite the
    // first.
    EXPECT_EQ(list->model()->rowCount(), 2);
}

TEST_F(Categories, TypedCharacterInTheListStartsTheLocator)
{
    addCategory(TableId::Rubros, 1, "Alta");
    addCategory(TableId::Rubros, 2, "Baja");
    auto list = openList(Competence::Cars);
    list->view()->setFocus();
    // The key is sent to the list, not the locator. The focus has to move and the character has to
    // go with it; moving the focus alone would lose the "b".
    QTest::keyClick(list->view(), Qt::Key_B);
    EXPECT_EQ(QApplication::focusWidget(), list->locator());
    EXPECT_EQ(list->locator()->text(), "b");
    QTest::keyClick(list->locator(), Qt::Key_Return);   // accepting the locator moves the highlight
    EXPECT_EQ(cell(*list, list->currentRow(), 1), "Baja");
}

// On every tab, Enter in the locator highlights the record and leaves the
// focus on the list: Up and Down move the highlight, Enter opens the record.
TEST_F(Categories, LocatingOnAnyTabLeavesTheKeysToTheList)
{
    KeyboardNavigation navigation;
    addCategory(TableId::Rubros, 10, "Alta");
    addCategory(TableId::Rubros, 20, "Baja");
    addCategory(TableId::Rubros, 30, "Cambio");
    auto list = openList(Competence::Cars);
    // Tab 0 is ordered by name and tab 1 by code. The records run 10, 20, 30 in both orders, so
    // the same steps fit each tab: locate 20, Down to 30, Up to 20.
    for (const auto &[tab, typed] : {std::pair{0, "baja"}, std::pair{1, "20"}}) {
        SCOPED_TRACE(tab);
        ASSERT_TRUE(showActive(*list));   // back from the form of the tab before
        list->tabBar()->setCurrentIndex(tab);
        // The pass before left the highlight on 20. Starting from the first row makes sure that
        // the locator is what moves it there.
        list->selectRow(0);
        FieldEdit *locator = list->locator();
        ASSERT_NE(locator, nullptr);
        locator->setFocus();
        QApplication::processEvents();
        QTest::keyClicks(locator, typed);
        QTest::keyClick(locator, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), list->view());
        EXPECT_EQ(cell(*list, list->currentRow(), 0), "20");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(cell(*list, list->currentRow(), 0), "30");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        EXPECT_EQ(cell(*list, list->currentRow(), 0), "20");
        QString opened;
        // Capturing by reference works because the Enter key below does not return until the
        // handler has cancelled the form. The string hides the fixture's opened() inside this
        // loop.
        whenModal([&](QWidget *modal) {
            auto *form = modal->findChild<Rubros_abm *>();
            ASSERT_NE(form, nullptr);
            opened = form->field("ID")->text();
            form->cancelButton()->click();
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(opened, "20");
    }
}

// The clerk in a category form, opened modally by its list, presses F1: the
// guide opens on top of the form at the categories, and the form is back
// when it closes.
TEST_F(Categories, F1InTheFormOpensTheGuideOnCategoriesOverIt)
{
    // The help is installed on the application, which outlives the test; the static flag keeps a
    // repeated run in the same process from installing it twice.
    static bool helpInstalled = false;
    if (!helpInstalled)
        HelpViewer::install(*qApp);
    helpInstalled = true;
    ScriptedMessages script;
    auto list = openList(Competence::Cars);
    QString shown;
    bool onTop = false;
    bool formBack = false;
    whenModal([&](QWidget *modal) {
        auto *form = modal->findChild<FormWindow *>();
        ASSERT_NE(form, nullptr);
        FieldEdit *name = form->field("TRAMITE");
        name->setFocus();
        QTest::keyClick(name, Qt::Key_F1);
        // If no guide came up, the text stays empty and both flags false, so the checks at the end
        // fail. The form is cancelled either way, as add() would otherwise not return.
        if (HelpViewer *viewer = HelpViewer::current()) {
            shown = viewer->browser()->source().fileName() + '#' + viewer->browser()->source().fragment();
            onTop = QApplication::activeModalWidget() == viewer;
            viewer->close();
            // Read after the guide is closed, whereas onTop is read while it is open: the two
            // flags cover the modal window going to the guide and coming back.
            formBack = QApplication::activeModalWidget() == modal;
        }
        form->cancelButton()->click();
    });
    list->add();
    EXPECT_EQ(shown, "inicio.html#rubros");
    EXPECT_TRUE(onTop);
    EXPECT_TRUE(formBack);
}
