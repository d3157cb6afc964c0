/*
 * Drives list and form windows into stores, deletes and number reservations that fail because a
 * second SQLite connection holds the file's write lock. The message answers are scripted in the
 * order they fall due, and whatever must happen to a modal form is arranged beforehand, because
 * the form and its messages run inside the list's change(), remove() or add(). The lock is
 * released from a message hook when a retry should succeed, or held to the end when the clerk
 * gives up. Afterwards the stored data is read back to tell a real store from one that only looked
 * finished.
 */
#include "ActiveWindow.h"
#include "ModalDriver.h"
#include "ReceiptFixture.h"
#include "ScriptedMessages.h"

#include "PagedTableModel.h"
#include "Rubros_Ver.h"
#include "Rubros_abm.h"
#include "Sellados_ABM.h"
#include "Sellados_Ver.h"
#include "Table.h"

#include <QPushButton>
#include <QtTest/QTest>
#include <sqlite3.h>

using namespace dvk;

namespace {

// Another station writing to the file: it holds the write lock until released.
class WriteLock {
public:
    explicit WriteLock(const QString &fileName)
    {
        EXPECT_EQ(sqlite3_open(fileName.toUtf8().constData(), &m_db), SQLITE_OK);
        take();
    }
    ~WriteLock()
    {
        release();
        sqlite3_close(m_db);
    }
    // IMMEDIATE takes the write lock at once; a plain BEGIN would leave the file free until this
    // connection first wrote. No busy timeout is set here, so a writer already at work makes this
    // expectation fail straight away.
    void take() { EXPECT_EQ(sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK); }
    void release()
    {
        // Autocommit is 0 only while a transaction is open, so a second release does nothing. The
        // destructor relies on this after a test has already let go by hand.
        if (sqlite3_get_autocommit(m_db) == 0)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

private:
    // Owned by this object and closed in its destructor. The tests build the lock in place with
    // emplace(), so the handle keeps a single owner.
    sqlite3 *m_db = nullptr;
};

// Scripted answers that can act as a message comes up, before it is answered:
// the other station lets go while the clerk reads the question.
class ScriptedWithAction : public ScriptedMessages {
public:
    std::function<void(const MessageBoxRequest &)> onShown;
    int present(const MessageBoxRequest &request, QWidget *parent) override
    {
        // The hook runs before the scripted answer is returned, so a lock released here is already
        // gone when the caller acts on a "Yes".
        if (onShown)
            onShown(request);
        return ScriptedMessages::present(request, parent);
    }
};

bool is(const MessageBoxRequest &request, StdMsg id)
{
    return request.standardId == int(id);
}

class StoreFailures : public ReceiptFixture {
protected:
    void SetUp() override
    {
        // A lock is told at once instead of after the program's ten seconds.
        Table::setLockWait(20);
        ReceiptFixture::SetUp();
    }
    // The wait is set for the class, not for one table, so it would carry over into later tests of
    // the same process.
    void TearDown() override { Table::setLockWait(10000); }

    template <class List, class... Args> std::unique_ptr<List> openList(Args... args)
    {
        auto list = std::make_unique<List>(std::make_shared<Session>(state), args...);
        EXPECT_TRUE(list->prepare());
        EXPECT_TRUE(showActive(*list));
        return list;
    }

    // Runs `act` on the form that `start` opens, then presses its "Grabar".
    template <class Form> static void onForm(std::function<void(Form &)> act)
    {
        // `act` is captured by value because onForm returns before the form appears. A failed
        // ASSERT_NE leaves only this lambda, not the test.
        whenModal([act](QWidget *modal) {
            auto *form = modal->findChild<Form *>();
            ASSERT_NE(form, nullptr);
            act(*form);
            form->saveButton()->click();
        });
    }

    QString receipts() const { return state.fileName(TableId::Recibos); }
    QString categories() const { return state.fileName(TableId::Rubros); }

