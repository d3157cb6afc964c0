#include "ActiveWindow.h"
#include "ModalDriver.h"
#include "ReceiptFixture.h"
#include "ScriptedMessages.h"

#include "HeldRows.h"
#include "Historial_Ver.h"
#include "JournalHistory.h"
#include "JournalText.h"
#include "LiquidationPass.h"
#include "ListView.h"
#include "PagedTableModel.h"
#include "Periodos_VEr.h"
#include "Sellados_Ver.h"
#include "WindowBehaviour.h"

#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QThread>
#include <QtTest/QTest>
#include <sqlite3.h>

using namespace dvk;

namespace {

enum Column { When, Station, User, Procedure, Action, Period, Change };

class HistoryScreens : public ReceiptFixture {
protected:
    void SetUp() override
    {
        ReceiptFixture::SetUp();
        installWindowBehaviour(*qApp);
        state.setWorkingFolder(dir.path());
        state.setCodReg(1234);
    }

    std::unique_ptr<Sellados_Ver> openList(Competence c)
    {
        auto list = std::make_unique<Sellados_Ver>(std::make_shared<Session>(state), c);
        EXPECT_TRUE(list->prepare());
        EXPECT_TRUE(showActive(*list));
        return list;
    }

    // Changes a stored receipt as a window named `procedure` would.
    void change(Competence c, std::int64_t number, const std::function<void(Record &)> &edit,
                const QString &procedure = QStringLiteral("Actualizando...Sellados"))
    {
        const JournalScope as(procedure);
        Session s(state);
        Table &t = opened(s, receiptsOf(c));
        t.clearBuffer();
        t.buffer().setInteger("NRORECIBO", number);
        ASSERT_TRUE(t.fetch("x_Recibo").isDone());
        edit(t.buffer());
        ASSERT_TRUE(t.put().isDone());
    }

    // Both passes over 09/03/2026 to 13/03/2026, period 11, as the export runs them.
    void liquidate()
    {
        Session s(state);
        const LiquidationInput input{2026, 11, Date::fromYmd(2026, 3, 9), Date::fromYmd(2026, 3, 13),
                                     Date::fromYmd(2026, 3, 16)};
        for (const LiquidationPass &pass : {LiquidationPass::exportar_cabecera(), LiquidationPass::exportar_cabeceram()})
            ASSERT_EQ(pass.run(s, input).kind, PassOutcome::Kind::Completed);
    }

    // The history rows of a receipt as the window opened on it shows them.
    std::vector<QStringList> historyOf(Competence c, std::int64_t number)
    {
        const std::optional<Record> r = stored(c, number);
        EXPECT_TRUE(r.has_value());
        Historial_Ver window(std::make_shared<Session>(state), c, *r);
        EXPECT_TRUE(window.prepare());
        std::vector<QStringList> rows;
        for (int i = 0; i < window.model()->rowCount(); ++i)
            rows.push_back(window.model()->row(i));
        return rows;
    }

    // The rows that start an entry: its action, with its first line.
    static QStringList actions(const std::vector<QStringList> &rows)
    {
        QStringList a;
        for (const QStringList &r : rows)
            if (!r[Action].isEmpty())
                a << r[Action];
        return a;
    }

    static bool anyLine(const std::vector<QStringList> &rows, const QString &line)
    {
        return std::any_of(rows.begin(), rows.end(), [&](const QStringList &r) { return r[Change] == line; });
    }
};

} // namespace

