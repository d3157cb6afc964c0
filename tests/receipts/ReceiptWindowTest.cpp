#include "ActiveWindow.h"
#include "ModalDriver.h"
#include "ReceiptFixture.h"
#include "ScriptedMessages.h"

#include "ColumnAutoSize.h"
#include "FocusHighlight.h"
#include "JournalCheck.h"
#include "PagedTableModel.h"
#include "RefusalNote.h"
#include "Sellados_ABM.h"
#include "Sellados_Ver.h"
#include "WindowBehaviour.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QtTest/QTest>

using namespace dvk;

namespace {

// Keys go where the clerk's would: to the control holding the focus, and the
// reactions they start run before the next key.
void press(int key, const QString &text = {})
{
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    if (!text.isEmpty())
        QTest::keyClicks(focused, text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void typeAndTab(const QString &text) { press(Qt::Key_Tab, text); }

// A new car receipt typed from "Nro. Orden" to the last field, Tab after each:
// category 10, base 100000, two copies, both CUITs valid.
void typeNewReceipt(const QString &collected, const QString &plate)
{
    for (const QString &typed : {QString(), collected, QStringLiteral("01/03/2026"), QString(), QStringLiteral("10"),
                                 plate, QStringLiteral("100000"), QString(), QString(), QString(), QString(), QString(),
                                 QStringLiteral("2"), QString(), QString(), QString(), QStringLiteral("20123456786"),
                                 QString(), QStringLiteral("20000000060"), QStringLiteral("GOMEZ ANA"), QString()})
        typeAndTab(typed);
}

// An agency file written on 19/03/2026, local time, the day its period was liquidated.
void writeAgencyFile(const QString &name)
{
    QFile agency(name);
    ASSERT_TRUE(agency.open(QIODevice::WriteOnly));
    ASSERT_TRUE(agency.setFileTime(QDateTime(QDate(2026, 3, 19), QTime(23, 30)), QFileDevice::FileModificationTime));
}

class ReceiptScreens : public ReceiptFixture {
protected:
    void SetUp() override
    {
        ReceiptFixture::SetUp();
        // The keys as the program has them: Enter moves on, and presses a button.
        installWindowBehaviour(*qApp);
    }

    std::unique_ptr<Sellados_Ver> openList(Competence c)
    {
        auto session = std::make_shared<Session>(state);
        auto list = std::make_unique<Sellados_Ver>(session, c);
        EXPECT_TRUE(list->prepare());
        EXPECT_TRUE(showActive(*list));
        return list;
    }

    static QString cell(const ListWindow &list, int row, int column)
    {
        return list.model()->index(row, column).data().toString();
    }
};

} // namespace

// A whole receipt with the keyboard alone: Tab through the form, digits into
// the dates, amounts and CUITs, Enter on "Grabar".
TEST_F(ReceiptScreens, KeyboardEntryStoresTheReceiptAndTheListShowsIt)
{
    ScriptedMessages script;
    for (Competence c : {Competence::Cars, Competence::Motorcycles}) {
        SCOPED_TRACE(c == Competence::Cars ? "cars" : "motorcycles");
        auto list = openList(c);
        bool typed = false;
        whenModal([&](QWidget *modal) {
            auto *form = modal->findChild<Sellados_ABM *>();
            ASSERT_NE(form, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(modal));
            form->control(ReceiptField::OrderNumber)->setFocus();
            QCoreApplication::processEvents();
            EXPECT_EQ(static_cast<FieldEdit *>(form->control(ReceiptField::OrderNumber))->text(), "1");
            typeAndTab({});                                   // order number as proposed
            typeAndTab("10/03/2026");                         // collection date
            typeAndTab("01/03/2026");                         // act date
            typeAndTab({});                                   // category lookup button
            typeAndTab("10");                                 // category
            EXPECT_EQ(form->procedureName()->text(), "Transferencia");
            typeAndTab(c == Competence::Cars ? "AB123CD" : "123ABC");
            typeAndTab("100000");                             // base
            typeAndTab({});                                   // rate from the category
            EXPECT_EQ(static_cast<FieldEdit *>(form->control(ReceiptField::StampTax))->text(), "1,500.00");
            typeAndTab({});                                   // stamp tax as proposed
            typeAndTab({});                                   // fine
            typeAndTab({});                                   // interest
            typeAndTab({});                                   // with surcharges
            typeAndTab("2");                                  // copies
            typeAndTab({});                                   // copies fee
            typeAndTab({});                                   // total
            typeAndTab({});                                   // CUIT 1 lookup button
            typeAndTab("20123456786");                        // a CUIT in the directory: its name, disabled
            EXPECT_EQ(static_cast<FieldEdit *>(form->control(ReceiptField::Name1))->text(), "PEREZ JUAN");
            typeAndTab({});                                   // CUIT 2 lookup button
            typeAndTab("20000000060");
            if (c == Competence::Cars) {
                typeAndTab("GOMEZ ANA");                      // not in the directory: its name is typed
            } else {
                // The name typed on the car receipt is found for the motorcycle one.
                EXPECT_EQ(static_cast<FieldEdit *>(form->control(ReceiptField::Name2))->text(), "GOMEZ ANA");
                EXPECT_FALSE(form->control(ReceiptField::Name2)->isEnabled());
            }
            typeAndTab({});                                   // condition from the category
            EXPECT_EQ(QApplication::focusWidget(), form->saveButton());
            typed = true;
            press(Qt::Key_Return);
        });
        list->add();
        ASSERT_TRUE(typed);
        ASSERT_EQ(list->model()->rowCount(), 1);
        EXPECT_EQ(cell(*list, 0, 0), "1");
        EXPECT_EQ(cell(*list, 0, 3), c == Competence::Cars ? "AB123CD" : "123ABC");
        EXPECT_EQ(cell(*list, 0, 5), "Transferencia");
        EXPECT_EQ(cell(*list, 0, 6), "1,500.00");
        // Copies priced by each competence's own settings record.
        EXPECT_EQ(cell(*list, 0, 7), c == Competence::Cars ? "300.00" : "400.00");
        EXPECT_EQ(cell(*list, 0, 8), c == Competence::Cars ? "1,800.00" : "1,900.00");
    }
    // The name typed for the second party is in the directory now.
    Session s(state);
    CuitDirectory directory(s);
    EXPECT_EQ(directory.nameOf("20000000060").value_or(QString()), "GOMEZ ANA");
}

// A receipt stored by another station while the list stays in view (not
// activated again) is listed within a few seconds, in each competence.
TEST_F(ReceiptScreens, AReceiptStoredElsewhereIsListedWithoutComingBack)
{
    for (Competence c : {Competence::Cars, Competence::Motorcycles}) {
        SCOPED_TRACE(c == Competence::Cars ? "cars" : "motorcycles");
        auto list = openList(c);
        ASSERT_EQ(list->model()->rowCount(), 0);
        {
            Session elsewhere(state);
            Table &t = opened(elsewhere, receiptsOf(c));
            t.clearBuffer();
            t.buffer().setInteger("NRORECIBO", 7);
            t.buffer().setText("DOMINIO", c == Competence::Cars ? "AB123CD" : "123ABC");
            ASSERT_TRUE(t.add().isDone());
        }
        for (int waited = 0; waited < 5000 && list->model()->rowCount() < 1; waited += 50)
            QTest::qWait(50);
        ASSERT_EQ(list->model()->rowCount(), 1);
        EXPECT_EQ(cell(*list, 0, 0), "7");
        EXPECT_EQ(cell(*list, 0, 3), c == Competence::Cars ? "AB123CD" : "123ABC");
    }
}

// A text typed on a stored receipt, with the keys alone: what reaches the
// receipt or the directory. The capacity is the category's whenever the
// category exists, whatever was typed; without a category the typed one stays.
TEST_F(ReceiptScreens, TextTypedOnAChangeIsStoredUnlessTheCategoryGivesIt)
{
    auto storeWith = [&](std::function<void(ReceiptForm &)> adjust) {
        auto f = validInsert();
        adjust(*f);
        f->rules.refresh();
        EXPECT_EQ(f->rules.save().kind, ReceiptRules::SaveOutcome::Kind::Stored);
        EXPECT_TRUE(f->window.asked.empty());
        return f->rec().integer("NRORECIBO");
    };
    const std::int64_t known = storeValid();   // category 10, its capacity "Titular"
    const std::int64_t newFirstParty = storeWith([](ReceiptForm &f) { f.rec().setText("CUIT_1", "20000000019"); });
    const std::int64_t noCategory = storeWith([](ReceiptForm &f) {
        // No category, no rate: a tax of zero that no check questions.
        f.rec().setInteger("ID_RUBRO", 0);
        f.rec().setReal("ALICUOTA", 0);
        f.rec().setDecimal("BASEIMPONIBLE", Decimal());
        setAmounts(f, Decimal(), {}, {}, pesos(300));
    });
    auto storedText = [&](std::int64_t number, const char *field) {
        return [=, this] { return stored(Competence::Cars, number).value_or(Record(tableDef(TableId::Recibos))).text(field); };
    };
    auto directoryText = [&](const QString &cuit) { return [=, this] { return directoryName(cuit).value_or(QString()); }; };
    struct Case {
        const char *name;
        std::int64_t receipt;
        ReceiptField field;
        QString typed;
        std::function<QString()> result;
        QString expected;
    };
    const Case cases[] = {
        {"capacity of an existing category", known, ReceiptField::Condition, "Apoderado", storedText(known, "CONDICION"), "Titular"},
        {"capacity without a category", noCategory, ReceiptField::Condition, "Apoderado", storedText(noCategory, "CONDICION"), "Apoderado"},
        {"plate", known, ReceiptField::Plate, "AC456DE", storedText(known, "DOMINIO"), "AC456DE"},
        {"plate in lower case", known, ReceiptField::Plate, "ac457de", storedText(known, "DOMINIO"), "AC457DE"},
        {"first name, CUIT not in the directory", newFirstParty, ReceiptField::Name1, "LOPEZ EVA", directoryText("20000000019"), "LOPEZ EVA"},
        {"second name, CUIT not in the directory", known, ReceiptField::Name2, "GOMEZ ANA", directoryText("20000000060"), "GOMEZ ANA"},
    };
    ScriptedMessages script;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto list = openList(Competence::Cars);
        int row = 0;
        while (row < list->model()->rowCount() && cell(*list, row, 0) != QString::number(c.receipt))
            ++row;
        ASSERT_LT(row, list->model()->rowCount());
        list->selectRow(row);
        bool typed = false;
        whenModal([&](QWidget *modal) {
            auto *form = modal->findChild<Sellados_ABM *>();
            ASSERT_NE(form, nullptr);
            (void)QTest::qWaitForWindowActive(modal);
            form->control(ReceiptField::OrderNumber)->setFocus();
            QCoreApplication::processEvents();
            for (int keys = 0; QApplication::focusWidget() != form->control(c.field); ++keys) {
                ASSERT_LT(keys, 30) << "never reached the field";
                typeAndTab({});
            }
            typeAndTab(c.typed);
            for (int keys = 0; QApplication::focusWidget() != form->saveButton(); ++keys) {
                ASSERT_LT(keys, 30) << "never reached Grabar";
                typeAndTab({});
            }
            typed = true;
            press(Qt::Key_Return);
        });
        list->change();
        ASSERT_TRUE(typed);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(c.result(), c.expected);
    }
}

// The receipt stored is the one the form showed. After the plate's "Corrige"
// the focus is on "Dominio", the next Tab enters "Base Imponible" (which
// clears the tax on a new receipt) and the clerk presses "Grabar" there.
TEST_F(ReceiptScreens, TheStoredReceiptIsWhatTheFormShowedWhenGrabarWasPressed)
{
    ScriptedMessages script;
    auto list = openList(Competence::Cars);
    struct Shown {
        QString field;
        FieldFormat format;
        QString text;
    };
    std::vector<Shown> shown;
    whenModal([&](QWidget *modal) {
        auto *form = modal->findChild<Sellados_ABM *>();
        ASSERT_NE(form, nullptr);
        (void)QTest::qWaitForWindowActive(modal);
        form->control(ReceiptField::OrderNumber)->setFocus();
        QCoreApplication::processEvents();
        typeNewReceipt("10/03/2026", "AB12");
        ASSERT_EQ(QApplication::focusWidget(), form->saveButton());
        EXPECT_EQ(static_cast<FieldEdit *>(form->control(ReceiptField::Total))->text(), "1,800.00");

        script.expect(QStringLiteral("Posible ERROR"), QStringLiteral("&Corrige"));
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), form->control(ReceiptField::Plate));
        typeAndTab("AB123CD");
        ASSERT_EQ(QApplication::focusWidget(), form->control(ReceiptField::Base));

        for (ReceiptField f : receiptTabOrder) {
            auto *edit = qobject_cast<FieldEdit *>(form->control(f));
            if (edit && !ReceiptRules::recordField(f).isEmpty())
                shown.push_back({ReceiptRules::recordField(f), edit->format(), edit->text()});
        }
        script.expect(QStringLiteral("Posible ERROR"), QStringLiteral("Co&ntinua"));   // the tax against the rate
        script.expect(QStringLiteral("VERIFIQUE"), QStringLiteral("&Si"));             // below the minimum
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    });
    list->add();
    const std::optional<Record> row = stored(Competence::Cars, 1);
    ASSERT_TRUE(row.has_value());
    ASSERT_FALSE(shown.empty());
    for (const Shown &s : shown)
        EXPECT_EQ(s.format.display(row->value(row->def().fieldIndex(s.field))), s.text) << s.field.toStdString();
    EXPECT_TRUE(row->decimal("SELLADO").isZero());
}

