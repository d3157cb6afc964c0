#pragma once

#include "PgConnection.h"
#include "PgSql.h"
#include "RankSource.h"
#include "StoreVersion.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace dvk {

// A table's version on the server: its row of dvk_tables, which every write
// transaction moves by one, with the table's own file on the server (a
// TRUNCATE or a table made again is another state even at the same count).
// Every connection of every station reads it alike. Nullopt when the table
// has no such row.
std::optional<StoreVersion> tableVersion(PgConnection &db, const PgSql &sql);

// The server's side of one table's shared samples: each reading on a
// connection of its own, the version now asked by all of them on one more,
// held while any reads. The version is kept by the server whether or not a
// table is open, so no connection needs to be kept for it.
class PgSamples final : public SampleStore {
public:
    PgSamples(QString server, QString table) : m_server(std::move(server)), m_table(std::move(table)) {}

    std::unique_ptr<SampleReader> reader(const TableDef &def) override;
    bool kept() const override { return true; }
    std::unique_ptr<StoreConnection> lendKeeper() override { return nullptr; }
    bool takeKeeper(std::unique_ptr<StoreConnection> &) override { return false; }

    // For the readers, which all go before the samples do.
    std::optional<StoreVersion> versionNow(const PgSql &sql);
    void readerGone();

private:
    const QString m_server;   // the connection URI
    const QString m_table;
    std::mutex m_mutex;
    int m_readers = 0;
    PgConnection m_now;
};

} // namespace dvk
