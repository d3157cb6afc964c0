#pragma once

#include "StandardMessage.h"

#include <QString>
#include <optional>

namespace dvk {

// How one pass of the export ended.
struct PassOutcome {
    enum class Kind {
        Completed,
        Cancelled,
        ReadFailed,    // a table could not be opened or read
        StoreFailed,   // the period could be neither added nor written back
        WriteFailed,   // a line of the file could not be written
        Refused,       // a stored record the file cannot carry; `refusal` tells which
    };
    Kind kind = Kind::Completed;
    std::optional<StandardMessage> error;   // set when failed
    QString refusal;

    static PassOutcome completed() { return {}; }
    static PassOutcome cancelled() { return {Kind::Cancelled, std::nullopt, {}}; }
    static PassOutcome failed(Kind kind, StandardMessage error) { return {kind, std::move(error), {}}; }
    static PassOutcome refused(QString why) { return {Kind::Refused, std::nullopt, std::move(why)}; }
    bool isCompleted() const { return kind == Kind::Completed; }
};

} // namespace dvk
