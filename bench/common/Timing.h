#pragma once

// Timing, statistics and process helpers shared by the benchmarks.
#include <QString>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start);
double msBetween(Clock::time_point from, Clock::time_point to);
double timeMs(const std::function<void()> &f);

struct Stats {
    double median = 0, p90 = 0, min = 0, max = 0;
};

Stats stats(std::vector<double> samples);

// One line: label, median, min, p90, max, count. With a target, whether the
// median is under it; with p90Too, the p90 as well.
void printStats(const char *label, const std::vector<double> &samples, double target = 0, bool p90Too = false);

// The name that prefixes failure messages ("bench_store: ...").
void setProgramName(const char *name);
[[noreturn]] void fail(const std::string &what);
void require(bool ok, const std::string &what);

std::string shellQuoted(const QString &text);
// Runs a shell command and answers its standard output; fails unless it exits with 0.
std::string runCapture(const std::string &command);
double timeCommand(const std::string &command);

std::string cpuModel();
// "machine: nproc ..., CPU; SQLite library ..."
void printMachine();

// The largest resident size of this process since it started or since the
// last reset, in MB (Linux).
double peakResidentMb();
void resetPeakResident();

// Reads a file once so that later figures come from the operating system's
// cache and not from the disk.
void warmFileCache(const QString &file);

} // namespace bench
