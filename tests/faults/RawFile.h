#pragma once

#include <QString>
#include <sqlite3.h>
#include <gtest/gtest.h>

// A connection of the store's own library, beside the table layer: what a
// second program, a tamperer or a crash leaves in a file.
class RawFile {
public:
    explicit RawFile(const QString &file)
    {
        EXPECT_EQ(sqlite3_open(file.toUtf8().constData(), &m_db), SQLITE_OK);
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~RawFile() { sqlite3_close(m_db); }
    RawFile(const RawFile &) = delete;
    RawFile &operator=(const RawFile &) = delete;

    int exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    // Closing will leave the -wal as a crash does.
    void leaveWalOnClose() { sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }
    sqlite3 *handle() { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};
