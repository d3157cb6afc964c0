/*
 * Tests the form for the registry's settings, which has one record for cars and one for
 * motorcycles, and the effects of a change on the rest of the program. SetUp stores both records
 * and then runs control, which reads them and sets the working year and the names of the yearly
 * files; closing the form makes control run again. A warning comes up from the event loop when the
 * year field is entered, so tests that depend on it use YearWarnings to dismiss it and
 * eventually() to wait for it.
 */
#include "ActiveWindow.h"
#include "ScriptedMessages.h"
#include "StoreFixture.h"

#include "Cambio_anio.h"
#include "Dorvika_Ver.h"
#include "FieldEdit.h"
#include "FrameBackground.h"
#include "AppContext.h"
#include "Main.h"
#include "PlacementStore.h"
#include "ProcedureRegistry.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

// Resources of a static library are brought in by hand, from the global namespace.
static void initResources() { Q_INIT_RESOURCE(app); }

using namespace dvk;

namespace {

// Waits, within a bound, for what the event loop has still to do.
template <class Condition> bool eventually(Condition condition)
{
    // The bound is 500 waits of 10 ms, about five seconds. A condition that already holds costs no
    // wait, but it is evaluated again for the result, so it must not change anything.
    for (int i = 0; i < 500 && !condition(); ++i)
        QTest::qWait(10);
    return condition();
}

// Dismisses every year warning that comes up, and counts them.
class YearWarnings {
public:
    YearWarnings()
    {
        m_poll.setInterval(5);
        // The warning is modal and runs an event loop of its own, in which this timer goes on
        // firing; that is how it gets clicked while the test's own code is held up.
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (auto *warning = modal->findChild<Cambio_anio *>()) {
                // Counted before the click, so code that goes on once the warning has closed
                // already sees the new number. Other modal windows are left alone.
                ++shown;
                warning->continueButton()->click();
            }
        });
        m_poll.start();
    }
    int shown = 0;

private:
    QTimer m_poll;
};

class RegistrySettings : public StoreFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the folder and the state used below are its work.
        StoreFixture::SetUp();
        // control names the files under the folder the program runs in.
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // The settings file has to be named before the records are stored, and both records have
        // to be there before control reads them.
        state.setFileName(TableId::Dorvika, fileNames::settings());
        storeSettings("*", 1234, 2026, "Registro Autos");
        storeSettings("&", 32001, 2026, "Registro Motos");
        ASSERT_TRUE(control(state).opened());
    }
    void TearDown() override { QDir::setCurrent(previous); }

    // The mark is the key of the record: "*" for cars and "&" for motorcycles.
    void storeSettings(const QString &mark, double code, double year, const QString &name)
    {
        Session s(state);
        Table &t = opened(s, TableId::Dorvika);
        t.clearBuffer();
        t.buffer().setText("DORVIKA", mark);
        t.buffer().setReal("CODIGO", code);
        t.buffer().setReal("ANO", year);
        t.buffer().setText("REGISTRO", name);
        ASSERT_TRUE(t.add().isDone());
    }

    // Reads through a new session, so the result is the year in the table even while a form is
    // open with another one typed in.
    double storedYear(const QString &mark)
    {
        Session s(state);
        Table &t = opened(s, TableId::Dorvika);
        t.buffer().setText("DORVIKA", mark);
        EXPECT_TRUE(t.fetch("x_Id").isDone());
        return t.buffer().real("ANO");
    }

    std::unique_ptr<Dorvika_Ver> openForm(Competence competence)
    {
        auto form = std::make_unique<Dorvika_Ver>(std::make_shared<Session>(state), competence);
        EXPECT_TRUE(form->prepare());
        EXPECT_TRUE(showActive(*form));
        return form;
    }

    // Text set by code brings no key events, so the field is marked as changed here; the forms ask
    // about saving on the strength of such changes.
    static void type(FieldEdit *edit, const QString &text)
    {
        edit->setText(text);
        edit->setChanged(true);
    }

    QString previous;
};

} // namespace

