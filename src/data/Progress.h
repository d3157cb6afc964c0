#pragma once

#include <cstdint>

namespace dvk {

// How long work tells how far it got, knowing nothing of windows.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void setTotal(std::int64_t total) = 0;
    // Returns false when the clerk cancelled: the work stops there.
    virtual bool advance(std::int64_t done) = 0;
};

// For work nobody watches: never cancelled.
class Unwatched final : public Progress {
public:
    void setTotal(std::int64_t) override {}
    bool advance(std::int64_t) override { return true; }
};

} // namespace dvk
