#pragma once

#include "Progress.h"

namespace dvk {

// Long work made of steps, each a share of the whole, reported through one
// Progress as a thousandth of the work. Without a Progress it never cancels.
class ProgressPhase {
public:
    explicit ProgressPhase(Progress *progress) : m_progress(progress)
    {
        if (m_progress)
            m_progress->setTotal(scale);
    }
    // The next step covers the share from where the last one ended up to `end` (0..1).
    void begin(double end)
    {
        m_from = m_to;
        m_to = end;
    }
    // `fraction` of the current step is done; false once the clerk cancelled.
    bool report(double fraction)
    {
        if (!m_progress)
            return true;
        if (fraction < 0)
            fraction = 0;
        if (fraction > 1)
            fraction = 1;
        return m_progress->advance(std::int64_t((m_from + (m_to - m_from) * fraction) * scale));
    }

private:
    static constexpr std::int64_t scale = 1000;
    Progress *m_progress;
    double m_from = 0;
    double m_to = 0;
};

} // namespace dvk