// From the list, Alt+H opens the highlighted receipt's history: its own
// entries only, newest first, each changed field in the form's words and the
// list's amounts, with time, station, user and procedure on the entry's first
// row; Esc closes it and the list has the focus again. Both competences.
TEST_F(HistoryScreens, AltHShowsTheHighlightedReceiptsChangesNewestFirstAndEscGoesBackToTheList)
{
    ScriptedMessages script;
    struct Case {
        Competence competence;
        const char *plate, *newPlate, *plateLine;
    };
    const Case cases[] = {
        {Competence::Cars, "AB123CD", "AC456DE", "Dominio: AB123CD → AC456DE"},
        {Competence::Motorcycles, "123ABC", "456DEF", "Dominio MOTO: 123ABC → 456DEF"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.competence == Competence::Cars ? "cars" : "motorcycles");
        ASSERT_EQ(storeValid(c.competence), 1);
        ASSERT_EQ(storeValid(c.competence), 2);
        change(c.competence, 1, [&](Record &r) {
            r.setDecimal("BASEIMPONIBLE", pesos(200000));
            r.setText("DOMINIO", c.newPlate);
        });
        change(c.competence, 2, [](Record &r) { r.setDecimal("MULTA", pesos(77)); });

        auto list = openList(c.competence);
        QPushButton *history = list->button(QStringLiteral("&Historial"));
        ASSERT_NE(history, nullptr);
        // Its access letter is no other button's of the list.
        QStringList texts;
        for (QPushButton *b : list->findChildren<QPushButton *>())
            texts << b->text();
        for (int i = 0; i < list->tabBar()->count(); ++i)
            texts << list->tabBar()->tabText(i);
        QStringList sameLetter;
        for (const QString &t : texts)
            if (t.contains(QStringLiteral("&H"), Qt::CaseInsensitive))
                sameLetter << t;
        EXPECT_EQ(sameLetter, QStringList{"&Historial"});
        list->selectRow(list->model()->rowOf(*stored(c.competence, 1)));
        list->view()->setFocus();

        std::vector<QStringList> rows;
        QString title;
        bool escaped = false;
        whenModal([&](QWidget *modal) {
            auto *window = modal->findChild<Historial_Ver *>();
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(modal));
            title = window->windowTitle();
            for (int i = 0; i < window->model()->rowCount(); ++i)
                rows.push_back(window->model()->row(i));
            for (int i = 0; i < 50 && QApplication::focusWidget() != window->listView()->table(); ++i)
                QTest::qWait(10);
            ASSERT_EQ(QApplication::focusWidget(), window->listView()->table());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            escaped = !modal->isVisible();
        });
                // The access key presses the button as a click would, a moment later.
        QTest::keyClick(list->view(), 'h', Qt::AltModifier);
        for (int i = 0; i < 250 && !escaped; ++i)
            QTest::qWait(20);
        ASSERT_TRUE(escaped);
        EXPECT_EQ(title, "Historial del recibo 1");
        // The list's own focus, which it has again when active.
        EXPECT_EQ(list->focusWidget(), list->view());

        ASSERT_GE(rows.size(), 3u);
        EXPECT_EQ(Historial_Ver::headers()[Change], "Cambio");
        EXPECT_EQ(Historial_Ver::headers()[Period], QString::fromUtf8("Período"));
        const QStringList &newest = rows[0];
        EXPECT_EQ(newest[Action], QString::fromUtf8("Modificación"));
        EXPECT_EQ(newest[Procedure], "Actualizando...Sellados");
        EXPECT_EQ(newest[Station], journal::station());
        EXPECT_EQ(newest[User], journal::systemUser());
        EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/20\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(newest[When]).hasMatch())
            << newest[When].toStdString();
        // The entry's fields on the rows under its first, which leave the rest blank.
        EXPECT_EQ(newest[Change], QString::fromUtf8(c.plateLine));
        EXPECT_EQ(rows[1][Change], "Base Imponible: 100,000.00 → 200,000.00");
        EXPECT_EQ(rows[1][Action], "");
        EXPECT_EQ(rows[1][When], "");
        // Back to the number's reservation; nothing of receipt 2.
        EXPECT_EQ(actions(rows).back(), "Alta");
        EXPECT_FALSE(anyLine(rows, "Multa: 0.00 → 77.00"));
        for (const QStringList &r : rows)
            EXPECT_EQ(r[Period], "");
    }
}

// The history goes back across a change of the order number, and stops at
// the receipt's own add: a receipt that held the number before and was
// deleted is not this one's.
TEST_F(HistoryScreens, HistoryFollowsARenumberAndLeavesOutTheNumbersFormerHolder)
{
    ASSERT_EQ(storeValid(), 1);
    {
        const JournalScope as(QStringLiteral("Actualizando...Sellados"));
        Session s(state);
        Table &t = opened(s, TableId::Recibos);
        t.buffer().setInteger("NRORECIBO", 1);
        ASSERT_TRUE(t.fetch("x_Recibo").isDone());
        ASSERT_TRUE(t.remove().isDone());
    }
    ASSERT_EQ(storeValid(), 1);   // the number again, another receipt
    change(Competence::Cars, 1, [](Record &r) { r.setDecimal("MULTA", pesos(77)); });
    change(Competence::Cars, 1, [](Record &r) { r.setInteger("NRORECIBO", 7); });
    const std::vector<QStringList> rows = historyOf(Competence::Cars, 7);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0][Change], "Nro. Orden: 1 → 7");
    EXPECT_TRUE(anyLine(rows, "Multa: 0.00 → 77.00"));
    const QStringList a = actions(rows);
    EXPECT_EQ(a.back(), "Alta");
    EXPECT_EQ(a.count("Alta"), 1);
    EXPECT_FALSE(a.contains("Baja"));
}

