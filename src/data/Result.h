#pragma once

#include "StandardMessage.h"

namespace dvk {

// What a table operation did. A failure carries the standard message that
// the layer above shows; the data layer itself never shows anything.
class Result {
public:
    enum class Kind { Done, Missing, Failed };

    static Result done() { return Result(Kind::Done); }
    static Result missing() { return Result(Kind::Missing); }
    static Result failed(StandardMessage message) { return Result(Kind::Failed, std::move(message)); }

    Kind kind() const { return m_kind; }
    bool isDone() const { return m_kind == Kind::Done; }
    bool isMissing() const { return m_kind == Kind::Missing; }
    bool isFailed() const { return m_kind == Kind::Failed; }
    const StandardMessage &error() const { return m_error; }

private:
    explicit Result(Kind kind, StandardMessage error = {}) : m_kind(kind), m_error(std::move(error)) {}
    Kind m_kind;
    StandardMessage m_error;
};

} // namespace dvk
