#pragma once

#include <QString>

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include <sys/types.h>

namespace SQLite {
class Database;
}

namespace dvk {

// The files this process holds open, and those of them found damaged or
// beside another file's -wal: such a file stays read-only for every window
// until the last one closes it.
struct OpenFiles {
    std::mutex mutex;
    std::map<QString, int> connections;   // by canonical path
    std::set<QString> damaged;
    std::set<QString> foreignLog;         // read as the file stands, without its -wal
};

OpenFiles &openFiles();
// One connection less to the file; the last one forgets its damage.
void releaseOpenFile(const QString &canonical);

using FileIdentity = std::pair<dev_t, ino_t>;
// The identity of a file on disk; nullopt when there is none.
std::optional<FileIdentity> fileIdentity(const QString &fileName);

// A table file's -wal and -shm as they stand on disk; each nullopt when absent.
struct LogFiles {
    std::optional<FileIdentity> wal, shm;
    bool operator==(const LogFiles &) const = default;
};
LogFiles logFilesOf(const QString &fileName);
// Whether the name is that of a table file's -wal or -shm.
bool isLogFileName(const QString &fileName);
// Whether the connection's file keeps a write-ahead log (and with it a -shm).
bool inWalMode(SQLite::Database &db);

} // namespace dvk
