/*
 * Writes a table into a SQLite file of its own and reads such a file back. The writer lays the
 * file out, then keeps one transaction open from its constructor to finish(), so records and
 * journal entries are committed together or not at all. The record and journal readers open the
 * file read-only and hand over one row at a time through a callback.
 */
#include "TableCopy.h"

#include "JournalTable.h"
#include "SqliteFile.h"
#include "SqliteValue.h"
#include "TableLayout.h"
#include "TableSql.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QFile>
#include <QStringList>
#include <stdexcept>

namespace dvk {

namespace {

QString insertWithRowId(const TableDef &def)
{
    // The first mark is for the rowid, so three fields give four marks, in the order
    // recordColumns() names the columns.
    QStringList marks{QStringLiteral("?")};
    for (size_t i = 0; i < def.fields.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO records (%1) VALUES (%2)").arg(tableSql::recordColumns(def), marks.join(QStringLiteral(", ")));
}

} // namespace

struct TableCopyWriter::Statements {
    SQLite::Statement record;
    // Null until the first addJournal(), because the journal table may not exist before then and a
    // statement on it could not be prepared.
    std::unique_ptr<SQLite::Statement> journal;
};

TableCopyWriter::TableCopyWriter(const TableDef &def, const QString &file, const QString &ownerKey) : m_def(def)
{
    m_db = std::make_unique<SQLite::Database>(QFile::encodeName(file).toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // A file of its own from the start: nothing beside it to pack.
    m_db->exec("PRAGMA journal_mode = DELETE");
    // createIfEmpty() runs a transaction of its own, so it has to end before the BEGIN below:
    // SQLite does not nest them.
    TableLayout(def).createIfEmpty(*m_db, ownerKey);
    m_db->exec("BEGIN");
    m_st.reset(new Statements{SQLite::Statement(*m_db, insertWithRowId(def).toStdString()), nullptr});
}

// Without finish() the added rows are rolled back, but the layout stays in the file, as it was
// committed before them.
TableCopyWriter::~TableCopyWriter()
{
    m_st.reset();
    if (m_db && sqlite3_get_autocommit(m_db->getHandle()) == 0)
        m_db->exec("ROLLBACK");
}

void TableCopyWriter::add(const Record &rec)
{
    SQLite::Statement &st = m_st->record;
    st.bind(1, static_cast<std::int64_t>(rec.rowId()));
    for (int i = 0; i < rec.fieldCount(); ++i)
        bindValue(st, i + 2, rec.value(i));
    st.exec();
    st.reset();
}

void TableCopyWriter::addJournal(const JournalEntry &e)
{
    if (!m_st->journal) {
        journalTable::keep(*m_db);
        m_st->journal = std::make_unique<SQLite::Statement>(
            *m_db, journalTable::insertEntry().toStdString());
    }
    SQLite::Statement &st = *m_st->journal;
    journalTable::bindEntry(st, e);
    st.exec();
    st.reset();
}

void TableCopyWriter::finish()
{
    // The statements belong to the connection closed below, so they go first. add() and
    // addJournal() use m_st and must not be called after this. If COMMIT throws, m_db is still set
    // and the destructor rolls back what is open.
    m_st.reset();
    m_db->exec("COMMIT");
    m_db.reset();
}

namespace tableCopy {

void readRecords(const TableDef &def, const QString &file, const std::function<void(const Record &)> &visit)
{
    SQLite::Database db(QFile::encodeName(file).toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement st(db, QStringLiteral("SELECT %1 FROM records ORDER BY rowid").arg(tableSql::recordColumns(def)).toStdString());
    // One Record serves for all rows, so a visitor that needs it after returning has to copy it.
    Record rec(def);
    while (st.executeStep()) {
        rec.setRowId(st.getColumn(0).getInt64());
        for (int i = 0; i < rec.fieldCount(); ++i) {
            const SQLite::Column c = st.getColumn(i + 1);
            switch (def.fields[size_t(i)].type) {
            case FieldType::UInt8:
            case FieldType::UInt16:
            case FieldType::UInt32: rec.setStoredValue(i, std::int64_t(c.getInt64())); break;
            case FieldType::Real: rec.setStoredValue(i, c.getDouble()); break;
            case FieldType::Decimal: rec.setStoredValue(i, Decimal::fromCents(c.getInt64())); break;
            case FieldType::Date: rec.setStoredValue(i, Date::fromDayNumber(c.getInt())); break;
            case FieldType::Text: rec.setStoredValue(i, QString::fromUtf8(c.getText(), c.getBytes())); break;
            }
        }
        visit(rec);
    }
}

void readJournal(const QString &file, const std::function<void(const JournalEntry &)> &visit)
{
    SQLite::Database db(QFile::encodeName(file).toStdString(), SQLite::OPEN_READONLY);
    // A file without the journal table reads as an empty journal, not as a failure.
    if (!journalTable::exists(db))
        return;
    SQLite::Statement st(db, QStringLiteral("SELECT %1 FROM dvk_diario ORDER BY numero").arg(journalTable::columns).toStdString());
    while (st.executeStep()) {
        visit(journalTable::entryAt(st));
    }
}

std::map<QString, std::int64_t> recordCounts(const QString &file)
{
    SqliteFile db;
    std::map<QString, std::int64_t> counts;
    if (!db.open(file, SqliteFile::Mode::Check) || !db.countRecords(counts))
        throw std::runtime_error(db.error().toStdString());
    return counts;
}

} // namespace tableCopy
} // namespace dvk
