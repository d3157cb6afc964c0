/*
 * Measures durations, reduces samples to summary figures and runs shell commands for the
 * benchmarks. Failures of commands and checks meet in fail, which prints the program name and ends
 * the process, so callers need no error paths. The machine and memory figures come from Linux's
 * /proc.
 */
#include "Timing.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace bench {
namespace {
// Prefix of failure messages until setProgramName replaces it.
std::string programName = "bench";
}

double msSince(Clock::time_point start)
{
    return msBetween(start, Clock::now());
}

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double timeMs(const std::function<void()> &f)
{
    const auto start = Clock::now();
    f();
    return msSince(start);
}

// Takes the samples by value, so sorting leaves the caller's order alone. No samples give all
// zeros.
Stats stats(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    // The 90th percentile is a stored sample, not an interpolation: for n = 30 the index is 27 - 1
    // = 26, and for n = 5 it is 5 - 1 = 4, the maximum. The values follow the declaration order of
    // Stats.
    return {median, v[std::min(n - 1, size_t(std::ceil(0.9 * double(n))) - 1)], v.front(), v.back()};
}

void printStats(const char *label, const std::vector<double> &samples, double target, bool p90Too)
{
    const Stats s = stats(samples);
    std::printf("  %-52s median %9.3f ms  (min %.3f, p90 %.3f, max %.3f; n=%zu)", label, s.median, s.min, s.p90,
                s.max, samples.size());
    // A target of 0 prints no verdict. The comparison is strict, so a median equal to the target
    // counts as over.
    if (target > 0) {
        const bool under = s.median < target && (!p90Too || s.p90 < target);
        std::printf("  %s", under ? "under target" : "OVER TARGET");
        if (p90Too)
            std::printf(" (%.0f ms, median and p90)", target);
    }
    std::printf("\n");
    std::fflush(stdout);
}

void setProgramName(const char *name)
{
    programName = name;
}

void fail(const std::string &what)
{
    // Results already printed are flushed first, so they come out before the message. std::exit
    // does not unwind the callers' locals.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), what.c_str());
    std::exit(1);
}

void require(bool ok, const std::string &what)
{
    if (!ok)
        fail(what);
}

// Inside single quotes the shell takes everything literally except the quote itself, which is
// closed, escaped and reopened: it's becomes 'it'\''s'.
std::string shellQuoted(const QString &text)
{
    std::string out = "'";
    for (char c : text.toStdString())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string runCapture(const std::string &command)
{
    FILE *p = ::popen(command.c_str(), "r");
    require(p != nullptr, "cannot run: " + command);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    // pclose waits for the command and returns its status, so it comes after the output has been
    // read to its end.
    require(::pclose(p) == 0, "failed: " + command);
    return out;
}

// The time includes starting the shell.
double timeCommand(const std::string &command)
{
    int status = 0;
    const double ms = timeMs([&] { status = std::system(command.c_str()); });
    require(status == 0, "failed: " + command);
    return ms;
}

std::string cpuModel()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    // The text starts two characters after the colon, past the blank; the first processor listed
    // stands for all.
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0)
            return line.substr(line.find(':') + 2);
    return "unknown";
}

void printMachine()
{
    std::string nproc = runCapture("nproc");
    while (!nproc.empty() && nproc.back() == '\n')
        nproc.pop_back();
    std::printf("machine: nproc %s (%u hardware threads), %s; SQLite library %s\n", nproc.c_str(),
                std::thread::hardware_concurrency(), cpuModel().c_str(), sqlite3_libversion());
}

void warmFileCache(const QString &file)
{
    std::ifstream in(file.toStdString(), std::ios::binary);
    std::vector<char> chunk(1 << 20);
    // A short last block makes read fail but leaves gcount above 0, so the loop goes on once more;
    // a file that cannot be opened ends it at once.
    while (in.read(chunk.data(), std::streamsize(chunk.size())) || in.gcount() > 0) {
    }
}

double peakResidentMb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void resetPeakResident()
{
    // Writing 5 makes Linux set the peak back to the current resident size, not to zero.
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace bench