    // Reads through a session of its own rather than the list's, and returns the record by value
    // because the table goes away with that session. A fetch that isn't done gives nullopt.
    std::optional<Record> category(int id)
    {
        Session s(state);
        Table &t = opened(s, TableId::Rubros);
        t.clearBuffer();
        t.buffer().setInteger("ID", id);
        if (!t.fetch("x_id").isDone())
            return std::nullopt;
        return t.buffer();
    }
};

} // namespace

// "No" to retrying a failed store closes the form without its save question,
// for the receipt form and a plain one alike; "Sí" once the other station is
// done stores what was typed.
TEST_F(StoreFailures, AChangeThatCannotBeStoredIsRetriedOrGivenUp)
{
    storeValid();
    struct Case {
        const char *name;
        std::function<std::unique_ptr<ListWindow>()> open;
        QString file;
        // The two passes type different values, so "AB123CF" turning up in the file would show
        // that a given-up change was stored after all.
        std::function<void(QWidget *form, bool retry)> type;   // a change into the form
        std::function<QString()> stored;
        QString before, retried;
    };
    const Case cases[] = {
        {"receipt", [&] { return std::unique_ptr<ListWindow>(openList<Sellados_Ver>(Competence::Cars)); }, receipts(),
         [](QWidget *form, bool retry) {
             auto *edit = static_cast<FieldEdit *>(static_cast<Sellados_ABM *>(form)->control(ReceiptField::Plate));
             edit->setText(retry ? "AB123CE" : "AB123CF");
         },
         [&] { return stored(Competence::Cars, 1).value_or(Record(tableDef(TableId::Recibos))).text("DOMINIO"); },
         "AB123CD", "AB123CE"},
        {"category", [&] { return std::unique_ptr<ListWindow>(openList<Rubros_Ver>(Competence::Cars)); }, categories(),
         [](QWidget *form, bool retry) { static_cast<Rubros_abm *>(form)->field("CONDICION")->setText(retry ? "Nuevo" : "Otro"); },
         [&] { return category(10).value_or(Record(tableDef(TableId::Rubros))).text("CONDICION"); }, "Titular", "Nuevo"},
    };
    for (const Case &c : cases) {
        // Giving up comes first because both passes share the same record: a retry first would
        // leave "AB123CE" stored, and the given-up pass would no longer find "AB123CD".
        for (const bool retry : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (retry ? " retried" : " given up"));
            auto list = c.open();
            list->setTab(1);   // categories by code: category 10 first
            list->selectRow(0);
            std::optional<WriteLock> lock;
            ScriptedWithAction script;
            script.expect(StdMsg::UpdateError, MessageService::Answer::Ok);
            script.expect(StdMsg::UpdateRetry, retry ? MessageService::Answer::Yes : MessageService::Answer::No);
            script.onShown = [&](const MessageBoxRequest &m) {
                if (is(m, StdMsg::UpdateRetry) && retry)
                    lock->release();
            };
            onForm<FormWindow>([&](FormWindow &form) {
                c.type(&form, retry);
                // Locked only after the typing, so the form opens on a free file and the save
                // pressed next is the step that fails.
                lock.emplace(c.file);
            });
            list->change();
            lock.reset();
            EXPECT_EQ(script.pending(), 0);
            EXPECT_EQ(c.stored(), retry ? c.retried : c.before);
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        }
    }
}

