/*
 * A script answers message boxes in the user's place, and these tests check both its answers and
 * its complaints. Expectations are queued first, then boxes are raised through the service, and
 * each matching box uses up the next expectation. Mismatches are reported as they occur and unused
 * expectations when the script is destroyed, which also restores the earlier presenter. That is
 * why the scripts live in inner blocks, with the list of failures declared outside them.
 */
#include "MessageService.h"
#include "ScriptedAnswers.h"

#include <gtest/gtest.h>

#include <optional>

using namespace dvk;
using Answer = MessageService::Answer;

namespace {

std::string s(const QString &q) { return q.toStdString(); }

// A bar separates the lines of the text and also the captions of the buttons. The last number is
// the default button counted from 1, so 2 means "&Corrige".
const OwnMessage kDoubtfulPlate{QStringLiteral("El dominio no tiene un formato válido.|Verifique."),
                                QStringLiteral("Posible ERROR"), MessageIcon::Exclamation,
                                QStringLiteral("&Acepta|&Corrige"), 2};

TEST(ScriptedAnswers, AnswersInOrderAndRecordsWhatWasShown)
{
    MessageService service;
    QStringList failures;
    {
        ScriptedAnswers script([&](const QString &f) { failures << f; }, service);
        // An answer can be given as a button's caption, as a standard answer or as a number
        // counted from 1. "&Corrige" is the second caption of its box, so `ask()` returns 2 for
        // it.
        script.expect(QStringLiteral("Posible ERROR"), QStringLiteral("&Corrige"))
            .expect(StdMsg::SaveChanges, Answer::No)
            .expect(QStringLiteral("VERIFIQUE"), 1);

        EXPECT_EQ(service.ask(kDoubtfulPlate), 2);
        EXPECT_EQ(service.show(StandardMessage{StdMsg::SaveChanges, {}, {}, {}, {}}), Answer::No);
        // The default here is 2 and the script says 1, so the result shows that the script
        // answered and not the default.
        EXPECT_EQ(service.ask({QStringLiteral("¿Es exento?"), QStringLiteral("VERIFIQUE"), MessageIcon::Exclamation,
                               QStringLiteral("&Si|&No"), 2}),
                  1);

        ASSERT_EQ(script.shown().size(), 3);
        const MessageBoxRequest &plate = script.shown().at(0);
        // Own messages carry the number 0, which tells them from standard ones in the record.
        EXPECT_EQ(plate.standardId, 0);
        EXPECT_EQ(s(plate.caption), "Posible ERROR");
        EXPECT_EQ(s(plate.text), "El dominio no tiene un formato válido.\nVerifique.");
        EXPECT_EQ(plate.icon, MessageIcon::Exclamation);
        EXPECT_EQ(plate.buttons, QStringList({QStringLiteral("&Acepta"), QStringLiteral("&Corrige")}));
        EXPECT_EQ(plate.defaultButton, 2);
        const MessageBoxRequest &save = script.shown().at(1);
        EXPECT_EQ(save.standardId, static_cast<int>(StdMsg::SaveChanges));
        EXPECT_EQ(s(save.caption), "Guardar Registro");
        EXPECT_EQ(script.pending(), 0);
    }
    // Checked after the block because the script's end can still add failures.
    EXPECT_TRUE(failures.isEmpty()) << s(failures.join(QLatin1Char('\n')));
}

struct FailureCase {
    const char *name;
    // Queues the case's expectations on a fresh script before any box is shown.
    std::function<void(ScriptedAnswers &)> script;
    bool standard;          // show "Guardar Registro" instead of the plate doubt
    std::optional<int> answer;  // the button the code under test gets; none when nothing is shown
    int failures;           // counted once the script has ended
};

void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }

class ScriptedAnswersFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ScriptedAnswersFailure, IsReportedAndTheDefaultButtonAnswers)
{
    const FailureCase c = GetParam();
    MessageService service;
    QStringList failures;
    {
        ScriptedAnswers script([&](const QString &f) { failures << f; }, service);
        c.script(script);
        if (c.answer && c.standard) {
            const Answer a = service.show(StandardMessage{StdMsg::SaveChanges, {}, {}, {}, {}});
            // The answer is turned back into its button number so that standard and own boxes can
            // share one expected field.
            EXPECT_EQ(MessageService::buttonFor(ButtonSet::YesNoCancel, a), *c.answer);
        } else if (c.answer) {
            EXPECT_EQ(service.ask(kDoubtfulPlate), *c.answer);
        }
    }
    EXPECT_EQ(failures.size(), c.failures) << s(failures.join(QLatin1Char('\n')));
    // The first failure must identify the box that was shown. When no box was raised there is
    // nothing to identify, and the only failure is the unused expectation.
    if (c.answer && !failures.isEmpty()) {
        EXPECT_TRUE(failures.first().contains(c.standard ? QStringLiteral("38") : QStringLiteral("Posible ERROR")))
            << s(failures.first());
    }
}

// A box that does not match leaves its expectation queued, so such cases count 2: the mismatch,
// and the expectation left over at the end. A box that matches but whose answer is impossible,
// such as button 3 of two, uses the expectation up and counts 1. In either case the code under
// test gets the default, 2 for the plate and 3 for the standard box.
INSTANTIATE_TEST_SUITE_P(
    Failures, ScriptedAnswersFailure,
    ::testing::Values(
        FailureCase{"NothingExpected", [](ScriptedAnswers &) {}, false, 2, 1},
        FailureCase{"AnotherCaptionExpected", [](ScriptedAnswers &a) { a.expect(QStringLiteral("VERIFIQUE"), 1); },
                    false, 2, 2},
        FailureCase{"ButtonBeyondTheBox", [](ScriptedAnswers &a) { a.expect(QStringLiteral("Posible ERROR"), 3); },
                    false, 2, 1},
        FailureCase{"NoButtonOfThatCaption",
                    [](ScriptedAnswers &a) { a.expect(QStringLiteral("Posible ERROR"), QStringLiteral("&Borra")); },
                    false, 2, 1},
        FailureCase{"StandardExpectedOwnShown", [](ScriptedAnswers &a) { a.expect(StdMsg::SaveChanges, Answer::Yes); },
                    false, 2, 2},
        FailureCase{"OwnExpectedStandardShown", [](ScriptedAnswers &a) { a.expect(QStringLiteral("Guardar Registro"), 1); },
                    true, 3, 2},
        FailureCase{"ExpectedNeverShown", [](ScriptedAnswers &a) { a.expect(QStringLiteral("VERIFIQUE"), 1); },
                    false, std::nullopt, 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ScriptedAnswers, AnAnswerMissingFromTheStandardSetIsReported)
{
    MessageService service;
    QStringList failures;
    {
        ScriptedAnswers script([&](const QString &f) { failures << f; }, service);
        // The box has no Cancel button, so the script reports this once and the box's default,
        // Yes, is returned. The expectation is used up, otherwise a second failure would follow.
        script.expect(StdMsg::ConfirmDelete, Answer::Cancel);
        EXPECT_EQ(service.show(StandardMessage{StdMsg::ConfirmDelete, {}, {}, {}, {}}), Answer::Yes);
    }
    EXPECT_EQ(failures.size(), 1);
}

TEST(ScriptedAnswers, EndingGivesTheServiceBackToThePreviousPresenter)
{
    MessageService service;
    QStringList failures;
    auto report = [&](const QString &f) { failures << f; };
    {
        ScriptedAnswers outer(report, service);
        outer.expect(QStringLiteral("Posible ERROR"), 1);
        {
            // The inner script takes over the service while it lives. The outer one expects the
            // same caption but answers 1 instead of 2, so each result shows which script replied.
            ScriptedAnswers inner(report, service);
            inner.expect(QStringLiteral("Posible ERROR"), 2);
            EXPECT_EQ(service.ask(kDoubtfulPlate), 2);
        }
        // Each script gives back the presenter it found, so scripts must end in the reverse order
        // of their creation.
        EXPECT_EQ(service.presenter(), &outer);
        EXPECT_EQ(service.ask(kDoubtfulPlate), 1);
    }
    EXPECT_EQ(service.presenter(), nullptr);
    EXPECT_TRUE(failures.isEmpty()) << s(failures.join(QLatin1Char('\n')));
}

} // namespace
