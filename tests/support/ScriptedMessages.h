#pragma once

#include "ScriptedAnswers.h"

#include <gtest/gtest.h>

// Scripted answers whose every failure (an unexpected message, a wrong
// answer, an expected message never shown) fails the running test.
class ScriptedMessages : public dvk::ScriptedAnswers {
public:
    explicit ScriptedMessages(dvk::MessageService &service = dvk::messages())
        : ScriptedAnswers([](const QString &failure) { ADD_FAILURE() << failure.toStdString(); }, service)
    {
    }
};
