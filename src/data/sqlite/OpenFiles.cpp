/*
 * Keeps the process-wide record of open files, shared under one mutex, and tells files apart by
 * device and inode instead of by name. Whoever counts a connection there must release it once,
 * under the same canonical path.
 */
#include "OpenFiles.h"

#include <QFile>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sys/stat.h>

namespace dvk {

OpenFiles &openFiles()
{
    // Never destroyed: the samples' keepers, closed as the process ends,
    // still count on it.
    static OpenFiles &files = *new OpenFiles;
    return files;
}

void releaseOpenFile(const QString &canonical)
{
    OpenFiles &files = openFiles();
    const std::lock_guard lock(files.mutex);
    // With two connections the first release leaves 1 and keeps the marks; the second reaches 0
    // and clears them, so a later opening starts afresh.
    if (--files.connections[canonical] == 0) {
        files.connections.erase(canonical);
        files.damaged.erase(canonical);
        files.foreignLog.erase(canonical);
    }
}

std::optional<FileIdentity> fileIdentity(const QString &fileName)
{
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

LogFiles logFilesOf(const QString &fileName)
{
    return {fileIdentity(fileName + QStringLiteral("-wal")), fileIdentity(fileName + QStringLiteral("-shm"))};
}

bool isLogFileName(const QString &fileName)
{
    return fileName.endsWith(QLatin1String("-wal")) || fileName.endsWith(QLatin1String("-shm"));
}

bool inWalMode(SQLite::Database &db)
{
    SQLite::Statement mode(db, "PRAGMA journal_mode");
    return mode.executeStep() && mode.getColumn(0).getString() == "wal";
}

} // namespace dvk
