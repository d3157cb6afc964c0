#pragma once

#include "Record.h"
#include "StoreVersion.h"
#include "TableDef.h"
#include "TableTypes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace dvk {

class StoreSamples;
struct KeySamples;
class RankSource;
class StoreConnection;

// Where records stand in each key order, sampled: every `stride`-th position
// with the number of records before it, so the position of any key is one
// search among the samples plus a count of at most about `stride` records.
//
// The samples of a file are shared by every connection of the process to it
// and read by a worker thread on a connection of its own. Each set of samples
// is marked with the version of the store it describes, which every commit
// moves and which every connection of every process reads alike. A
// connection answers from the samples only while the store is at that
// version; the commits of the process's own tables move the samples on to
// the version they made, and any other change leaves them unused until they
// are read again. The samples of a closed table stay (with a connection that
// keeps the store's version as it is) for the next table opened on the store.
// The store's engine gives all it needs through a RankSource.
//
// One RankIndex belongs to one table connection and its thread.
class RankIndex {
public:
    static constexpr std::int64_t stride = 256;
    // Below this many records a count walks little enough without samples.
    static constexpr std::int64_t worthSampling = 4 * stride;

    explicit RankIndex(const TableDef &def);
    ~RankIndex();
    RankIndex(const RankIndex &) = delete;
    RankIndex &operator=(const RankIndex &) = delete;

    // The table's connection, open on its store; samples outlive it only
    // when writable. `source` outlives the attachment.
    void attach(RankSource &source, bool writable);
    void detach();

    // Starts reading the samples of the filter's records, `key` first, then
    // every other key, unless they are in hand or being read.
    void sample(const KeyDef &key, const RowFilter *filter);

    // A sampled position and the records before it; without a position, the
    // start of the key (no record before it).
    struct Anchor {
        std::optional<Record> position;   // key fields and stored position only
        std::int64_t rank = 0;
    };
    // Each nullopt when no samples of the key and filter describe the file now.
    bool ready(const KeyDef &key, const RowFilter *filter) const;
    // The nearest sample at or before the bound (Kind::Key or Kind::Row).
    std::optional<Anchor> anchorBefore(const KeyDef &key, const RowFilter *filter, const Bound &bound) const;
    // The nearest sample at or before the offset.
    std::optional<Anchor> anchorAt(const KeyDef &key, const RowFilter *filter, std::int64_t offset) const;
    // How many records the filter lets through.
    std::optional<std::int64_t> total(const RowFilter *filter) const;
    // The records before the bound (Kind::Key or Kind::Row), counted from
    // the nearest sample by the source.
    std::optional<std::int64_t> countBefore(const KeyDef &key, const Bound &bound, const RowFilter *filter);

    // The table's own writes, as they happen inside its transaction (begun
    // with the file's write lock held): applied to the samples when it commits.
    void begin();
    void inserted(const Record &stored);
    void removed(const Record &stored);
    void committed();
    void rolledBack(bool whole);   // whole: the transaction, not a savepoint in it

    // Closes what keeps the samples of closed tables: before anything
    // replaces table files.
    static void releaseIdleFiles();
    // The connection a closed table left on the store, for a table opening
    // it; nullptr when there is none.
    static std::unique_ptr<StoreConnection> idleConnection(const TableDef &def, const QString &store);
    // Before detaching: leaves the table's connection to the samples when
    // they have no keeper; false when it stays.
    bool keepConnection(std::unique_ptr<StoreConnection> &connection);

    // Sort positions as the store orders the key: exact, so counts are exact.
    using SortValue = std::variant<std::int64_t, double, QByteArray>;
    struct Position {
        std::vector<SortValue> values;
        std::int64_t rowId = 0;
    };
    static int compare(const KeyDef &key, const Position &a, const Position &b, bool withRow);

private:
    struct Change {
        bool insert;
        Record record;
    };

    std::optional<StoreVersion> version() const;
    // The key's samples while they describe the file as it is now, with
    // `lock` taken on them; nullptr when there are none such.
    const KeySamples *currentSamples(const KeyDef &key, const RowFilter *filter,
                                            std::unique_lock<std::mutex> &lock) const;
    Record recordOf(const KeyDef &key, const Position &position) const;
    // The file's samples other connections of the process hold; with
    // `create`, new ones when there are none. False when none are joined.
    bool join(bool create);

    const TableDef &m_def;
    RankSource *m_source = nullptr;
    bool m_writable = false;
    std::shared_ptr<StoreSamples> m_shared;
    std::vector<Change> m_pending;
    bool m_inTransaction = false;
    bool m_pendingUnsure = false;   // a savepoint was rolled back
    std::optional<StoreVersion> m_before;   // when the transaction began
};

} // namespace dvk