TEST_F(RegistrySettings, YearBelow2000IsRefusedAndTheYearTakesTheFocus)
{
    auto form = openForm(Competence::Cars);
    ScriptedMessages script;
    script.expect("Posible ERROR", "&Corregir");
    YearWarnings warnings;
    // The name is changed together with the year, so that the Ctrl+H further down has a text to
    // replace.
    type(form->field("REGISTRO"), "Registro Cambiado");
    type(form->yearField(), "1999");
    form->saveButton()->click();

    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].text, QString::fromUtf8("El AÑO ingresado no puede ser menor de 2000"));
    EXPECT_EQ(script.shown()[0].icon, MessageIcon::Information);
    EXPECT_EQ(script.shown()[0].buttons, QStringList({"&Corregir"}));
    EXPECT_TRUE(form->isVisible());
    // The refusal stops the whole save, and the record keeps its old year.
    EXPECT_EQ(storedYear("*"), 2026);
    // The focus is put into the year: an entry like any other, so the warning shows.
    EXPECT_TRUE(eventually([&] { return warnings.shown == 1; }));
    EXPECT_EQ(form->focusWidget(), form->yearField());

    // The refused year came before the history was taken: Ctrl+H empties the name.
    FieldEdit *name = form->field("REGISTRO");
    QTest::keyClick(name, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(name->text(), "");

    // 2000 is the lowest year accepted: 1999 was refused above, and this save goes through and
    // closes the form.
    type(form->yearField(), "2000");
    form->saveButton()->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(storedYear("*"), 2000);
    EXPECT_EQ(state.workingYear(), 2026);   // the motorcycle record, read last, still says 2026
}

// The registry's CUIT heads every agency file: a wrong check digit is refused
// as in the CUIT directory and the receipt form.
TEST_F(RegistrySettings, OnlyACuitWithItsRightCheckDigitIsStored)
{
    struct Case {
        const char *typed;
        bool stored;
    };
    // For 3071234567 the weighted sum is 142 and the remainder 10, so the digit would be 1 and not
    // 0. The order of the cases matters, because all passes work on the car record: the refused
    // numbers come while its CUIT is still empty, then one is stored, and the last case empties it
    // again.
    for (const Case &c : {Case{"30712345670", false}, Case{"20123456780", false}, Case{"20123456786", true},
                          Case{"", true}}) {
        SCOPED_TRACE(c.typed);
        auto form = openForm(Competence::Cars);
        ScriptedMessages script;
        if (!c.stored)
            script.expect(QString::fromUtf8("Error en el Número de C.U.I.T."), 1);
        type(form->field("CUIT"), c.typed);
        form->saveButton()->click();
        Session s(state);
        Table &t = opened(s, TableId::Dorvika);
        t.buffer().setText("DORVIKA", "*");
        ASSERT_TRUE(t.fetch("x_Id").isDone());
        // After a refusal the field is still empty, as no number has been stored before the third
        // case.
        EXPECT_EQ(t.buffer().text("CUIT"), c.stored ? QString::fromUtf8(c.typed) : QString());
        EXPECT_EQ(form->isVisible(), !c.stored);
        if (c.stored)
            continue;
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_EQ(script.shown()[0].text, QString::fromUtf8("Por favor verifique el número de C.U.I.T. (1)"));
        EXPECT_EQ(script.shown()[0].icon, MessageIcon::Question);
        EXPECT_EQ(form->focusWidget(), form->field("CUIT"));
        // The wrong number is still in the form as an unsaved change, so closing asks.
        script.expect(StdMsg::SaveChanges, MessageService::Answer::No);
        form->close();
    }
}