TEST_F(StoreFailures, ADeleteThatCannotBeDoneIsRetriedOrGivenUp)
{
    storeValid();
    struct Case {
        const char *name;
        std::function<std::unique_ptr<ListWindow>()> open;
        QString file;
        std::function<bool()> stillThere;
    };
    const Case cases[] = {
        {"receipt", [&] { return std::unique_ptr<ListWindow>(openList<Sellados_Ver>(Competence::Cars)); }, receipts(),
         [&] { return stored(Competence::Cars, 1).has_value(); }},
        {"category", [&] { return std::unique_ptr<ListWindow>(openList<Rubros_Ver>(Competence::Cars)); }, categories(),
         [&] { return category(10).has_value(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto list = c.open();
        if (c.file == categories()) {
            list->setTab(1);   // by code: category 10 first
            list->selectRow(0);
        }
        // The list stays open across both passes, so the second also shows that a failed delete
        // leaves the row there to be deleted again. The retry must come last, since it removes the
        // record.
        for (const bool retry : {false, true}) {
            std::optional<WriteLock> lock;
            lock.emplace(c.file);
            ScriptedWithAction script;
            script.expect(StdMsg::ConfirmDelete, MessageService::Answer::Yes);
            script.expect(StdMsg::DeleteError, MessageService::Answer::Ok);
            script.expect(StdMsg::DeleteRetry, retry ? MessageService::Answer::Yes : MessageService::Answer::No);
            script.onShown = [&](const MessageBoxRequest &m) {
                if (is(m, StdMsg::DeleteRetry) && retry)
                    lock->release();
            };
            list->remove();
            lock.reset();
            EXPECT_EQ(script.pending(), 0);
            // Given up (retry false) expects the record to be there still; retried expects it
            // gone.
            EXPECT_EQ(c.stillThere(), !retry);
        }
    }
}

TEST_F(StoreFailures, ANumberThatCannotBeReservedIsAskedForAgain)
{
    auto list = openList<Sellados_Ver>(Competence::Cars);
    {
        ScriptedMessages script;
        script.expect(StdMsg::AutoNumberFailed, MessageService::Answer::No);
        // Held for the whole add(), so "No" must end it without a form opening. The enclosing
        // block frees the file before the count and the second half.
        WriteLock lock(receipts());
        list->add();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_EQ(receiptCount(Competence::Cars), 0);

    std::optional<WriteLock> lock;
    lock.emplace(receipts());
    ScriptedWithAction script;
    script.expect(StdMsg::AutoNumberFailed, MessageService::Answer::Yes);
    script.expect(StdMsg::AutoNumberFailed, MessageService::Answer::Yes);
    int asked = 0;
    script.onShown = [&](const MessageBoxRequest &m) {
        // The first message only counts (asked = 1) and its "Yes" meets the lock again; the second
        // (asked = 2) frees the file, so the third attempt gets the number.
        if (is(m, StdMsg::AutoNumberFailed) && ++asked == 2)
            lock->release();
    };
    QString proposed;
    whenModal([&](QWidget *modal) {
        auto *form = modal->findChild<Sellados_ABM *>();
        ASSERT_NE(form, nullptr);
        proposed = static_cast<FieldEdit *>(form->control(ReceiptField::OrderNumber))->text();
        form->cancelButton()->click();
    });
    list->add();
    lock.reset();
    // Also fails if no form opened, since `proposed` would still be empty. Getting "1" shows that
    // the failed attempts used up no number.
    EXPECT_EQ(proposed, "1");
    EXPECT_EQ(receiptCount(Competence::Cars), 0);   // the cancelled insert gave its number back
}

// An insert whose store fails keeps the form open (no retry can help a refused add) and stores once the file is free.
TEST_F(StoreFailures, ANewCategoryThatCannotBeAddedKeepsTheForm)
{
    auto list = openList<Rubros_Ver>(Competence::Cars);
    std::optional<WriteLock> lock;
    ScriptedMessages script;
    script.expect(StdMsg::AddError, MessageService::Answer::Ok);
    bool secondTry = false;
    whenModal([&](QWidget *modal) {
        auto *form = modal->findChild<Rubros_abm *>();
        ASSERT_NE(form, nullptr);
        form->field("ID")->setText("40");
        form->field("TRAMITE")->setText("Denuncia");
        lock.emplace(categories());
        form->saveButton()->click();
        // Checked between the two saves, while the lock is still held: the form must have survived
        // the refusal with its typed values, as the second save enters nothing again.
        EXPECT_TRUE(form->isVisible());
        lock->release();
        secondTry = true;
        form->saveButton()->click();
    });
    list->add();
    lock.reset();
    // Shows that the callback got as far as the second save, which a failed assertion inside it
    // would have prevented.
    EXPECT_TRUE(secondTry);
    EXPECT_EQ(script.pending(), 0);
    // ASSERT rather than EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(category(40).has_value());
    EXPECT_EQ(category(40)->text("TRAMITE"), "Denuncia");
}

// Closing a changed form, "Sí" to saving, and "No" to retrying the failed
// store: the form closes, asked once, the record as it was.
TEST_F(StoreFailures, GivingUpTheStoreOfTheClosingsSaveQuestionCloses)
{
    auto list = openList<Rubros_Ver>(Competence::Cars);
    list->setTab(1);
    list->selectRow(0);
    std::optional<WriteLock> lock;
    ScriptedMessages script;
    // The order matters: the closing's own question, then the failed store, then the offer to
    // retry. Nothing frees the file in between, so the store cannot succeed.
    script.expect(StdMsg::SaveChanges, MessageService::Answer::Yes);
    script.expect(StdMsg::UpdateError, MessageService::Answer::Ok);
    script.expect(StdMsg::UpdateRetry, MessageService::Answer::No);
    bool closed = false;
    whenModal([&](QWidget *modal) {
        auto *form = modal->findChild<Rubros_abm *>();
        ASSERT_NE(form, nullptr);
        form->field("CONDICION")->setText("Otro");
        lock.emplace(categories());
        // close() runs the whole exchange of messages before it returns, and gives false if the
        // form refused to close.
        closed = form->close();
    });
    list->change();
    lock.reset();
    EXPECT_TRUE(closed);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(category(10)->text("CONDICION"), "Titular");
}
