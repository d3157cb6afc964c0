/*
 * Checks the CUIT directory: which numbers its form stores, how its list orders them, and what the
 * list hands back when it is opened to pick one. The chosen CUIT travels through the shared state,
 * in one slot for each of two parties, and the session's response tells whether a choice was made.
 * As the form opened by a list is modal, its handler is queued before the call or key that opens
 * it. Counts are read through a fresh session, so they tell what was stored and not what a window
 * holds.
 */
#include "ActiveWindow.h"
#include "ModalDriver.h"
#include "ScriptedMessages.h"
#include "StoreFixture.h"

#include "Cuit_ABM.h"
#include "Cuit_Ver.h"
#include "FieldEdit.h"
#include "PagedTableModel.h"

#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QtTest/QTest>

using namespace dvk;

namespace {

class CuitWindows : public StoreFixture {
protected:
    void addEntry(const QString &cuit, const QString &name)
    {
        Session s(state);
        Table &t = opened(s, TableId::BaseCuit);
        t.clearBuffer();
        t.buffer().setText("CUIT", cuit);
        t.buffer().setText("NOMBRE", name);
        ASSERT_TRUE(t.add().isDone());
    }

    std::int64_t entries()
    {
        Session s(state);
        return opened(s, TableId::BaseCuit).count();
    }

    // The party, 1 or 2, selects the slot for the chosen CUIT and is also seen in the list's
    // procedure name.
    std::unique_ptr<Cuit_Ver> openList(int party, Request request)
    {
        auto session = std::make_shared<Session>(state);
        session->setRequest(request);
        auto list = std::make_unique<Cuit_Ver>(session, party);
        EXPECT_TRUE(list->prepare());
        EXPECT_TRUE(showActive(*list));
        return list;
    }

    static QString row(const ListWindow &list, int r)
    {
        return list.model()->index(r, 0).data().toString() + " " + list.model()->index(r, 1).data().toString();
    }

    static void fillAndSave(const QString &cuit, const QString &name)
    {
        whenModal([cuit, name](QWidget *modal) {
            auto *form = modal->findChild<Cuit_ABM *>();
            ASSERT_NE(form, nullptr);
            form->field("CUIT")->setText(cuit);
            form->field("NOMBRE")->setText(name);
            form->saveButton()->click();
        });
    }
};

} // namespace

TEST_F(CuitWindows, OnlyARightCheckDigitIsStored)
{
    struct Case {
        const char *typed;
        bool stored;
    };
    // The first ten digits are weighted 5, 4, 3, 2, 7, 6, 5, 4, 3, 2 and the sum is taken modulo
    // 11. For 2012345678 the sum is 148, the remainder 5 and the digit 11 - 5 = 6. For 2000000001
    // the sum is 12 and the remainder 1, where 11 - 1 has two digits and 9 is used. An empty CUIT
    // is accepted.
    for (const Case &c : {Case{"20123456786", true}, Case{"20123456780", false},
                          Case{"20000000019", true},    // remainder 1 expects 9
                          Case{"20000000010", false}, Case{"", true}}) {
        SCOPED_TRACE(c.typed);
        // Entries of earlier passes stay in the table, so each case is measured against the count
        // just before it.
        const std::int64_t before = entries();
        auto session = std::make_shared<Session>(state);
        session->setRequest(Request::Insert);
        Cuit_ABM form(session);
        ASSERT_TRUE(form.prepare());
        ASSERT_TRUE(showActive(form));
        // The focus starts in the name, so finding it in the CUIT after a refusal shows that the
        // refusal moved it.
        form.field("NOMBRE")->setFocus();
        form.field("CUIT")->setText(c.typed);
        form.field("NOMBRE")->setText("Contribuyente");

        ScriptedMessages script;
        if (!c.stored)
            script.expect(QString::fromUtf8("Error en el Número de C.U.I.T."), 1);
        form.saveButton()->click();
        EXPECT_EQ(entries(), before + (c.stored ? 1 : 0));
        EXPECT_EQ(form.isVisible(), !c.stored);
        if (!c.stored) {
            ASSERT_EQ(script.shown().size(), 1);
            EXPECT_EQ(script.shown()[0].text, QString::fromUtf8("Por favor verifique el número de C.U.I.T. (1)"));
            EXPECT_EQ(script.shown()[0].icon, MessageIcon::Question);
            EXPECT_EQ(script.shown()[0].buttonCount(), 1);
            EXPECT_EQ(QApplication::focusWidget(), form.field("CUIT"));
            // The refused entry is still unsaved in the form, so closing it raises the question
            // about saving.
            script.expect(StdMsg::SaveChanges, MessageService::Answer::No);
            form.close();
        }
    }
}

