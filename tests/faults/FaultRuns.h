#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace dvk::faults {

// What a run of saving processes left: every figure but the first two and
// the wait must be 0.
struct Figures {
    int kills = 0;
    int acknowledged = 0;       // saves a process reported returned
    int lost = 0;               // acknowledged, not in the file afterwards
    int duplicates = 0;         // numbers held by more than one receipt
    int incomplete = 0;         // a number reserved without the rest of its receipt
    int integrityFailures = 0;  // checks of the file that did not say "ok"
    int unjournaled = 0;        // a receipt without its two entries, or an entry without its receipt
    int journalBreaks = 0;      // checks whose journal chain did not hold
    std::int64_t longestWaitMs = 0;
    QString error;              // a child that failed, or a file that did not open

    Figures &operator+=(const Figures &other);
};

// Starts a saving child `kills` times and kills it (SIGKILL) at a random
// moment of its first `withinMs` milliseconds; the file is checked after every kill.
Figures killWhileSaving(const QString &child, const QString &file, const QString &ownerKey, int kills, int withinMs,
                        std::uint32_t seed);
// `writers` children saving into one file for `ms` milliseconds at once.
Figures concurrentWriters(const QString &child, const QString &file, const QString &ownerKey, int writers, int ms);
// Checks the file against the numbers the children acknowledged.
void check(const QString &file, const QString &ownerKey, const QStringList &acknowledged, Figures &figures);

} // namespace dvk::faults