// A collection date of another year than the open file's is asked about,
// "No" first, and "No" takes the clerk back to the date.
TEST_F(ReceiptScreens, ACollectionDateOfAnotherYearIsAskedAboutBeforeStoring)
{
    ScriptedMessages script;
    auto list = openList(Competence::Cars);
    bool typed = false;
    whenModal([&](QWidget *modal) {
        auto *form = modal->findChild<Sellados_ABM *>();
        ASSERT_NE(form, nullptr);
        (void)QTest::qWaitForWindowActive(modal);
        form->control(ReceiptField::OrderNumber)->setFocus();
        QCoreApplication::processEvents();
        typeNewReceipt("31/12/9999", "AB123CD");
        ASSERT_EQ(QApplication::focusWidget(), form->saveButton());
        script.expect(QStringLiteral("VERIFIQUE"), QStringLiteral("&No"));
        press(Qt::Key_Return);
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_TRUE(script.shown()[0].text.contains(QString::fromUtf8("31/12/9999 no es del año 2026")));
        EXPECT_EQ(script.shown()[0].defaultButton, 2);
        EXPECT_EQ(receiptCount(Competence::Cars), 1);   // the number reserved, nothing stored
        EXPECT_EQ(stored(Competence::Cars, 1)->date("FECHACOBRO"), Date());
        ASSERT_EQ(QApplication::focusWidget(), form->control(ReceiptField::CollectionDate));
        typeAndTab("31/12/2026");
        typed = true;
        form->saveButton()->click();
    });
    list->add();
    ASSERT_TRUE(typed);
    EXPECT_EQ(stored(Competence::Cars, 1)->date("FECHACOBRO"), Date::fromYmd(2026, 12, 31));
}

