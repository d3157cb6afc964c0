#pragma once

#include "Journal.h"
#include "Record.h"
#include "TableDef.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace SQLite {
class Database;
}

namespace dvk {

// A table file as a backup holds a table kept elsewhere: laid out as the
// table layer lays out a new file, each record at its own stored position,
// the table's journal beside it, and no -wal, so the file is whole as it
// stands. Failures throw; tableErrorText() says what it was.
class TableCopyWriter {
public:
    // A new file at `file`, which must not exist, owned by `ownerKey`.
    TableCopyWriter(const TableDef &def, const QString &file, const QString &ownerKey);
    ~TableCopyWriter();
    TableCopyWriter(const TableCopyWriter &) = delete;
    TableCopyWriter &operator=(const TableCopyWriter &) = delete;

    void add(const Record &rec);
    void addJournal(const JournalEntry &entry);
    // Everything written, the file closed.
    void finish();

private:
    struct Statements;
    const TableDef &m_def;
    std::unique_ptr<SQLite::Database> m_db;
    std::unique_ptr<Statements> m_st;
};

// A copy read back whole for putting it elsewhere: records in stored order,
// then the journal oldest first. The file is never written.
namespace tableCopy {
void readRecords(const TableDef &def, const QString &file, const std::function<void(const Record &)> &visit);
void readJournal(const QString &file, const std::function<void(const JournalEntry &)> &visit);
// The records of every table of the file, by table name, as a check of a copy counts them.
std::map<QString, std::int64_t> recordCounts(const QString &file);
} // namespace tableCopy

} // namespace dvk