TEST_F(RegistrySettings, EveryEntryIntoTheYearWarnsButItsFocusComingBackDoesNot)
{
    auto form = openForm(Competence::Cars);
    YearWarnings warnings;
    FieldEdit *category = form->field("ID_RUBRO_COPIAS");
    FieldEdit *year = form->yearField();
    category->setFocus();

    // Tab moves from the category into the year, which counts as an entry. The warning follows
    // later from the event loop, hence the wait.
    QTest::keyClick(category, Qt::Key_Tab);
    ASSERT_TRUE(eventually([&] { return warnings.shown == 1; }));
    EXPECT_EQ(form->focusWidget(), year);

    // The form is active again with the focus in the year: no second warning.
    ASSERT_TRUE(showActive(*form));
    // Waiting for a condition cannot show that something does not happen. A few rounds of events
    // give a second warning the chance to appear before the count is checked.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(warnings.shown, 1);
    EXPECT_EQ(QApplication::focusWidget(), year);

    // Leaving the year and tabbing back in is a new entry, so the count goes from 1 to 2.
    QTest::keyClick(year, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), category);
    QTest::keyClick(category, Qt::Key_Tab);
    EXPECT_TRUE(eventually([&] { return warnings.shown == 2; }));
    form->close();
}

TEST_F(RegistrySettings, CancellingAChangedYearAsksAndNoKeepsItWhileControlStillRuns)
{
    auto form = openForm(Competence::Cars);
    // What only control puts back.
    state.setWorkingYear(0);
    // With the year at 0 and no name for the receipts file, the values checked at the end can only
    // have been set while the form closed.
    state.setFileName(TableId::Recibos, QString());
    type(form->yearField(), "2030");

    ScriptedMessages script;
    script.expect(StdMsg::SaveChanges, MessageService::Answer::No);
    form->cancelButton()->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(storedYear("*"), 2026);
    // The 2030 was not saved, so control finds 2026 in the record and builds the name REC2026 from
    // it.
    EXPECT_EQ(state.workingYear(), 2026);
    EXPECT_TRUE(state.fileName(TableId::Recibos).endsWith("AUTOS/SELLADOS/REC2026.DVK"));
}

TEST_F(RegistrySettings, NewYearReachesOnlyTablesOpenedAfterTheFormClosed)
{
    struct Case {
        Competence competence;
        const char *mark;
        TableId changed;
        const char *changedFolder;
        TableId other;
    };
    for (const Case &c : {Case{Competence::Cars, "*", TableId::Recibos, "AUTOS/SELLADOS/", TableId::RecibosM},
                          Case{Competence::Motorcycles, "&", TableId::RecibosM, "MOTOS/SELLADOS/", TableId::Recibos}}) {
        SCOPED_TRACE(c.mark);
        // From the stored 2026 the new year is 2027, so the file changes from REC2026.DVK to
        // REC2027.DVK. Each competence has a year of its own, so the second pass starts from 2026
        // as well.
        const double year = storedYear(c.mark) + 1;
        const QString before = QString::fromLatin1(c.changedFolder) + QStringLiteral("REC%1.DVK").arg(year - 1);
        const QString after = QString::fromLatin1(c.changedFolder) + QStringLiteral("REC%1.DVK").arg(year);
        // This session keeps its tables open across the save. It stands for a window that was
        // already at work when the year changed.
        Session openBefore(state);
        opened(openBefore, c.changed);
        const QString otherFile = opened(openBefore, c.other).fileName();

        auto form = openForm(c.competence);
        type(form->yearField(), QString::number(year));
        form->saveButton()->click();
        ASSERT_FALSE(form->isVisible());
        EXPECT_EQ(storedYear(c.mark), year);

        Session openAfter(state);
        EXPECT_TRUE(opened(openAfter, c.changed).fileName().endsWith(after));
        // The other competence's receipts keep their file, since its record was not touched.
        EXPECT_EQ(opened(openAfter, c.other).fileName(), otherFile);
        // A table that is already open stays on the old year's file; the new name is used by the
        // session opened afterwards.
        EXPECT_TRUE(openBefore.table(c.changed).fileName().endsWith(before));
        // Opening the receipts under the new year has also created their file.
        EXPECT_TRUE(QFile::exists(opened(openAfter, c.changed).fileName()));
    }
}

