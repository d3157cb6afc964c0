#pragma once

#include "OpenFiles.h"
#include "RankSource.h"
#include "StoreVersion.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;
namespace SQLite {
class Database;
}

namespace dvk {

// How much of a file SQLite maps into memory, so the key indexes of a year
// stay in memory between reads.
constexpr std::int64_t fileMapSize = std::int64_t(1) << 30;

// A table file's version: the header of its write-ahead-log index as the
// connection's own mapping of it holds it now, its two copies read as
// SQLite reads them (first, barrier, second, equal, checksum right); nullopt
// for a connection without a log index. Every commit changes it, by one in
// its transaction counter. The index is made anew (and an empty log's header
// is the same whatever the file holds) only when no connection of any
// process has the file open, and samples live only while one of this
// process has it open: a table's or the samples' keeper.
std::optional<StoreVersion> fileVersion(sqlite3 *db);

// Which file: the same for every name of it.
std::optional<QString> fileStoreIdentity(const QString &fileName);

// A table's connection kept by the samples, with the -wal and -shm it uses.
struct KeptFileConnection final : StoreConnection {
    KeptFileConnection(std::unique_ptr<SQLite::Database> connection, const LogFiles &files);
    ~KeptFileConnection() override;
    std::unique_ptr<SQLite::Database> db;
    LogFiles logs;
};

// The SQLite side of one file's shared samples: readers on connections of
// their own, and the keeper, counted among the process's open files under
// `registered` while it is open.
class FileSamples final : public SampleStore {
public:
    FileSamples(std::string path, QString registered, bool keep);
    ~FileSamples() override;

    std::unique_ptr<SampleReader> reader(const TableDef &def) override;
    bool kept() const override { return m_keeper != nullptr; }
    // nullptr also when the -wal or -shm on disk are no longer those the
    // keeper used. Its count among the open files goes with it.
    std::unique_ptr<StoreConnection> lendKeeper() override;
    // The connection, still counted among the open files, is a KeptFileConnection.
    bool takeKeeper(std::unique_ptr<StoreConnection> &connection) override;

private:
    void openKeeper();
    void closeKeeper();

    const std::string m_path;
    const QString m_fileName;   // the same, for Qt's file calls
    const QString m_registered;
    std::unique_ptr<SQLite::Database> m_keeper;
    LogFiles m_logs;   // those the keeper uses
};

} // namespace dvk
