#pragma once

#include "RankIndex.h"
#include "RankSource.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace dvk {

struct Sample {
    RankIndex::Position position;
    std::int64_t rank = 0;
};

struct KeySamples {
    const KeyDef *key = nullptr;   // of the shared declaration
    std::vector<Sample> samples;
    std::int64_t changes = 0;   // own writes applied since read
};

// Every key's samples for one filter.
struct SampleSet {
    std::vector<KeySamples> keys;
    std::int64_t total = 0;
    // Whether own writes have worn a key's samples out: read again.
    bool worn() const;
};

RankIndex::Position positionOf(const KeyDef &key, const Record &record);

// The samples of one store as one declaration orders it, for every
// connection of the process; `mutex` guards them. A worker reads them on
// readers of their own, each key's taken only while the store is still at
// the version the reading began at. A closed table's samples are kept with
// a connection of their own (the keeper, held by the store's side), so that
// the version they are marked with lasts until the next table.
class StoreSamples {
public:
    StoreSamples(const TableDef &declared, QString identity, std::unique_ptr<SampleStore> store);
    ~StoreSamples();
    StoreSamples(const StoreSamples &) = delete;
    StoreSamples &operator=(const StoreSamples &) = delete;

    const TableDef def;
    const QString id;

    // Guarded by the registry.
    int users = 0;
    std::uint64_t closedAt = 0;
    bool kept() const { return m_store->kept(); }

    std::mutex mutex;
    // Guarded by `mutex`.
    std::optional<StoreVersion> version;   // what every set describes
    std::map<QString, SampleSet> sets;   // by filter
    std::map<QString, RowFilter> filters;

    const KeySamples *samplesOf(const KeyDef &key, const QString &filter) const;
    bool working() const { return m_working; }

    // With `mutex` held: starts the worker on the filter's records, `first` key first.
    void startReading(const KeyDef &first, const RowFilter *filter);

    // With `mutex` held: a write of the process's own, as it moves every sample after it.
    void apply(bool insert, const Record &record);
    void forget();

    // Guarded by the registry: the keeper, lent to a table opening the
    // store or taken from one closing it.
    std::unique_ptr<StoreConnection> lendKeeper() { return m_store->lendKeeper(); }
    bool takeKeeper(std::unique_ptr<StoreConnection> &connection) { return m_store->takeKeeper(connection); }

private:
    // On the worker: every key's samples, the first key first, on as many
    // lanes (a reader and a thread each) as half the processors; each lane
    // reads its keys in one reading.
    void read(const std::vector<const KeyDef *> &order, const std::optional<RowFilter> &filter);

    void readKeys(const std::vector<const KeyDef *> &keys, const RowFilter *filter);

    const std::unique_ptr<SampleStore> m_store;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_working = false;
    std::thread m_worker;
};

// Every store's samples in the process, those of closed tables among them.
namespace storeSamples {
// The store's samples for a connection; with `create`, made when there are none.
std::shared_ptr<StoreSamples> join(const TableDef &def, RankSource &source, const QString &id, bool keep,
                                   bool create);
// A connection gone; the last one leaves the samples kept, or lets them go.
void leave(std::shared_ptr<StoreSamples> &samples);
void releaseIdle();
// The keeper of a closed table's samples, for a table opening the store.
std::unique_ptr<StoreConnection> takeIdleConnection(const TableDef &def, const QString &id);
// A closing table's connection, as the keeper of the samples it leaves.
bool keepConnection(StoreSamples &samples, std::unique_ptr<StoreConnection> &connection);
} // namespace storeSamples

} // namespace dvk
