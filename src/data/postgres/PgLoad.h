#pragma once

#include "PgConnection.h"
#include "Journal.h"
#include "PgSql.h"
#include "TableDef.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace dvk {

// Records copied into tables of this system on the server in one
// transaction: nothing of it stays unless commit() returns. Each table is
// laid out already (by the table layer's open) and is locked against every
// writer from startTable() on. Failures throw PgError.
class PgLoad {
public:
    // The server's part of a location ("postgresql://HOST:PORT/DB").
    explicit PgLoad(const QString &server);
    ~PgLoad();
    PgLoad(const PgLoad &) = delete;
    PgLoad &operator=(const PgLoad &) = delete;

    // The table of `file`, its place in the working folder ("General/Peri2026.DVK").
    void startTable(const TableDef &def, const QString &file);
    // Stored at the record's own stored position, so equal keys keep their order.
    void add(const Record &rec);
    // The file's journal, oldest entry first, as it stands: the chain goes on
    // on the server where it stopped in the file.
    void addJournal(const JournalEntry &entry);
    // The current table's journal as this transaction sees it.
    JournalHead journalHead();

    // The current table as this transaction sees it: its records and the
    // sum, in cents, of each amount field (FieldType::Decimal, in field order).
    struct Totals {
        std::int64_t records = 0;
        std::vector<std::int64_t> sums;
        bool operator==(const Totals &) const = default;
    };
    Totals totals();
    static std::vector<int> amountFields(const TableDef &def);

    void commit();

private:
    static constexpr size_t batch = 250;
    void flush();
    void flushJournal();
    void finishTable();

    QString m_server;
    PgConnection m_db;
    const TableDef *m_def = nullptr;
    std::optional<PgSql> m_sql;
    std::vector<Record> m_pending;
    std::vector<JournalEntry> m_pendingJournal;
    bool m_done = false;
};

} // namespace dvk