TEST_F(CuitWindows, SameCuitTwiceIsStoredAndListedTogetherByCuit)
{
    addEntry("20222222223", "Medio");   // between the two by name, after them by CUIT
    ScriptedMessages script;
    auto list = openList(1, Request::None);
    // Zapata goes in before Acosta, against the order of the names. By name Medio stands between
    // them; by CUIT they are neighbours, with Zapata first because it was stored first.
    fillAndSave("20123456786", "Zapata");
    list->add();
    fillAndSave("20123456786", "Acosta");
    list->add();
    ASSERT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(row(*list, list->currentRow()), "20-12345678-6 Acosta");   // the entry just written

    list->tabBar()->setCurrentIndex(1);
    QStringList rows;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        rows << row(*list, r);
    EXPECT_EQ(rows, QStringList({"20-12345678-6 Zapata", "20-12345678-6 Acosta", "20-22222222-3 Medio"}));
}

TEST_F(CuitWindows, PickerHandsBackTheChosenCuitOrBlank)
{
    addEntry("20123456786", "Acosta");
    addEntry("27000000006", "Benitez");
    struct Case {
        const char *name;
        int party;
        // The way the user leaves the picker: by the button, by Enter on a row, or by closing it
        // without a choice.
        std::function<void(Cuit_Ver &)> act;
        const char *handedBack;
        Response response;
    };
    const Case cases[] = {
        {"Elegir", 1, [](Cuit_Ver &l) { l.chooseButton()->click(); }, "20123456786", Response::Completed},
        {"Enter on a row, second party", 2,
         [](Cuit_Ver &l) {
             l.selectRow(1);
             QTest::keyClick(l.view(), Qt::Key_Return);
         },
         "27000000006", Response::Completed},
        {"Cerrar", 1, [](Cuit_Ver &l) { l.closeButton()->click(); }, "", Response::Cancelled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both slots start with a leftover value. Opening the picker must empty its own slot, so
        // that closing without a choice hands back blank, and must leave the other one alone.
        state.setCuitHandBack(1, "stale");
        state.setCuitHandBack(2, "stale");
        auto list = openList(c.party, Request::Select);
        EXPECT_EQ(list->procedure(), c.party == 2 ? "Cuit_Ver2" : "Cuit_Ver");
        EXPECT_EQ(state.cuitHandBack(c.party), "");   // cleared on opening
        c.act(*list);
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(list->session().response(), c.response);
        EXPECT_EQ(state.cuitHandBack(c.party), c.handedBack);
        // 3 - party is the other party: 2 for 1, and 1 for 2.
        EXPECT_EQ(state.cuitHandBack(3 - c.party), "stale");
    }
}

TEST_F(CuitWindows, FromTheMenuThereIsNoChoosingAndEnterOpensTheEntry)
{
    addEntry("20123456786", "Acosta");
    auto list = openList(1, Request::None);
    EXPECT_FALSE(list->chooseButton()->isVisible());

    QString shown;
    // Without a request to select, Enter on a row opens the entry's form. The handler notes the
    // name and cancels, after which the key press returns and the list is still open.
    whenModal([&shown](QWidget *modal) {
        auto *form = modal->findChild<Cuit_ABM *>();
        ASSERT_NE(form, nullptr);
        shown = form->field("NOMBRE")->text();
        form->cancelButton()->click();
    });
    QTest::keyClick(list->view(), Qt::Key_Return);
    EXPECT_EQ(shown, "Acosta");
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(state.cuitHandBack(1), "");
}