// A new receipt dated inside a liquidated period is in neither its figures
// nor its agency file: asked at "Grabar", "No" the default, and "No" takes the
// clerk back to the date. A date of another year is asked about once, as such,
// even when a period of the file crossing the year's end holds it.
TEST_F(ReceiptScreens, ANewReceiptInASettledPeriodIsAskedAboutOnSaving)
{
    state.setWorkingFolder(dir.path());
    state.setCodReg(1234);
    {
        Session s(state);
        Table &periods = opened(s, TableId::Periodos);
        for (const auto &[number, from, to] : {std::tuple{11, Date::fromYmd(2026, 3, 9), Date::fromYmd(2026, 3, 13)},
                                               std::tuple{53, Date::fromYmd(2026, 12, 28), Date::fromYmd(2027, 1, 1)}}) {
            periods.clearBuffer();
            periods.buffer().setReal("ANIO", 2026);
            periods.buffer().setInteger("SEMANA", number);
            periods.buffer().setDate("FECHADESDE", from);
            periods.buffer().setDate("FECHAHASTA", to);
            periods.buffer().setDate("FECHADEPOSITO", to.addDays(3));
            periods.buffer().setDecimal("SELLADOS", *Decimal::parse("1500"));
            ASSERT_TRUE(periods.add().isDone());
        }
    }
    writeAgencyFile(path("ATER/1234-2026-11.csv"));
    writeAgencyFile(path("ATER/1234-2026-53.csv"));
    struct Case {
        const char *name;
        Competence competence;
        const char *plate;
        const char *collected;
        const char *caption;     // of the one question asked
        const char *question;
        const char *answer;
        const char *retyped;     // after "No": the date typed instead, saved without a question
        Date stored;
    };
    const Case cases[] = {
        {"cars, No, then a date outside", Competence::Cars, "AB123CD", "10/03/2026", "Período liquidado",
         "La fecha de cobro 10/03/2026 cae en el período 11, liquidado el 19/03/2026 y exportado. ¿Lo graba igual?",
         "&No", "16/03/2026", Date::fromYmd(2026, 3, 16)},
        {"motorcycles, Si", Competence::Motorcycles, "123ABC", "13/03/2026", "Período liquidado",
         "La fecha de cobro 13/03/2026 cae en el período 11, liquidado el 19/03/2026 y exportado. ¿Lo graba igual?",
         "&Si", "", Date::fromYmd(2026, 3, 13)},
        {"another year, in a period of the file", Competence::Cars, "AB123CD", "01/01/2027", "VERIFIQUE",
         "La fecha de cobro 01/01/2027 no es del año 2026", "&Si", "", Date::fromYmd(2027, 1, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t number = receiptCount(c.competence) + 1;
        auto list = openList(c.competence);
        whenModal([&](QWidget *modal) {
            auto *form = modal->findChild<Sellados_ABM *>();
            ASSERT_NE(form, nullptr);
            (void)QTest::qWaitForWindowActive(modal);
            form->control(ReceiptField::OrderNumber)->setFocus();
            QCoreApplication::processEvents();
            typeNewReceipt(QString::fromLatin1(c.collected), QString::fromLatin1(c.plate));
            // The second CUIT's name is in the directory after the first receipt: the Tab past it lands beyond "Grabar".
            form->saveButton()->setFocus();
            QCoreApplication::processEvents();
            {
                ScriptedMessages script;
                script.expect(QString::fromUtf8(c.caption), QString::fromLatin1(c.answer));
                press(Qt::Key_Return);
                ASSERT_EQ(script.shown().size(), 1);
                EXPECT_TRUE(script.shown()[0].text.startsWith(QString::fromUtf8(c.question)))
                    << script.shown()[0].text.toStdString();
                EXPECT_EQ(script.shown()[0].defaultButton, 2);
            }
            if (*c.retyped == 0)
                return;
            EXPECT_EQ(stored(c.competence, number)->date("FECHACOBRO"), Date());   // the number reserved, nothing stored
            ASSERT_EQ(QApplication::focusWidget(), form->control(ReceiptField::CollectionDate));
            typeAndTab(QString::fromLatin1(c.retyped));
            ScriptedMessages script;
            form->saveButton()->click();
        });
        list->add();
        const std::optional<Record> row = stored(c.competence, number);
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->date("FECHACOBRO"), c.stored);
    }
}

TEST_F(ReceiptScreens, CancelledInsertGivesItsNumberBack)
{
    auto list = openList(Competence::Cars);
    whenModal([](QWidget *modal) {
        auto *form = modal->findChild<Sellados_ABM *>();
        ASSERT_NE(form, nullptr);
        form->cancelButton()->click();
    });
    list->add();
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_EQ(receiptCount(Competence::Cars), 0);
}

// A receipt of a liquidated period may still be corrected, but the clerk is
// told first: its period's figures, agency file and printed form no longer
// match it. "No" is the default and leaves the receipt alone; the period is
// the one whose range holds the receipt's collection date.
TEST_F(ReceiptScreens, ChangingOrDeletingAReceiptOfASettledPeriodAsksFirst)
{
    state.setWorkingFolder(dir.path());
    state.setCodReg(1234);
    const Date collected = Date::fromYmd(2026, 3, 10);
    struct Case {
        const char *name;
        Competence competence;
        Request request;
        Date from, to, deposit;
        const char *tax;             // of the period: zero is not liquidated
        bool exported;
        const char *question;        // empty: nothing asked
        int answer;
    };
    const Date monday = Date::fromYmd(2026, 3, 9), friday = Date::fromYmd(2026, 3, 13), deposit = Date::fromYmd(2026, 3, 16);
    // The agency file's date is the liquidation's: the export liquidates.
    const Case cases[] = {
        {"change, exported, No", Competence::Cars, Request::Change, monday, friday, deposit, "1500", true,
         "Este recibo pertenece al período 11, liquidado el 19/03/2026 y exportado. ¿Lo modifica igual?", 2},
        {"delete, no agency file: no date", Competence::Motorcycles, Request::Delete, monday, friday, deposit, "1500", false,
         "Este recibo pertenece al período 11, liquidado. ¿Lo elimina igual?", 2},
        {"change, Si: the form opens", Competence::Motorcycles, Request::Change, monday, friday, deposit, "-20", true,
         "Este recibo pertenece al período 11, liquidado el 19/03/2026 y exportado. ¿Lo modifica igual?", 1},
        {"delete, Si: the standard confirmation follows", Competence::Cars, Request::Delete, monday, friday, deposit,
         "1500", true, "Este recibo pertenece al período 11, liquidado el 19/03/2026 y exportado. ¿Lo elimina igual?", 1},
        {"no deposit date stored", Competence::Cars, Request::Change, monday, friday, Date(), "1500", true,
         "Este recibo pertenece al período 11, liquidado el 19/03/2026 y exportado. ¿Lo modifica igual?", 2},
        {"the period is not liquidated", Competence::Cars, Request::Change, monday, friday, deposit, "0", true, "", 0},
        {"the date lies outside the period", Competence::Cars, Request::Delete, Date::fromYmd(2026, 3, 2),
         Date::fromYmd(2026, 3, 6), deposit, "1500", true, "", 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        const QString suffix = QString::number(n);
        state.setFileName(TableId::Recibos, path("AUTOS/SELLADOS/REC" + suffix + ".DVK"));
        state.setFileName(TableId::RecibosM, path("MOTOS/SELLADOS/REC" + suffix + ".DVK"));
        state.setFileName(TableId::Periodos, path("General/Peri" + suffix + ".DVK"));
        QFile::remove(path("ATER/1234-2026-11.csv"));
        if (c.exported)
            writeAgencyFile(path("ATER/1234-2026-11.csv"));
        storeValid(c.competence);
        {
            Session s(state);
            Table &periods = opened(s, TableId::Periodos);
            periods.clearBuffer();
            periods.buffer().setReal("ANIO", 2026);
            periods.buffer().setInteger("SEMANA", 11);
            periods.buffer().setDate("FECHADESDE", c.from);
            periods.buffer().setDate("FECHAHASTA", c.to);
            periods.buffer().setDate("FECHADEPOSITO", c.deposit);
            periods.buffer().setDecimal("SELLADOS", *Decimal::parse(QString::fromLatin1(c.tax)));
            ASSERT_TRUE(periods.add().isDone());
        }
        auto list = openList(c.competence);
        ASSERT_EQ(list->model()->rowCount(), 1);
        ASSERT_EQ(list->model()->recordAt(0)->date("FECHACOBRO"), collected);

        const bool asked = *c.question != 0;
        const bool goesOn = !asked || c.answer == 1;
        bool formOpened = false;
        if (goesOn && c.request == Request::Change)
            whenModal([&](QWidget *modal) {
                auto *form = modal->findChild<Sellados_ABM *>();
                ASSERT_NE(form, nullptr);
                formOpened = true;
                form->cancelButton()->click();
            });
        {
            ScriptedMessages script;
            if (asked)
                script.expect("Período liquidado", c.answer);
            if (goesOn && c.request == Request::Delete)
                script.expect(StdMsg::ConfirmDelete, MessageService::Answer::Yes);
            c.request == Request::Delete ? list->remove() : list->change();
            if (asked) {
                ASSERT_GE(script.shown().size(), 1);
                const MessageBoxRequest &q = script.shown()[0];
                EXPECT_EQ(q.text, QString::fromUtf8(c.question));
                EXPECT_EQ(q.icon, MessageIcon::Question);
                EXPECT_EQ(q.buttons, QStringList({"&Si", "&No"}));
                EXPECT_EQ(q.defaultButton, 2);
            }
        }
        EXPECT_EQ(formOpened, goesOn && c.request == Request::Change);
        EXPECT_EQ(receiptCount(c.competence), goesOn && c.request == Request::Delete ? 0 : 1);
    }
}

TEST_F(ReceiptScreens, MissingCategoryShowsABlankProcedureName)
{
    storeValid();
    {
        Session s(state);
        Table &rub = opened(s, TableId::Rubros);
        rub.buffer().setInteger("ID", 10);
        ASSERT_TRUE(rub.fetch("x_id").isDone());
        ASSERT_TRUE(rub.remove().isDone());
    }
    auto list = openList(Competence::Cars);
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(cell(*list, 0, 4), "10");
    EXPECT_EQ(cell(*list, 0, 5), "");
    EXPECT_FALSE(list->chooseButton()->isVisible());
}

// A refused entry says why below the field, and the note stays through the
// focus coming back to the field, until the clerk's next key. What was typed
// stays as typed.
TEST_F(ReceiptScreens, RefusedEntriesSayWhyUntilTheNextKeyAndKeepWhatWasTyped)
{
    ScriptedMessages script;
    auto list = openList(Competence::Cars);
    bool checked = false;
    whenModal([&](QWidget *modal) {
        auto *form = modal->findChild<Sellados_ABM *>();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(modal));
        auto settle = [] {
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        };
        struct Case {
            ReceiptField field;
            QString typed;
            int key;
            QString why;   // part of the note
        };
        const Case cases[] = {
            {ReceiptField::CollectionDate, "31/02/2026", Qt::Key_Tab, QString::fromUtf8("«31/02/2026» no es una fecha válida")},
            {ReceiptField::CollectionDate, "01/01/1800", Qt::Key_Tab,
             QString::fromUtf8("«01/01/1800» está fuera de las fechas admitidas: escriba una fecha entre el 01/01/1801 y el 31/12/9999")},
            {ReceiptField::ActDate, "31/02/2026", Qt::Key_Return, QString::fromUtf8("no es una fecha válida")},
            {ReceiptField::Base, "123456789012", Qt::Key_Tab, QString::fromUtf8("hasta 11 cifras antes de los decimales")},
            {ReceiptField::Base, "1,500", Qt::Key_Tab, QString::fromUtf8("se puede leer de dos maneras")},
            {ReceiptField::Plate, "AB;12", Qt::Key_Tab, QString::fromUtf8("punto y coma")},
            {ReceiptField::Condition, "TITULAR;X", Qt::Key_Return, QString::fromUtf8("punto y coma")},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.typed.toStdString());
            auto *edit = static_cast<FieldEdit *>(form->control(c.field));
            edit->setFocus();
            settle();
            edit->selectAll();
            QTest::keyClicks(edit, c.typed);
            QTest::keyClick(edit, Qt::Key(c.key));
            settle();
            EXPECT_EQ(QApplication::focusWidget(), edit);
            EXPECT_EQ(edit->text(), c.typed);
            ASSERT_NE(RefusalNote::current(), nullptr);
            EXPECT_TRUE(RefusalNote::current()->isVisible());
            EXPECT_EQ(RefusalNote::current()->field(), edit);
            EXPECT_TRUE(RefusalNote::current()->text().contains(c.why)) << RefusalNote::current()->text().toStdString();
            // The next key takes the note away.
            QTest::keyClick(edit, Qt::Key_End);
            settle();
            EXPECT_EQ(RefusalNote::current(), nullptr);
            edit->clear();
        }
        checked = true;
        form->cancelButton()->click();
    });
    list->add();
    EXPECT_TRUE(checked);
}