// A receipt of a liquidated period: the question before its change or
// delete is journaled with the answer; its entries after the liquidation are
// marked in its history, those before are not; the period list marks the
// period until it is liquidated again.
TEST_F(HistoryScreens, ChangesAfterALiquidationAreMarkedUntilTheNextOneAndTheQuestionIsJournaled)
{
    ASSERT_EQ(storeValid(), 1);
    ASSERT_EQ(storeValid(Competence::Motorcycles), 1);
    // Entries a second older than the liquidation are before it.
    QThread::msleep(1100);
    liquidate();

    QPrinter printer;
    const auto periodState = [&] {
        Periodos_VEr periods(std::make_shared<Session>(state), printer);
        EXPECT_TRUE(periods.prepare());
        EXPECT_EQ(periods.model()->rowCount(), 1);
        const int column = periods.model()->columnCount() - 1;
        EXPECT_EQ(periods.model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), "Estado");
        return periods.model()->index(0, column).data().toString();
    };
    EXPECT_EQ(periodState(), "");

    auto list = openList(Competence::Cars);
    list->selectRow(0);
    {
        ScriptedMessages script;
        script.expect("Período liquidado", 2);   // No
        list->remove();
    }
    {
        ScriptedMessages script;
        script.expect("Período liquidado", 1);   // Si: the form opens
        whenModal([](QWidget *modal) { modal->close(); });
        list->change();
    }
    list.reset();
    {
        Session s(state);
        Table &t = opened(s, TableId::Recibos);
        std::vector<JournalEntry> asked;
        ASSERT_TRUE(t.readJournal({}, [&asked](const JournalEntry &e) {
            if (e.action == journal::asked)
                asked.push_back(e);
            return true;
        }).isDone());
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0].procedure, "Tabla de SELLADOS");
        EXPECT_EQ(asked[0].recordKey, "NRORECIBO=1");
        EXPECT_EQ(journal::changeLines(asked[0]),
                  QStringList({QString::fromUtf8("Pregunta: Este recibo pertenece al período 11, liquidado. ¿Lo modifica igual?"),
                               "Respuesta: Si"}));
        EXPECT_EQ(journal::changeLines(asked[1]).value(1), "Respuesta: No");
        EXPECT_TRUE(journal::changeLines(asked[1]).value(0).endsWith(QString::fromUtf8("¿Lo elimina igual?")));
    }
    // Nothing changed yet: asking is no change.
    EXPECT_EQ(periodState(), "");

    change(Competence::Motorcycles, 1, [](Record &r) { r.setText("DOMINIO", "456DEF"); });
    EXPECT_EQ(periodState(), Periodos_VEr::modifiedText);
    const std::vector<QStringList> rows = historyOf(Competence::Motorcycles, 1);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0][Change], "Dominio MOTO: 123ABC → 456DEF");
    EXPECT_EQ(rows[0][Period], QString::fromUtf8("Período 11 liquidado"));
    for (size_t i = 1; i < rows.size(); ++i) {
        if (!rows[i][Action].isEmpty()) {
            EXPECT_EQ(rows[i][Period], "") << rows[i][Action].toStdString();
        }
    }

    // Liquidated again: the plate changed no total, the liquidation is
    // journaled all the same and the mark goes.
    QThread::msleep(1100);
    liquidate();
    EXPECT_EQ(periodState(), "");
    // A receipt moved out of the period changed it as well.
    change(Competence::Cars, 1, [](Record &r) { r.setDate("FECHACOBRO", Date::fromYmd(2026, 3, 20)); });
    EXPECT_EQ(periodState(), Periodos_VEr::modifiedText);
    QThread::msleep(1100);
    liquidate();
    EXPECT_EQ(periodState(), "");
}

// A receipt stored before the journal was kept has no entries: the window
// says so rather than showing an empty list.
TEST_F(HistoryScreens, AReceiptWithoutEntriesIsToldSo)
{
    ASSERT_EQ(storeValid(), 1);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(state.fileName(TableId::Recibos).toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM dvk_diario", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const std::optional<Record> r = stored(Competence::Cars, 1);
    ASSERT_TRUE(r);
    Historial_Ver window(std::make_shared<Session>(state), Competence::Cars, *r);
    ASSERT_TRUE(window.prepare());
    EXPECT_EQ(window.model()->rowCount(), 0);
    EXPECT_FALSE(window.note()->isHidden());
    EXPECT_TRUE(window.note()->text().startsWith("El recibo no tiene cambios en el historial")) << window.note()->text().toStdString();
}
