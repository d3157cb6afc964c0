#pragma once

#include "OpenFiles.h"
#include "RankIndex.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace SQLite {
class Database;
}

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
// The header of the file's write-ahead-log index as the connection's own
// mapping of it holds it now: its two copies read as SQLite reads them
// (first, barrier, second, equal, checksum right); nullopt for a connection
// without a log index. Every commit changes it, by one in its transaction
// counter. The index is made anew (and an empty log's header is the same
// whatever the file holds) only when no connection of any process has the
// file open, and samples live only while one of this process has it open.
std::optional<RankIndex::FileState> fileState(sqlite3 *db);
// Transactions the state counts: one more for each commit.
std::uint32_t commitCount(const RankIndex::FileState &state);

// The samples of one file as one declaration orders it, for every
// connection of the process; `mutex` guards them. A worker reads them on
// connections of its own, each key's taken only while the file is still in
// the state the reading began in. A closed table's samples are
// kept with a connection of their own (the keeper), so that the log index,
// and with it the state they are marked with, lasts until the next table.
class FileSamples {
public:
    FileSamples(const TableDef &declared, FileIdentity identity, std::string path, QString registered, bool keep);
    ~FileSamples();
    FileSamples(const FileSamples &) = delete;
    FileSamples &operator=(const FileSamples &) = delete;

    const TableDef def;
    const FileIdentity id;

    // Guarded by the registry.
    int users = 0;
    std::uint64_t closedAt = 0;
    bool kept() const { return m_keeper != nullptr; }

    std::mutex mutex;
    // Guarded by `mutex`.
    std::optional<RankIndex::FileState> state;   // what every set describes
    std::map<QString, SampleSet> sets;   // by filter
    std::map<QString, RowFilter> filters;

    const KeySamples *samplesOf(const KeyDef &key, const QString &filter) const;
    bool working() const { return m_working; }

    // With `mutex` held: starts the worker on the filter's records, `first` key first.
    void startReading(const KeyDef &first, const RowFilter *filter);

    // With `mutex` held: a write of the process's own, as it moves every sample after it.
    void apply(bool insert, const Record &record);
    void forget();

    // Guarded by the registry. The keeper for a table opening the file, so
    // that it starts on pages already mapped and read; nullptr when there is
    // none, or when the -wal or -shm on disk are no longer those it used. Its
    // count among the process's open files goes with it.
    std::unique_ptr<SQLite::Database> lendKeeper();
    // A closing table's connection, still counted among the open files, as
    // the keeper when there is none; false when it stays with the table.
    bool takeKeeper(std::unique_ptr<SQLite::Database> &db, const LogFiles &logs);

private:
    // On the worker: every key's samples, the first key first, on as many
    // lanes (a connection and a thread each) as half the processors; each
    // lane reads its keys in one read transaction.
    void read(const std::vector<const KeyDef *> &order, const std::optional<RowFilter> &filter);

    void readKeys(const std::vector<const KeyDef *> &keys, const RowFilter *filter);

    void openKeeper();
    void closeKeeper();

    const std::string m_path;
    const QString m_fileName;   // the same, for Qt's file calls
    const QString m_registered;
    std::unique_ptr<SQLite::Database> m_keeper;
    LogFiles m_logs;   // those the keeper uses
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_working = false;
    std::thread m_worker;
};

// Every file's samples in the process, those of closed tables among them.
namespace fileSamples {
// The file's samples for a connection; with `create`, made when there are none.
std::shared_ptr<FileSamples> join(const TableDef &def, FileIdentity id, const std::string &path,
                                  const QString &registered, bool keep, bool create);
// A connection gone; the last one leaves the samples kept, or lets them go.
void leave(std::shared_ptr<FileSamples> &samples);
void releaseIdle();
// The keeper of a closed table's samples, for a table opening the file.
std::unique_ptr<SQLite::Database> takeIdleConnection(const TableDef &def, FileIdentity id);
// A closing table's connection, as the keeper of the samples it leaves.
bool keepConnection(FileSamples &samples, std::unique_ptr<SQLite::Database> &db, const LogFiles &logs);
} // namespace fileSamples

} // namespace dvk