// A plate comes out in capitals as it is typed; a tab or line break pasted
// into a name is refused with a note naming the field; a category whose
// capacity holds a ";" (written by another program) stops the save.
TEST_F(ReceiptScreens, PlatesTurnToCapitalsAndTextsTheAgencyFileCannotCarryAreRefused)
{
    {
        Session s(state);
        Table &rub = opened(s, TableId::Rubros);
        rub.buffer().setInteger("ID", 10);
        ASSERT_TRUE(rub.fetch("x_id").isDone());
        rub.buffer().setText("CONDICION", "Titular;X");
        ASSERT_TRUE(rub.put().isDone());
    }
    ScriptedMessages script;
    auto list = openList(Competence::Cars);
    bool checked = false;
    whenModal([&](QWidget *modal) {
        auto *form = modal->findChild<Sellados_ABM *>();
        ASSERT_NE(form, nullptr);
        (void)QTest::qWaitForWindowActive(modal);
        auto settle = [] {
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        };
        auto *plate = static_cast<FieldEdit *>(form->control(ReceiptField::Plate));
        plate->setFocus();
        settle();
        QTest::keyClicks(plate, "ab123cd");
        EXPECT_EQ(plate->text(), "AB123CD");

        for (const QString &pasted : {QStringLiteral("PEREZ\tJUAN"), QStringLiteral("PEREZ\r\nJUAN")}) {
            auto *name = static_cast<FieldEdit *>(form->control(ReceiptField::Name1));
            name->setFocus();
            settle();
            name->selectAll();
            QGuiApplication::clipboard()->setText(pasted);
            QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
            ASSERT_EQ(name->text(), pasted);
            QTest::keyClick(name, Qt::Key_Tab);
            settle();
            EXPECT_EQ(QApplication::focusWidget(), name);
            ASSERT_NE(RefusalNote::current(), nullptr);
            EXPECT_TRUE(RefusalNote::current()->text().startsWith(
                QString::fromUtf8("Nombre: El texto tiene un carácter de control")))
                << RefusalNote::current()->text().toStdString();
            RefusalNote::dismiss();
            name->clear();
        }

        form->control(ReceiptField::CategoryId)->setFocus();
        settle();
        script.expect(QStringLiteral("Posible ERROR"), QStringLiteral("&Corrige"));
        typeAndTab("10");
        settle();
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_TRUE(script.shown()[0].text.startsWith(
            QString::fromUtf8("La condición del rubro 10 («Titular;X») no puede copiarse al recibo. El punto y coma")))
            << script.shown()[0].text.toStdString();
        EXPECT_EQ(QApplication::focusWidget(), form->control(ReceiptField::CategoryId));
        EXPECT_EQ(static_cast<FieldEdit *>(form->control(ReceiptField::Condition))->text(), "");
        checked = true;
        script.expect(StdMsg::SaveChanges, MessageService::Answer::No);
        form->cancelButton()->click();
    });
    list->add();
    EXPECT_TRUE(checked);
    EXPECT_EQ(receiptCount(Competence::Cars), 0);
}

