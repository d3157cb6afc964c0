#pragma once

#include "Record.h"
#include "TableDef.h"
#include "TableTypes.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

namespace dvk {

// Where records stand in each key order, sampled: every `stride`-th position
// with the number of records before it, so the position of any key is one
// search among the samples plus a count of at most about `stride` records.
// The samples of a file are read by a worker thread on a connection of its
// own; the table's own writes move them, and a change made by another
// connection (the file's data version) drops them until they are read again.
// Not shared between threads, except with its own worker.
class RankIndex {
public:
    static constexpr std::int64_t stride = 256;
    // How much of a file SQLite maps into memory, so the key indexes of a
    // year stay in memory between reads.
    static constexpr std::int64_t mapSize = std::int64_t(1) << 30;

    explicit RankIndex(const TableDef &def);
    ~RankIndex();
    RankIndex(const RankIndex &) = delete;
    RankIndex &operator=(const RankIndex &) = delete;

    // Where the worker opens the file (a path or a URI, as the table's own
    // connection does), and with which flags.
    void attach(const std::string &name, int openFlags);
    void detach();   // stops the worker and forgets every sample

    // Takes up what the worker has finished and drops what the file's data
    // version (as the table's connection reads it now) no longer backs.
    // Then, with `start`, starts reading the samples of the filter's
    // records, every key, unless they are read or being read.
    void refresh(std::int64_t dataVersion, const RowFilter *filter, bool start);
    // Below this many records a count walks little enough without samples.
    static constexpr std::int64_t worthSampling = 4 * stride;

    // A sampled position, the records before it, and the record to bind.
    struct Anchor {
        Record position;   // key fields and stored position only
        std::int64_t rank = 0;
    };
    // Whether samples for the key and filter are in hand.
    bool ready(const KeyDef &key, const RowFilter *filter) const;
    // The nearest sample at or before the bound (Kind::Key or Kind::Row);
    // nullopt when the bound lies before every sample (count from the start).
    std::optional<Anchor> anchorBefore(const KeyDef &key, const RowFilter *filter, const Bound &bound) const;
    // The nearest sample at or before the offset; nullopt before the first.
    std::optional<Anchor> anchorAt(const KeyDef &key, const RowFilter *filter, std::int64_t offset) const;
    // How many records the filter lets through; nullopt when not sampled.
    std::optional<std::int64_t> total(const RowFilter *filter) const;

    // The table's own writes, as they happen inside its transaction:
    // applied when it commits, and a rollback drops every sample.
    void inserted(const Record &stored);
    void removed(const Record &stored);
    void begin();
    void committed();
    void rolledBack(bool whole);   // whole: the transaction, not a savepoint in it

    // Sort positions as SQLite orders the key: exact, so counts are exact.
    using SortValue = std::variant<std::int64_t, double, QByteArray>;
    struct Position {
        std::vector<SortValue> values;
        std::int64_t rowId = 0;
    };
    static int compare(const KeyDef &key, const Position &a, const Position &b, bool withRow);

private:
    struct Sample {
        Position position;
        std::int64_t rank = 0;
    };
    struct KeySamples {
        const KeyDef *key = nullptr;
        std::vector<Sample> samples;
    };
    // Every key's samples for one filter, as of one state of the file.
    struct Set {
        std::vector<KeySamples> keys;
        std::int64_t total = 0;
        std::int64_t changes = 0;   // own writes applied since read
    };
    struct Change {
        bool insert;
        Record record;
    };
    class Worker;

    static QString filterName(const RowFilter *filter);
    Position positionOf(const KeyDef &key, const Record &record) const;
    Record recordOf(const KeyDef &key, const Position &position) const;
    const KeySamples *samplesOf(const KeyDef &key, const RowFilter *filter) const;
    void apply(const Change &change);
    void dropAll();

    const TableDef &m_def;
    std::string m_name;
    int m_openFlags = 0;
    std::map<QString, Set> m_sets;   // by filter
    std::map<QString, RowFilter> m_filters;
    std::vector<Change> m_pending;
    bool m_inTransaction = false;
    std::int64_t m_commits = 0;   // own commits that changed records
    std::optional<std::int64_t> m_dataVersion;
    std::unique_ptr<Worker> m_worker;
};

} // namespace dvk
