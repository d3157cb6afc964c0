#pragma once

#include "RankIndex.h"
#include "StoreVersion.h"
#include "TableDef.h"
#include "TableTypes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace dvk {

// A connection of the store's engine, kept by the samples of a closed table
// for the next table on the store.
class StoreConnection {
public:
    virtual ~StoreConnection() = default;
};

// One reading of samples on a connection of its own: one read transaction,
// from begin() until the reader goes. Used on the rank index's worker.
class SampleReader {
public:
    virtual ~SampleReader() = default;
    // Starts the reading; the version it sees until the end, nullopt when it
    // cannot tell (the reading is then given up).
    virtual std::optional<StoreVersion> begin() = 0;
    // The store's version now, whatever the reading sees.
    virtual std::optional<StoreVersion> versionNow() = 0;
    // Walks the filter's records in the key's order, giving `keep` every
    // `stride`-th position with the records before it. The records walked;
    // nullopt when `keep` stopped the walk by returning false.
    virtual std::optional<std::int64_t>
    walk(const KeyDef &key, const RowFilter *filter, std::int64_t stride,
         const std::function<bool(RankIndex::Position &&, std::int64_t rank)> &keep) = 0;
};

// The store's side of the samples every connection of the process to one
// store shares; it outlives the connections. With a keeper it holds a
// connection of its own so that the version the samples are marked with
// lasts while no table has the store open (SQLite forgets it otherwise).
class SampleStore {
public:
    virtual ~SampleStore() = default;
    // A reading, as `def` declares the store, on a connection of its own;
    // nullptr when none can be opened. `def` outlives the reader.
    virtual std::unique_ptr<SampleReader> reader(const TableDef &def) = 0;
    virtual bool kept() const = 0;
    // The keeper for a table opening the store, so that it starts where the
    // keeper stands; nullptr when there is none or it no longer fits the store.
    virtual std::unique_ptr<StoreConnection> lendKeeper() = 0;
    // A closing table's connection as the keeper when there is none; false
    // when it stays with the table.
    virtual bool takeKeeper(std::unique_ptr<StoreConnection> &connection) = 0;
};

// What one table connection gives its rank index.
class RankSource {
public:
    virtual ~RankSource() = default;
    // The store's version as this connection reads it now; nullopt without one.
    virtual std::optional<StoreVersion> version() = 0;
    // Which store the connection is on: connections to the same one share
    // samples. Nullopt when it cannot be told.
    virtual std::optional<QString> storeIdentity() = 0;
    // The store's side of new shared samples; `keep`: with a keeper.
    virtual std::unique_ptr<SampleStore> sampleStore(bool keep) = 0;
    // The records of a row bound's equal keys on the side of the stored
    // positions that `greater` names.
    virtual std::int64_t countRun(const KeyDef &key, const Bound &row, bool greater, bool inclusive,
                                  const RowFilter *filter) = 0;
    // The records from one bound to the other, as the table counts them.
    virtual std::int64_t countRange(const KeyDef &key, const Bound &from, const Bound &to,
                                    const RowFilter *filter) = 0;
};

} // namespace dvk
