/*
 * A sample form is driven by keys and clicks while the tests watch the program state behind it.
 * Each entry ties a field to a getter and a setter of that state; what is typed reaches the state
 * when the field is left or an action is started, and a refused value holds the focus and blocks
 * the action. Tests that need starting values set them before `open()`, so that the form shows
 * them.
 */
#include "ActiveWindow.h"

#include "ProgramState.h"
#include "ValueForm.h"
#include "KeyboardNavigation.h"

#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace dvk;

namespace {

// A report dialog as the coming ones will read: two dates, a choice, a
// count that must stay small, "Imprimir" and "Cerrar".
class ReportDialog : public ValueForm {
public:
    explicit ReportDialog(std::shared_ptr<Session> session)
        : ValueForm(std::move(session), QStringLiteral("Report_Elige"), QStringLiteral("Reporte"))
    {
    }

    // These stay null until `build()` has run. They are public so that the tests can reach the
    // controls directly.
    FieldEdit *from = nullptr;
    FieldEdit *to = nullptr;
    FieldEdit *period = nullptr;
    std::vector<QRadioButton *> kind;
    QPushButton *print = nullptr;
    QPushButton *close = nullptr;
    std::vector<std::pair<Date, Date>> printed;   // the dates each "Imprimir" saw
    int accepted = 0;

protected:
    // The order of these calls is the order in which Enter walks the controls, so moving one
    // changes what the tests see.
    void build() override
    {
        beginGroup(QStringLiteral("Fechas"));
        from = dateEntry(QStringLiteral("Desde:"), &ProgramState::fechaDesde, &ProgramState::setFechaDesde);
        to = dateEntry(QStringLiteral("Hasta:"), &ProgramState::fechaHasta, &ProgramState::setFechaHasta);
        // The setter answers with a message to refuse a value and with an empty string to accept
        // it.
        period = entry(
            QStringLiteral("Período:"), FieldFormat::integer(3), FieldType::UInt8, 3,
            [this] { return std::optional<FieldValue>(std::int64_t(state().periodo())); },
            [this](const FieldValue &v) {
                // Refusing comes before the narrowing cast. Without it, 300 would turn into 44 in
                // the `std::uint8_t` and be stored as a valid value.
                if (std::get<std::int64_t>(v) > 52)
                    return QStringLiteral("Hasta 52.");
                state().setPeriodo(std::uint8_t(std::get<std::int64_t>(v)));
                return QString();
            });
        // Counts acceptances rather than changes: leaving the field with its old value counts too.
        onAccepted(period, [this] { ++accepted; });
        kind = radioGroup(QStringLiteral("Competencia"), {std::pair<QString, std::optional<Competence>>{QStringLiteral("Autos"), Competence::Cars}, {QStringLiteral("Motos"), Competence::Motorcycles}},
                          &ProgramState::competencia, &ProgramState::setCompetencia);
        // The action reads the state and not the fields, so `printed` shows whether pending input
        // was written before the action ran.
        print = actionButton(QStringLiteral("Imprimir"), QStyle::SP_DialogOkButton,
                             [this] { printed.emplace_back(state().fechaDesde(), state().fechaHasta()); });
        close = closeButton();
    }
};

class ValueFormTest : public ::testing::Test {
protected:
    std::unique_ptr<ReportDialog> open()
    {
        // The session works on the fixture's own state, so tests can set and check `state`
        // directly. The form belongs to the test body and is gone before the fixture's members
        // are.
        auto d = std::make_unique<ReportDialog>(std::make_shared<Session>(state));
        // A function that returns a value cannot use the ASSERT macros, hence EXPECT.
        EXPECT_TRUE(d->prepare());
        EXPECT_TRUE(showActive(*d));
        QTest::qWait(0);
        QApplication::processEvents();
        return d;
    }

    static void type(QWidget *w, const char *text, Qt::Key leaveWith = Qt::Key_Tab)
    {
        // The cast is unchecked, so the caller must pass a FieldEdit. Selecting everything first
        // makes the typed text replace the old value instead of adding to it.
        auto *edit = static_cast<FieldEdit *>(w);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, leaveWith);
        QApplication::processEvents();
        // The second pass handles events that were posted while the first one was working.
        QApplication::processEvents();
    }

    ProgramState state;
    KeyboardNavigation navigation;   // Enter moves on, as in the program, while the test runs
};

} // namespace

