/*
 * Drives three data-entry forms through real key presses and clipboard pastes, and checks that a
 * text holding a separator or a control character never reaches the store. The fixture first adds
 * a settings record, so that the settings form has something to change and a known name to compare
 * with afterwards. The forms work on a session the test hands them, while the helpers that check
 * the outcome open sessions of their own over the same state, so they see what was stored and not
 * what a form still holds. A refusal shows as a note tied to a field, one current note at a time,
 * which the test dismisses before it provokes the next.
 */
#include "ActiveWindow.h"
#include "ScriptedMessages.h"
#include "StoreFixture.h"

#include "Cuit_ABM.h"
#include "Dorvika_Ver.h"
#include "FieldEdit.h"
#include "RefusalNote.h"
#include "Rubros_abm.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QtTest/QTest>

using namespace dvk;

namespace {

// Every text these forms store reaches a record, the agency file or a
// workbook (a category's capacity is copied into each of its receipts).
class StoredTexts : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The settings form runs control when it closes, which names files under the current folder.
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        Session s(state);
        Table &t = opened(s, TableId::Dorvika);
        // The buffer is emptied before it is filled, so the new record holds just the values set
        // below.
        t.clearBuffer();
        t.buffer().setText("DORVIKA", "*");
        t.buffer().setReal("CODIGO", 1234);
        t.buffer().setReal("ANO", 2026);
        t.buffer().setText("REGISTRO", "Registro Autos");
        ASSERT_TRUE(t.add().isDone());
    }
    // Later tests in the same process would otherwise keep running in this test's folder.
    void TearDown() override { QDir::setCurrent(previous); }

    // Fetches the record by its key "*" in a session of its own, so an unsaved name in an open
    // form cannot pass for the stored one.
    QString storedSettingsName()
    {
        Session s(state);
        Table &t = opened(s, TableId::Dorvika);
        t.buffer().setText("DORVIKA", "*");
        EXPECT_TRUE(t.fetch("x_Id").isDone());
        return t.buffer().text("REGISTRO");
    }

    std::int64_t records(TableId id)
    {
        Session s(state);
        return opened(s, id).count();
    }

    QString previous;
};

// One pass over the event queue can post further events, such as those that follow a focus change,
// so several passes are made before a test looks at the focus or the note.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Typed or pasted, a ";" or a control character is refused in every stored
// text with a note that names the field, and "Grabar" stores nothing.
TEST_F(StoredTexts, EveryFormRefusesTheSeparatorAndControlCharactersNamingTheField)
{
    // "field" is the name the form looks its edit up by, and "prompt" the label the note must
    // start with; the two differ, as in CONDICION and "En Condición de".
    struct Form {
        const char *name;
        std::function<FormWindow *(std::shared_ptr<Session>)> make;
        Request request;
        QString field;
        QString prompt;
        std::function<bool()> nothingStored;
    };
    // The insert forms start from an empty table, so a count of zero proves nothing was stored.
    // The settings form changes the record added in SetUp, so there the proof is that the name is
    // still "Registro Autos".
    const Form forms[] = {
        {"category name", [](auto s) { return new Rubros_abm(s, Competence::Cars); }, Request::Insert, "TRAMITE",
         "Tramite", [this] { return records(TableId::Rubros) == 0; }},
        {"category party", [](auto s) { return new Rubros_abm(s, Competence::Motorcycles); }, Request::Insert, "CUIT_2",
         "Cuit 2", [this] { return records(TableId::Rubros) == 0; }},
        {"category capacity", [](auto s) { return new Rubros_abm(s, Competence::Cars); }, Request::Insert, "CONDICION",
         QString::fromUtf8("En Condición de"), [this] { return records(TableId::Rubros) == 0; }},
        {"directory name", [](auto s) { return new Cuit_ABM(s); }, Request::Insert, "NOMBRE", "Nombre",
         [this] { return records(TableId::BaseCuit) == 0; }},
        {"registry name", [](auto s) { return new Dorvika_Ver(s, Competence::Cars); }, Request::Change, "REGISTRO",
         "Registro", [this] { return storedSettingsName() == "Registro Autos"; }},
    };
    struct Input {
        QString text;
        bool pasted;
        const char *why;
    };
    // The control characters are pasted because a Tab key pressed in a field would move the focus.
    // The zero character is joined in as a QChar, since a plain C string would end at it.
    const Input inputs[] = {
        {"A;B", false, "El punto y coma (;) no puede guardarse"},
        {"PEREZ\tJUAN", true, "carácter de control"},
        {"PEREZ\nJUAN", true, "carácter de control"},
        {QString("PEREZ") + QChar(0) + "JUAN", true, "carácter de control"},
    };
    for (const Form &f : forms) {
        for (const Input &in : inputs) {
            SCOPED_TRACE(std::string(f.name) + " / " + in.text.toStdString());
            // Each of the 20 pairs of form and input gets a new session and form, so no text or
            // focus carries over from the pair before.
            auto session = std::make_shared<Session>(state);
            session->setRequest(f.request);
            std::unique_ptr<FormWindow> form(f.make(session));
            ASSERT_TRUE(form->prepare());
            ASSERT_TRUE(showActive(*form));
            FieldEdit *edit = form->field(f.field);
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            settle();
            // The input must replace what the field holds: without this the registry name would
            // become "Registro AutosA;B" and the check of the text below would fail.
            edit->selectAll();
            if (in.pasted) {
                QGuiApplication::clipboard()->setText(in.text);
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            } else {
                QTest::keyClicks(edit, in.text);
            }
            // The field accepts the text as it comes; the refusal is expected when the focus tries
            // to leave.
            ASSERT_EQ(edit->text(), in.text) << "did not reach the field";
            QTest::keyClick(edit, Qt::Key_Tab);
            settle();
            EXPECT_EQ(QApplication::focusWidget(), edit);
            ASSERT_NE(RefusalNote::current(), nullptr);
            EXPECT_EQ(RefusalNote::current()->field(), edit);
            const QString note = RefusalNote::current()->text();
            EXPECT_TRUE(note.startsWith(f.prompt + ": ")) << note.toStdString();
            EXPECT_TRUE(note.contains(QString::fromUtf8(in.why))) << note.toStdString();
            // Dismissed here so that the click on save starts without a note from the Tab key.
            RefusalNote::dismiss();

            ScriptedMessages script;
            form->saveButton()->click();
            settle();
            EXPECT_TRUE(form->isVisible());
            EXPECT_TRUE(f.nothingStored());
            RefusalNote::dismiss();
            // The form still holds the refused text, so closing it asks about saving; the answer
            // has to be in place before close() is called.
            script.expect(StdMsg::SaveChanges, MessageService::Answer::No);
            form->close();
        }
    }
}

