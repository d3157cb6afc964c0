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

} // namespace dvk
