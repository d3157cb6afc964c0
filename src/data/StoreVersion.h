#pragma once

#include <array>
#include <cstdint>

namespace dvk {

// The state of a store as every connection of every process reads it alike:
// each commit moves it, by one in its count of commits. The engine fills it
// (with what its own commits change); two versions are equal only for the
// same state of the same store.
class StoreVersion {
public:
    using Words = std::array<std::uint32_t, 12>;

    StoreVersion() = default;
    StoreVersion(std::uint64_t commits, const Words &state) : m_commits(commits), m_state(state) {}

    std::uint64_t commits() const { return m_commits; }
    // Exactly one commit after `before`: none of anyone else's between.
    bool nextAfter(const StoreVersion &before) const { return m_commits == before.m_commits + 1; }

    bool operator==(const StoreVersion &) const = default;

private:
    std::uint64_t m_commits = 0;
    Words m_state{};
};

} // namespace dvk