// A text stored so before (by another program) is held to what a typed one
// is when the form saves it, even untouched.
TEST_F(StoredTexts, AStoredTextThatHoldsASeparatorIsRefusedWhenSavedUntouched)
{
    {
        // The record is added through the table itself, which takes the ";" that the form would
        // refuse. The block ends this session before the form's begins.
        Session s(state);
        Table &t = opened(s, TableId::Rubros);
        t.clearBuffer();
        t.buffer().setInteger("ID", 7);
        t.buffer().setText("TRAMITE", "Alta;Baja");
        ASSERT_TRUE(t.add().isDone());
    }
    auto session = std::make_shared<Session>(state);
    Table &t = opened(*session, TableId::Rubros);
    // The change form works on the record its session has current, so record 7 is fetched before
    // the form is built.
    t.buffer().setInteger("ID", 7);
    ASSERT_TRUE(t.fetch("x_id").isDone());
    session->setRequest(Request::Change);
    Rubros_abm form(session, Competence::Cars);
    ASSERT_TRUE(form.prepare());
    ASSERT_TRUE(showActive(form));
    ASSERT_EQ(form.field("TRAMITE")->text(), "Alta;Baja");
    // Another field is edited, so there is a change to save while the text with the separator
    // stays untouched.
    form.field("ALICUOTA")->setFocus();
    settle();
    QTest::keyClicks(form.field("ALICUOTA"), "2");
    form.saveButton()->click();
    settle();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form.field("TRAMITE"));
    ASSERT_NE(RefusalNote::current(), nullptr);
    EXPECT_TRUE(RefusalNote::current()->text().startsWith("Tramite: El punto y coma"));
    RefusalNote::dismiss();
    Session other(state);
    Table &check = opened(other, TableId::Rubros);
    check.buffer().setInteger("ID", 7);
    ASSERT_TRUE(check.fetch("x_id").isDone());
    // The rate typed as 2 still reads 0 from a separate session: one refused text holds back the
    // whole record, not just its own field.
    EXPECT_EQ(check.buffer().real("ALICUOTA"), 0);
    ScriptedMessages script;
    script.expect(StdMsg::SaveChanges, MessageService::Answer::No);
    form.close();
}