TEST_F(ValueFormTest, ShowsTheProgramStateAndStartsOnTheFirstField)
{
    state.setFechaDesde(Date::fromQDate(QDate(2009, 6, 15)));
    state.setPeriodo(24);
    state.setCompetencia(Competence::Motorcycles);
    auto d = open();
    EXPECT_EQ(QApplication::focusWidget(), d->from);
    EXPECT_EQ(d->from->text(), "15/06/2009");
    // No end date was set, and a null date shows as an empty field.
    EXPECT_EQ(d->to->text(), "");
    EXPECT_EQ(d->period->text(), "24");
    EXPECT_TRUE(d->kind[1]->isChecked());
    // A choice is written at the click; unlike a text field, it need not be left first.
    d->kind[0]->click();
    EXPECT_EQ(state.competencia(), Competence::Cars);
}

TEST_F(ValueFormTest, EnterWalksTheFieldsInOrderAndEachIsWrittenWhenLeft)
{
    auto d = open();
    type(d->from, "1/6/2009", Qt::Key_Return);
    EXPECT_EQ(state.fechaDesde(), Date::fromQDate(QDate(2009, 6, 1)));
    EXPECT_EQ(d->from->text(), "01/06/2009");   // its display form once left
    EXPECT_EQ(QApplication::focusWidget(), d->to);
    type(d->to, "7/6/2009", Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d->period);
    type(d->period, "23", Qt::Key_Return);
    EXPECT_EQ(state.periodo(), 23);
    EXPECT_EQ(QApplication::focusWidget(), d->kind[0]);   // the checked choice stands for its group
    // Enter leaves the whole group from its checked button, so the next stop is "Imprimir" and not
    // "Motos". On a push button the same key presses it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d->print);
    QTest::keyClick(d->print, Qt::Key_Return);
    ASSERT_EQ(d->printed.size(), 1u);
    EXPECT_EQ(d->printed[0].second, Date::fromQDate(QDate(2009, 6, 7)));
}

TEST_F(ValueFormTest, ARefusedValueKeepsTheFocusAndStopsTheAction)
{
    state.setPeriodo(5);
    auto d = open();
    const struct {
        // A pointer to member lets the table name a field of the form without holding a pointer
        // into one particular form.
        FieldEdit *ReportDialog::*field;
        const char *typed;
    } cases[] = {
        {&ReportDialog::period, "60"},       // refused by its setter
        {&ReportDialog::to, "31/02/2009"},  // not a date
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        FieldEdit *edit = (*d).*c.field;
        edit->setFocus();
        QApplication::processEvents();
        type(edit, c.typed);
        EXPECT_EQ(QApplication::focusWidget(), edit);
        // The text stays as typed, so the user can correct it; only an accepted value is put into
        // display form.
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed));
        // `click()` does not move the focus, so the action itself has to check the field being
        // edited and give up.
        d->print->click();
        QApplication::processEvents();
        EXPECT_TRUE(d->printed.empty());
        EXPECT_EQ(QApplication::focusWidget(), edit);
        // Puts a valid value back, 5 or a null date. Otherwise the refused 60 would keep the focus
        // when the next case moves on to `to`.
        edit->setValue(*(edit == d->period ? std::optional<FieldValue>(std::int64_t(5)) : std::optional<FieldValue>(Date())));
    }
    EXPECT_EQ(state.periodo(), 5);
    EXPECT_TRUE(state.fechaHasta().isNull());
}

TEST_F(ValueFormTest, AnActionWritesWhatWasTypedButNotLeft)
{
    auto d = open();
    d->from->setText("01/06/2009");
    // Moving the focus leaves `from`, which writes its date to the state.
    d->to->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(d->to, "05/06/2009");
    // `to` still has the focus, so its date can only reach `printed` if the action writes it
    // first.
    d->print->click();
    ASSERT_EQ(d->printed.size(), 1u);
    EXPECT_EQ(d->printed[0], std::make_pair(Date::fromQDate(QDate(2009, 6, 1)), Date::fromQDate(QDate(2009, 6, 5))));
}

TEST_F(ValueFormTest, AcceptingAFieldReactsEvenUnchangedAndCerrarCloses)
{
    state.setPeriodo(3);
    auto d = open();
    d->period->setFocus();
    QApplication::processEvents();
    // Tab is pressed without typing anything, so the count below comes from leaving the field, not
    // from a change.
    QTest::keyClick(d->period, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(d->accepted, 1);
    d->close->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(state.periodo(), 3);
}