namespace {

// Room the line edit leaves for its text, as it lays the text out.
int textRoom(const FieldEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    return contents.marginsRemoved(edit->textMargins()).width() - 2 * 2;   // the edit's own margin
}

} // namespace

// The widest content of a field fits it, also in the bold type the focus
// highlight gives it, and the list's plate column fits the widest plate.
TEST_F(ReceiptScreens, WidestContentFitsEntriesAndColumns)
{
    {
        Session s(state);
        storeValid();
        Table &t = opened(s, TableId::Recibos);
        t.buffer().setInteger("NRORECIBO", 1);
        ASSERT_TRUE(t.fetch("x_Recibo").isDone());
        t.buffer().setText("DOMINIO", "WWWWWWWW");
        ASSERT_TRUE(t.put().isDone());
    }
    ScriptedMessages script;
    auto list = openList(Competence::Cars);
    EXPECT_GE(list->view()->columnWidth(3), ColumnAutoSize::fittingWidth(list->view(), 3));
    bool checked = false;
    whenModal([&](QWidget *modal) {
        auto *form = modal->findChild<Sellados_ABM *>();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(modal));
        const std::pair<ReceiptField, QString> widest[] = {
            {ReceiptField::Plate, "WWWWWWWW"},
            {ReceiptField::CollectionDate, "28/02/2026"},
            {ReceiptField::Base, "99,999,999,999.99"},
            {ReceiptField::Total, "-999,999,999.99"},
            {ReceiptField::Cuit1, "20-12345678-6"},
            {ReceiptField::CategoryId, "999999"},
        };
        for (const auto &[field, text] : widest) {
            SCOPED_TRACE(text.toStdString());
            auto *edit = static_cast<FieldEdit *>(form->control(field));
            edit->setText(text);
            const int unfocused = QFontMetrics(edit->font()).horizontalAdvance(edit->text());
            edit->setFocus();
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            EXPECT_TRUE(edit->font().bold());
            EXPECT_LE(unfocused, textRoom(edit));
            EXPECT_LE(QFontMetrics(edit->font()).horizontalAdvance(edit->text()) + 1, textRoom(edit));
        }
        checked = true;
        form->cancelButton()->click();
    });
    script.expect(StdMsg::SaveChanges, MessageService::Answer::No);
    list->change();
    EXPECT_TRUE(checked);
}