TEST_F(RegistrySettings, WithoutItsRecordTheFormOpensEmptyAndNeverCreatesIt)
{
    {
        Session s(state);
        Table &t = opened(s, TableId::Dorvika);
        t.buffer().setText("DORVIKA", "&");
        ASSERT_TRUE(t.fetch("x_Id").isDone());
        // The motorcycle record is taken out after SetUp, so control has run with it and only the
        // form finds it gone.
        ASSERT_TRUE(t.remove().isDone());
    }
    auto form = openForm(Competence::Motorcycles);
    EXPECT_EQ(form->field("REGISTRO")->text(), "");
    // Typing a year gives the form a change to save, which then fails because there is no record
    // to update.
    type(form->yearField(), "2026");

    ScriptedMessages script;
    script.expect(StdMsg::UpdateError, MessageService::Answer::Ok);
    form->saveButton()->click();
    EXPECT_TRUE(form->isVisible());
    Session s(state);
    // SetUp stored two records and one was removed. A count of 1 after the failed save shows that
    // it did not add the missing one.
    EXPECT_EQ(opened(s, TableId::Dorvika).count(), 1);

    // The failed save leaves the form changed, so closing it asks.
    script.expect(StdMsg::SaveChanges, MessageService::Answer::No);
    form->close();
}

TEST_F(RegistrySettings, FrameShowsTheRegistryTheClosedFormLeft)
{
    initResources();
    PlacementStore placements(path("DvkSell2.INI"));
    ProcedureRegistry procedures;
    // The frame knows the form by its procedure name alone; the competence is fixed here, in the
    // function that makes it.
    procedures.add("Dorvika_Ver", [](std::shared_ptr<Session> s, AppContext &) { return new Dorvika_Ver(std::move(s), Competence::Cars); });
    AppContext context(state, placements);
    Main frame(context, procedures);
    ASSERT_TRUE(showActive(frame));
    auto *code = frame.findChild<QLabel *>("registryCode");
    auto *name = frame.findChild<QLabel *>("registryName");
    ASSERT_NE(code, nullptr);
    ASSERT_NE(name, nullptr);
    // The code is stored as the number 1234 and shown padded with zeros to five digits.
    EXPECT_EQ(code->text(), "01234");

    QMdiSubWindow *sub = frame.start("Dorvika_Ver");
    ASSERT_NE(sub, nullptr);
    auto *form = qobject_cast<Dorvika_Ver *>(sub->widget());
    ASSERT_NE(form, nullptr);
    type(form->field("CODIGO"), "4321");
    type(form->field("REGISTRO"), "Registro Seccional Nuevo");
    form->saveButton()->click();

    // The sub-window leaves the workspace through the event loop and not within the click. The
    // form goes with it, so its pointer is not used after this point.
    EXPECT_TRUE(eventually([&] { return frame.workspace()->subWindowList().isEmpty(); }));
    // The frame's labels follow later too, so the code is waited for and the name is read once it
    // has changed.
    EXPECT_TRUE(eventually([&] { return code->text() == "04321"; }));
    EXPECT_EQ(name->text(), "Registro Seccional Nuevo");
}

// The car and motorcycle records' forms are alike; their headings tell them apart.
TEST_F(RegistrySettings, EachFormNamesItsCompetenceInItsHeading)
{
    for (const auto &[competence, heading] : {std::pair{Competence::Cars, "AUTOS"}, {Competence::Motorcycles, "MOTOS"}}) {
        SCOPED_TRACE(heading);
        auto form = openForm(competence);
        auto *label = form->findChild<QLabel *>("competence");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), heading);
        EXPECT_TRUE(label->isVisible());
        // Nothing was typed, so cancelling asks no question and the test needs no script of
        // answers.
        form->cancelButton()->click();
    }
}
