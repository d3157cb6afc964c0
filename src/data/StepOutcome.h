#pragma once

#include <QString>

namespace dvk {

// How one step of a backup or restore ended; a failure says why in Spanish.
struct StepOutcome {
    enum class Kind { Done, Cancelled, Failed };
    Kind kind = Kind::Done;
    QString error;

    static StepOutcome done() { return {}; }
    static StepOutcome cancelled() { return {Kind::Cancelled, {}}; }
    static StepOutcome failed(const QString &why) { return {Kind::Failed, why}; }
    bool isDone() const { return kind == Kind::Done; }
    bool isCancelled() const { return kind == Kind::Cancelled; }
};

} // namespace dvk