// The category and CUIT pickers open beside the field they fill, and a
// focused lookup button shows the highlight the fields have.
TEST_F(ReceiptScreens, PickersOpenBesideTheirFieldAndButtonsShowTheFocus)
{
    ScriptedMessages script;
    auto list = openList(Competence::Cars);
    int pickers = 0;
    whenModal([&](QWidget *modal) {
        auto *form = modal->findChild<Sellados_ABM *>();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(showActive(*modal));
        const std::pair<ReceiptField, ReceiptField> lookups[] = {
            {ReceiptField::CategoryLookup, ReceiptField::CategoryId},
            {ReceiptField::Cuit1Lookup, ReceiptField::Cuit1},
            {ReceiptField::Cuit2Lookup, ReceiptField::Cuit2},
        };
        for (const auto &[button, field] : lookups) {
            QWidget *lookup = form->control(button);
            ASSERT_TRUE(showActive(*modal));   // back from the previous picker
            lookup->setFocus();
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            FocusHighlight *highlight = FocusHighlight::install(*qApp);
            ASSERT_EQ(QApplication::focusWidget(), lookup);
            EXPECT_EQ(highlight->highlighted(lookup), lookup);
            EXPECT_EQ(lookup->palette().color(QPalette::Button), FocusHighlight::fillColour());
            // The field and its lookup button, side by side.
            const QRect fieldRect = QRect(form->control(field)->mapToGlobal(QPoint(0, 0)), form->control(field)->size())
                                        .united(QRect(lookup->mapToGlobal(QPoint(0, 0)), lookup->size()));
            whenModal([&, fieldRect](QWidget *picker) {
                ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
                const QRect at = picker->frameGeometry();
                EXPECT_FALSE(at.intersects(fieldRect)) << "the picker covers its field";
                EXPECT_TRUE(at.intersects(fieldRect.adjusted(-40, -40, 40, 40)))
                    << "the picker is not beside its field: " << at.x() << "," << at.y() << " field " << fieldRect.x()
                    << "," << fieldRect.y();
                ++pickers;
                picker->close();
            });
            QTest::keyClick(lookup, Qt::Key_Return);
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
        }
        form->cancelButton()->click();
    });
    list->add();
    EXPECT_EQ(pickers, 3);
}

