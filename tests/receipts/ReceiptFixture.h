/*
 * Fills the stores for receipt tests and drives the receipt rules without a real window.
 * ReceiptForm ties a session, a ScriptedWindow and the rules together: the rules call the window
 * to ask, pick or move the focus, and it answers from queues the test filled beforehand.
 * ReceiptFixture writes the settings and categories, builds forms for insert, change or view, and
 * reads results back through separate sessions, so that a check sees what was stored and not a
 * form's buffer.
 */
#pragma once

#include "ReceiptRules.h"
#include "StoreFixture.h"

#include <QSet>

#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

// GoogleTest finds this by argument lookup, so it must stay in QString's own namespace, the global
// one; without it a failed comparison would not print the text as a quoted string.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// The window side of a receipt form, played from a script: the answers to
// the messages, the categories and CUITs chosen in the pickers. Everything
// asked is recorded; a question the script did not expect fails the test.
class ScriptedWindow : public dvk::ReceiptWindow {
public:
    ScriptedWindow(dvk::Session &session, dvk::Competence competence) : m_session(session), m_competence(competence) {}

    // Null until ReceiptForm sets it, because the rules need the window for their own
    // construction.
    dvk::ReceiptRules *rules = nullptr;      // entered on every focus move, as the real window does
    std::deque<int> answers;
    std::vector<dvk::OwnMessage> asked;
    std::deque<std::optional<int>> categoryPicks;   // chosen id; nullopt: closed without a choice
    // The ID in the category buffer at the moment the list was asked for, which shows where the
    // list would start.
    std::vector<std::int64_t> categoryListStartedAt;
    std::deque<std::optional<QString>> cuitPicks;   // nullopt: closed without a choice
    std::vector<int> cuitPickers;
    std::vector<dvk::ReceiptField> focused;

    // The message is recorded before anything can fail, so a test can still inspect one it did not
    // expect. Answers are used up front first, one for each message.
    int ask(const dvk::OwnMessage &m) override
    {
        asked.push_back(m);
        // An access key two buttons share only moves the focus between them.
        QSet<QChar> keys;
        // Captions are separated by a bar and the letter after the ampersand is the access key:
        // "&Si|&No" gives s and n. Case is ignored, and a caption without a key is skipped.
        for (const QString &caption : m.buttons.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            const qsizetype at = caption.indexOf(QLatin1Char('&'));
            if (at < 0 || at + 1 >= caption.size())
                continue;
            const QChar key = caption[at + 1].toLower();
            if (keys.contains(key))
                ADD_FAILURE() << "access key shared by two buttons: " << m.buttons.toStdString();
            keys.insert(key);
        }
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected message: " << m.text.toStdString();
            // The default button lets the rules run on to their end after the failure is noted.
            return m.defaultButton;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // The choice is handed over in the session's category buffer, not as a return value: true
    // means the chosen record is now in it. Closing the list leaves the buffer as it was.
    bool pickCategory() override
    {
        dvk::Table &t = m_session.table(dvk::categoriesOf(m_competence));
        categoryListStartedAt.push_back(t.buffer().integer("ID"));
        if (categoryPicks.empty()) {
            ADD_FAILURE() << "unexpected category list";
            return false;
        }
        const std::optional<int> pick = categoryPicks.front();
        categoryPicks.pop_front();
        if (!pick)
            return false;
        t.clearBuffer();
        t.buffer().setInteger("ID", *pick);
        // An id that is not in the table gives false, the same result as a list closed without a
        // choice.
        return t.fetch("x_id").isDone();
    }

    std::optional<QString> pickCuit(int party) override
    {
        cuitPickers.push_back(party);
        if (cuitPicks.empty()) {
            ADD_FAILURE() << "unexpected CUIT picker";
            return std::nullopt;
        }
        const std::optional<QString> pick = cuitPicks.front();
        cuitPicks.pop_front();
        return pick;
    }

    void focusField(dvk::ReceiptField field) override
    {
        // Noted before the rules are entered, so any move that enter itself caused would be listed
        // after this one.
        focused.push_back(field);
        if (rules)
            rules->enter(field);
    }

    // Nothing is drawn here; tests read the record itself.
    void redisplay() override {}

    std::vector<QString> askedTexts() const
    {
        std::vector<QString> texts;
        for (const dvk::OwnMessage &m : asked)
            texts.push_back(m.text);
        return texts;
    }

private:
    dvk::Session &m_session;
    dvk::Competence m_competence;
};

// One receipt form on a session of its own, as a window started from the frame.
struct ReceiptForm {
    ReceiptForm(dvk::ProgramState &state, dvk::Competence competence)
        : session(state), window(session, competence), rules(session, competence, window)
    {
        // The window now points into this object, so a form must stay where it was built; the
        // fixture hands forms out by unique_ptr for that.
        window.rules = &rules;
        // A fixed today, equal to the collection date in fillValid, keeps results independent of
        // the day the tests run.
        rules.setClock([] { return dvk::Date::fromYmd(2026, 3, 10); });
    }

