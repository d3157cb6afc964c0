#pragma once

#include <QString>
#include <cstdint>

namespace dvk::faults {

// What restores killed with SIGKILL left after the next start's settlement:
// every figure after the first five must be 0.
struct RestoreFigures {
    int runs = 0;
    int nothingToSettle = 0;   // killed before its journal was written or after it was removed
    int undone = 0;          // settled back to the data as it was
    int completed = 0;       // settled forward to the archive's
    int finished = 0;        // the restore ended before the kill
    int mixed = 0;           // tables of both data sets
    int missing = 0;         // a table file of neither set's list, DORVIKA.TPS first among them
    int failedSettlements = 0;
    int wholeMs = 0;         // one restore, start to end
    int renamesUs = 0;       // of it, from the journal written to the end
    QString error;
};

// Restores alternately an archive of one data set over the other: once killed before each of its steps,
// `runs` times at a random moment of a whole restore, `runs` times at a random moment after its journal was
// written; settles as a start does after each.
RestoreFigures killWhileRestoring(const QString &child, const QString &folder, int receipts, int runs, std::uint32_t seed);

} // namespace dvk::faults