// A lookup pressed from the keyboard: a choice puts the focus on the field
// after the button, so the next Enter goes on; Esc closes the lookup and
// leaves the field, the CUIT and its name, as they were.
TEST_F(ReceiptScreens, LookupsGoOnAfterAChoiceAndKeepTheValueOnEsc)
{
    ScriptedMessages script;
    auto list = openList(Competence::Cars);
    bool checked = false;
    whenModal([&](QWidget *modal) {
        auto *form = modal->findChild<Sellados_ABM *>();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(showActive(*modal));
        auto settle = [] {
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        };
        auto text = [form](ReceiptField f) { return static_cast<FieldEdit *>(form->control(f))->text(); };
        // The lookup button pressed with Space; `inPicker` acts in the list.
        auto pressLookup = [&](ReceiptField button, std::function<void(ListWindow *)> inPicker) {
            ASSERT_TRUE(showActive(*modal));
            form->control(button)->setFocus();
            settle();
            ASSERT_EQ(QApplication::focusWidget(), form->control(button));
            bool opened = false;
            whenModal([&](QWidget *picker) {
                auto *lookup = picker->findChild<ListWindow *>();
                ASSERT_NE(lookup, nullptr);
                (void)QTest::qWaitForWindowActive(picker);
                opened = true;
                inPicker(lookup);
            });
            QTest::keyClick(form->control(button), Qt::Key_Space);
            settle();
            EXPECT_TRUE(opened);
            EXPECT_EQ(QApplication::activeModalWidget(), modal);
            // The offscreen platform gives the activation back only when asked.
            ASSERT_TRUE(showActive(*modal));
            settle();
        };
        const auto choose = [](ListWindow *lookup) { lookup->chooseButton()->click(); };
        // Esc where the clerk's focus is; on a loaded machine the picker may not have it yet, and an Esc
        // to the form would ask the form's own question and hang the test.
        const auto escape = [](ListWindow *lookup) {
            QWidget *target = QApplication::focusWidget();
            if (!target || target->window() != lookup->window())
                target = lookup->window();
            QTest::keyClick(target, Qt::Key_Escape);
        };

        pressLookup(ReceiptField::CategoryLookup, choose);
        EXPECT_EQ(text(ReceiptField::CategoryId), "30");   // the first by name
        EXPECT_EQ(QApplication::focusWidget(), form->control(ReceiptField::CategoryId));
        press(Qt::Key_Return);   // goes on, no lookup opens again
        EXPECT_EQ(QApplication::focusWidget(), form->control(ReceiptField::Plate));

        pressLookup(ReceiptField::Cuit1Lookup, choose);
        EXPECT_EQ(text(ReceiptField::Cuit1), "20-12345678-6");
        EXPECT_EQ(text(ReceiptField::Name1), "PEREZ JUAN");
        EXPECT_EQ(QApplication::focusWidget(), form->control(ReceiptField::Cuit1));

        auto *cuit2 = static_cast<FieldEdit *>(form->control(ReceiptField::Cuit2));
        cuit2->setFocus();
        settle();
        typeAndTab("20123456786");
        ASSERT_EQ(text(ReceiptField::Name2), "PEREZ JUAN");
        pressLookup(ReceiptField::Cuit2Lookup, escape);
        EXPECT_EQ(text(ReceiptField::Cuit2), "20-12345678-6");
        EXPECT_EQ(text(ReceiptField::Name2), "PEREZ JUAN");
        EXPECT_FALSE(form->control(ReceiptField::Name2)->isEnabled());
        EXPECT_EQ(form->rules().receipt().text("CUIT_2"), "20123456786");
        EXPECT_EQ(QApplication::focusWidget(), form->control(ReceiptField::Cuit2Lookup));

        pressLookup(ReceiptField::CategoryLookup, escape);
        EXPECT_EQ(text(ReceiptField::CategoryId), "30");
        checked = true;
        script.expect(StdMsg::SaveChanges, MessageService::Answer::No);
        form->cancelButton()->click();
    });
    list->add();
    EXPECT_TRUE(checked);
}

// Coming back to a CUIT and leaving it unchanged keeps the name the clerk
// typed for it; a changed CUIT looks its name up again. Both ways back in:
// straight to the field, and through its lookup button.
TEST_F(ReceiptScreens, ANameTypedForANewCuitStaysWhenItsCuitIsLeftUnchanged)
{
    ScriptedMessages script;
    auto list = openList(Competence::Cars);
    bool checked = false;
    whenModal([&](QWidget *modal) {
        auto *form = modal->findChild<Sellados_ABM *>();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(showActive(*modal));
        auto text = [form](ReceiptField f) { return static_cast<FieldEdit *>(form->control(f))->text(); };
        auto back = [] {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
        };
        const struct {
            ReceiptField cuit, name;
        } parties[] = {{ReceiptField::Cuit1, ReceiptField::Name1}, {ReceiptField::Cuit2, ReceiptField::Name2}};
        for (const auto &p : parties) {
            SCOPED_TRACE(p.cuit == ReceiptField::Cuit1 ? "CUIT 1" : "CUIT 2");
            form->control(p.cuit)->setFocus();
            QCoreApplication::processEvents();
            typeAndTab("27222222228");                    // not in the directory
            ASSERT_EQ(QApplication::focusWidget(), form->control(p.name));
            EXPECT_TRUE(form->control(p.name)->isEnabled());
            QTest::keyClicks(QApplication::focusWidget(), "DIAZ LUIS");
            back();
            ASSERT_EQ(QApplication::focusWidget(), form->control(p.cuit));
            typeAndTab({});
            EXPECT_EQ(QApplication::focusWidget(), form->control(p.name));
            EXPECT_EQ(text(p.name), "DIAZ LUIS");
            back();
            back();                                       // its lookup button
            typeAndTab({});
            typeAndTab({});
            EXPECT_EQ(QApplication::focusWidget(), form->control(p.name));
            EXPECT_EQ(text(p.name), "DIAZ LUIS");
            // Another CUIT, also unknown: the name is for the clerk to type anew.
            back();
            typeAndTab("20000000019");
            EXPECT_EQ(text(p.name), "");
            EXPECT_TRUE(form->control(p.name)->isEnabled());
            // A CUIT the directory knows shows its name.
            back();
            typeAndTab("20123456786");
            EXPECT_EQ(text(p.name), "PEREZ JUAN");
            EXPECT_FALSE(form->control(p.name)->isEnabled());
        }
        checked = true;
        script.expect(StdMsg::SaveChanges, MessageService::Answer::No);
        form->cancelButton()->click();
    });
    list->add();
    EXPECT_TRUE(checked);
}