    // The same record as the buffer of receipts(): storedForm sets the key here and fetches there.
    dvk::Record &rec() { return rules.receipt(); }
    dvk::Table &receipts() { return session.table(dvk::receiptsOf(rules.competence())); }

    // The order matters: members are built as declared, the window refers to the session, and the
    // rules refer to both.
    dvk::Session session;
    ScriptedWindow window;
    dvk::ReceiptRules rules;
};

inline dvk::Decimal pesos(double amount)
{
    return dvk::Decimal::roundToCents(amount);
}

// A working folder with three categories, the two settings records (car
// registry 1234 with copies at 150.00, motorcycle registry 33000 with copies
// at 200.00) and one directory entry.
class ReceiptFixture : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        dvk::Session s(state);
        dvk::Table &rub = opened(s, dvk::TableId::Rubros);
        // Category 10 is the one fillValid uses. Category 30 differs by its blank second label and
        // zero minimum.
        addCategory(rub, 10, "Transferencia", "Vendedor", "Comprador", 1.5, "Titular", pesos(500));
        addCategory(rub, 20, "Inscripción", "Titular", "Condómino", 2.0, "Propietario", pesos(1000));
        addCategory(rub, 30, "Informe", "Solicitante", "", 1.5, "Solicitante", dvk::Decimal());
        dvk::Table &settings = opened(s, dvk::TableId::Dorvika);
        addSettings(settings, "*", 1234, pesos(150));
        addSettings(settings, "&", 33000, pesos(200));
        // This is the CUIT that fillValid gives the first party; the second party's, 20000000060,
        // is not in the directory.
        dvk::Table &cui = opened(s, dvk::TableId::BaseCuit);
        cui.clearBuffer();
        cui.buffer().setText("CUIT", "20123456786");
        cui.buffer().setText("NOMBRE", "PEREZ JUAN");
        ASSERT_TRUE(cui.add().isDone());
    }

    // A failed ASSERT leaves only this helper, and SetUp goes on with the next record.
    static void addCategory(dvk::Table &t, int id, const QString &tramite, const QString &label1,
                            const QString &label2, double rate, const QString &condition, dvk::Decimal minimum)
    {
        t.clearBuffer();
        t.buffer().setInteger("ID", id);
        t.buffer().setText("TRAMITE", tramite);
        t.buffer().setText("CUIT_1", label1);
        t.buffer().setText("CUIT_2", label2);
        t.buffer().setReal("ALICUOTA", rate);
        t.buffer().setText("CONDICION", condition);
        t.buffer().setDecimal("MINIMO", minimum);
        ASSERT_TRUE(t.add().isDone());
    }

    static void addSettings(dvk::Table &t, const QString &mark, double code, dvk::Decimal copyPrice)
    {
        t.clearBuffer();
        t.buffer().setText("DORVIKA", mark);
        t.buffer().setReal("CODIGO", code);
        t.buffer().setDecimal("VALORFOJA", copyPrice);
        t.buffer().setReal("ANO", 2026);
        ASSERT_TRUE(t.add().isDone());
    }

    // The mark "*" selects the car settings and "&" the motorcycle ones. The record is fetched
    // before the change so that put keeps its other fields.
    void setRegistryCode(const QString &mark, double code)
    {
        dvk::Session s(state);
        dvk::Table &t = opened(s, dvk::TableId::Dorvika);
        t.clearBuffer();
        t.buffer().setText("DORVIKA", mark);
        ASSERT_TRUE(t.fetch("x_Id").isDone());
        t.buffer().setReal("CODIGO", code);
        ASSERT_TRUE(t.put().isDone());
    }

    std::unique_ptr<ReceiptForm> form(dvk::Competence competence = dvk::Competence::Cars)
    {
        return std::make_unique<ReceiptForm>(state, competence);
    }

    // A form opened for insert on a receipt that passes every check:
    // category 10, base 100000 at 1.5 % = 1500.00, two copies at 150.00.
    std::unique_ptr<ReceiptForm> validInsert(dvk::Competence competence = dvk::Competence::Cars)
    {
        auto f = form(competence);
        // The form is opened first, since fillValid writes into its record and asks its rules for
        // the plate set and copy price.
        EXPECT_TRUE(f->rules.open(dvk::Request::Insert).isDone());
        fillValid(*f);
        return f;
    }

    static void fillValid(ReceiptForm &f)
    {
        dvk::Record &r = f.rec();
        r.setDate("FECHACOBRO", dvk::Date::fromYmd(2026, 3, 10));
        r.setDate("FECHAACTO", dvk::Date::fromYmd(2026, 3, 1));
        r.setInteger("ID_RUBRO", 10);
        // The plate follows the rules' set and not the competence: a car registry with a code from
        // 30000 up takes motorcycle plates.
        r.setText("DOMINIO", f.rules.plateSet() == dvk::PlateSet::Cars ? "AB123CD" : "123ABC");
        r.setText("CUIT_1", "20123456786");
        r.setText("CUIT_2", "20000000060");
        r.setText("CONDICION", "Titular");
        r.setReal("ALICUOTA", 1.5);
        r.setDecimal("BASEIMPONIBLE", pesos(100000));
        r.setReal("FOJAS", 2);
        // The tax of 1500.00 is above category 10's minimum of 500.00. Two copies cost 300.00 at
        // 150.00 each; a different price is taken to be 200.00, which gives 400.00.
        setAmounts(f, pesos(1500), {}, {}, f.rules.copyPrice() == pesos(150) ? pesos(300) : pesos(400));
        f.rules.refresh();
    }

    // Tax, fine, interest and copies fee, with the two sums that agree with them.
    static void setAmounts(ReceiptForm &f, dvk::Decimal tax, dvk::Decimal fine, dvk::Decimal interest, dvk::Decimal fee)
    {
        dvk::Record &r = f.rec();
        r.setDecimal("SELLADO", tax);
        r.setDecimal("MULTA", fine);
        r.setDecimal("INTERESES", interest);
        r.setDecimal("IMPORTEFOJAS", fee);
        // This sum leaves out the copies fee, which only TOTAL includes: for a valid car receipt
        // 1500.00 here and 1800.00 there.
        r.setDecimal("SELLADOCALC", tax + fine + interest);
        r.setDecimal("TOTAL", tax + fine + interest + fee);
    }

    // The stored receipt with the order number, read on a session of its own.
    std::optional<dvk::Record> stored(dvk::Competence competence, std::int64_t number)
    {
        dvk::Session s(state);
        dvk::Table &t = opened(s, dvk::receiptsOf(competence));
        t.clearBuffer();
        t.buffer().setInteger("NRORECIBO", number);
        if (!t.fetch("x_Recibo").isDone())
            return std::nullopt;
        // The record is copied into the result before the session ends. A number that is not
        // stored gives nullopt.
        return t.buffer();
    }

    std::int64_t receiptCount(dvk::Competence competence)
    {
        dvk::Session s(state);
        return opened(s, dvk::receiptsOf(competence)).count();
    }

    // A form opened for change or view on the stored receipt with the order number.
    std::unique_ptr<ReceiptForm> storedForm(dvk::Request request, std::int64_t number = 1,
                                            dvk::Competence competence = dvk::Competence::Cars)
    {
        auto f = form(competence);
        opened(f->session, dvk::receiptsOf(competence));
        // The stored receipt has to be in the buffer before the rules open it for change or view.
        f->receipts().clearBuffer();
        f->rec().setInteger("NRORECIBO", number);
        EXPECT_TRUE(f->receipts().fetch("x_Recibo").isDone());
        EXPECT_TRUE(f->rules.open(request).isDone());
        return f;
    }

    // A valid receipt stored through the form; its order number.
    std::int64_t storeValid(dvk::Competence competence = dvk::Competence::Cars)
    {
        // On empty stores the first call gives 1 and the next 2, with cars and motorcycles
        // numbered apart.
        auto f = validInsert(competence);
        const auto outcome = f->rules.save();
        EXPECT_EQ(outcome.kind, dvk::ReceiptRules::SaveOutcome::Kind::Stored);
        // A valid receipt is stored without a question, so callers need no scripted answers.
        EXPECT_TRUE(f->window.asked.empty());
        return f->rec().integer("NRORECIBO");
    }

    // The wanted text is printed with each of the other differences, to tell which message was
    // wrong.
    static void expectMessage(const dvk::OwnMessage &got, const dvk::OwnMessage &want)
    {
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.caption, want.caption) << want.text.toStdString();
        EXPECT_EQ(got.icon, want.icon) << want.text.toStdString();
        EXPECT_EQ(got.buttons, want.buttons) << want.text.toStdString();
        EXPECT_EQ(got.defaultButton, want.defaultButton) << want.text.toStdString();
    }

    // Gives nullopt when the directory has no entry for the CUIT.
    std::optional<QString> directoryName(const QString &cuit)
    {
        dvk::Session s(state);
        opened(s, dvk::TableId::BaseCuit);
        return dvk::CuitDirectory(s).nameOf(cuit);
    }
};
