/*
 * Chooses a set of plate patterns by competence and registry code, then accepts a plate when it
 * fits one of them at every position.
 */
#include "PlateCheck.h"

#include <array>
#include <span>

namespace dvk {
namespace {

// Every pattern must have exactly this many characters, because matches indexes them without
// testing their length.
constexpr int plateWidth = 8;

// L: capital letter, D: digit, blank: a space.
constexpr std::array<const char *, 3> carPatterns{"LDDDDDDD", "LLLDDD  ", "LLDDDLL "};
constexpr std::array<const char *, 2> motorcyclePatterns{"DDDLLL  ", "LDDDLLL "};

bool fits(QChar c, char wanted)
{
    const char16_t u = c.unicode();
    switch (wanted) {
    case 'L': return u >= u'A' && u <= u'Z';
    case 'D': return u >= u'0' && u <= u'9';
    default: return u == u' ';
    }
}

bool matches(const QString &plate, const char *pattern)
{
    for (int i = 0; i < plateWidth; ++i) {
        // A shorter plate is read as if padded with blanks: "ABC123" fits "LLLDDD  ".
        const QChar c = i < plate.size() ? plate[i] : QLatin1Char(' ');
        if (!fits(c, pattern[i]))
            return false;
    }
    return true;
}

} // namespace

PlateSet plateSetFor(Competence competence, double registryCode)
{
    if (competence == Competence::Motorcycles)
        return PlateSet::Motorcycles;
    return registryCode < 30000 ? PlateSet::Cars : PlateSet::Motorcycles;
}

bool plateFormatOk(const QString &plate, PlateSet set)
{
    // Refused here because matches looks at eight positions only and would ignore the rest. An
    // empty plate fits nothing, as each pattern starts with a letter or digit.
    if (plate.size() > plateWidth)
        return false;
    const std::span<const char *const> patterns =
        set == PlateSet::Cars ? std::span<const char *const>(carPatterns) : std::span<const char *const>(motorcyclePatterns);
    for (const char *pattern : patterns)
        if (matches(plate, pattern))
            return true;
    return false;
}

} // namespace dvk