// A locator value that is none says why instead of doing nothing.
TEST_F(ReceiptScreens, RefusedLocatorValueSaysWhy)
{
    auto list = openList(Competence::Cars);
    FieldEdit *locator = list->locator();
    ASSERT_NE(locator, nullptr);
    locator->setFocus();
    QTest::keyClicks(locator, "31/02/2026");
    QTest::keyClick(locator, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_NE(RefusalNote::current(), nullptr);
    EXPECT_EQ(RefusalNote::current()->field(), locator);
    EXPECT_TRUE(RefusalNote::current()->text().contains(QString::fromUtf8("no es una fecha válida")));
    RefusalNote::dismiss();
}

// Every write of the receipt form, with the keys alone, is in the year's
// journal in the write's own transaction: the number reserved on opening,
// the receipt typed, a change of its plate, its delete, each with the values
// before and after as stored; the name typed for a new CUIT is in the
// directory's journal, under the same window.
TEST_F(ReceiptScreens, TheFormsAddChangeAndDeleteAreJournaledWithTheirValues)
{
    ScriptedMessages script;
    auto list = openList(Competence::Cars);
    whenModal([&](QWidget *modal) {
        auto *form = modal->findChild<Sellados_ABM *>();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(modal));
        form->control(ReceiptField::OrderNumber)->setFocus();
        QCoreApplication::processEvents();
        typeNewReceipt("10/03/2026", "AB123CD");
        ASSERT_EQ(QApplication::focusWidget(), form->saveButton());
        press(Qt::Key_Return);
    });
    list->add();
    ASSERT_EQ(list->model()->rowCount(), 1);
    list->selectRow(0);
    whenModal([&](QWidget *modal) {
        auto *form = modal->findChild<Sellados_ABM *>();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(modal));
        form->control(ReceiptField::OrderNumber)->setFocus();
        QCoreApplication::processEvents();
        for (int keys = 0; QApplication::focusWidget() != form->control(ReceiptField::Plate); ++keys) {
            ASSERT_LT(keys, 30) << "never reached the plate";
            typeAndTab({});
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        typeAndTab("AC456DE");
        for (int keys = 0; QApplication::focusWidget() != form->saveButton(); ++keys) {
            ASSERT_LT(keys, 30) << "never reached Grabar";
            typeAndTab({});
        }
        press(Qt::Key_Return);
    });
    list->change();
    list->selectRow(0);
    script.expect(StdMsg::ConfirmDelete, MessageService::Answer::Yes);
    list->remove();
    ASSERT_EQ(receiptCount(Competence::Cars), 0);

    Session s(state);
    Table &receipts = opened(s, TableId::Recibos);
    std::vector<JournalEntry> entries;
    JournalFilter ofReceipt;
    ofReceipt.recordKey = QStringLiteral("NRORECIBO=1");
    ASSERT_TRUE(receipts.readJournal(ofReceipt, [&entries](const JournalEntry &e) {
        entries.push_back(e);
        return true;
    }).isDone());
    const auto change = [](const JournalEntry &e, const QString &field) {
        for (const JournalChange &c : journal::parseChanges(e.changes))
            if (c.field == field)
                return std::make_pair(c.before.value_or(QStringLiteral("<ninguno>")), c.after.value_or(QStringLiteral("<ninguno>")));
        return std::make_pair(QStringLiteral("<sin cambio>"), QStringLiteral("<sin cambio>"));
    };
    using Pair = std::pair<QString, QString>;
    ASSERT_EQ(entries.size(), 4u);   // newest first
    EXPECT_EQ(entries[0].action, journal::deleted);
    EXPECT_EQ(change(entries[0], "DOMINIO"), Pair("AC456DE", "<ninguno>"));
    EXPECT_EQ(change(entries[0], "TOTAL"), Pair("1800", "<ninguno>"));
    EXPECT_EQ(entries[1].action, journal::changed);
    EXPECT_EQ(journal::parseChanges(entries[1].changes).size(), 1u);   // only the plate
    EXPECT_EQ(change(entries[1], "DOMINIO"), Pair("AB123CD", "AC456DE"));
    EXPECT_EQ(entries[2].action, journal::changed);   // the receipt typed into the reserved number
    EXPECT_EQ(change(entries[2], "BASEIMPONIBLE"), Pair("0", "100000"));
    EXPECT_EQ(change(entries[2], "FECHACOBRO"), Pair("", "2026-03-10"));
    EXPECT_EQ(change(entries[2], "CUIT_1"), Pair("", "20123456786"));
    EXPECT_EQ(change(entries[2], "NRORECIBO"), Pair("<sin cambio>", "<sin cambio>"));
    EXPECT_EQ(entries[3].action, journal::added);   // the number reserved on opening
    EXPECT_EQ(change(entries[3], "NRORECIBO"), Pair("<ninguno>", "1"));
    for (const JournalEntry &e : entries) {
        EXPECT_EQ(e.table, "Recibos");
        EXPECT_EQ(e.procedure, "Actualizando...Sellados");
        EXPECT_EQ(e.station, journal::station());
        EXPECT_FALSE(e.user.isEmpty());
    }
    EXPECT_TRUE(checkJournal(receipts).whole());

    Table &directory = opened(s, TableId::BaseCuit);
    JournalFilter ofName;
    ofName.recordKey = QStringLiteral("CUIT=20000000060");
    std::vector<JournalEntry> named;
    directory.readJournal(ofName, [&named](const JournalEntry &e) {
        named.push_back(e);
        return true;
    });
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].action, journal::added);
    EXPECT_EQ(change(named[0], "NOMBRE"), Pair("<ninguno>", "GOMEZ ANA"));
    EXPECT_EQ(named[0].procedure, "Actualizando...Sellados");
}
