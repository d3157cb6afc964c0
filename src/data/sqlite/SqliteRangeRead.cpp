/*
 * Streams chosen fields of the records whose key's first field lies between two bounds, in key
 * order. readRange() prepares a statement of its own, binds the bounds through bindField() and
 * hands the visitor the same StatementRow for each step. The visitor ends the pass by returning
 * false; a failed prepare or step is thrown.
 */
#include "FieldRow.h"
#include "SqliteStore.h"
#include "TableSql.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <QStringList>
#include <memory>

namespace dvk {
namespace {

// Decimals go as cents and dates as day numbers, the forms readRow() decodes, so a bound compares
// with the column like with like.
void bindField(sqlite3_stmt *st, int position, const FieldValue &value)
{
    if (const auto *i = std::get_if<std::int64_t>(&value))
        sqlite3_bind_int64(st, position, *i);
    else if (const auto *r = std::get_if<double>(&value))
        sqlite3_bind_double(st, position, *r);
    else if (const auto *d = std::get_if<Decimal>(&value))
        sqlite3_bind_int64(st, position, d->cents());
    else if (const auto *day = std::get_if<Date>(&value))
        sqlite3_bind_int(st, position, day->dayNumber());
    else {
        const QByteArray utf8 = std::get<QString>(value).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text: utf8 is gone when this block ends, before
        // the statement is stepped.
        sqlite3_bind_text(st, position, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
}

struct Finalize {
    void operator()(sqlite3_stmt *st) const { sqlite3_finalize(st); }
};

// The statement's current row, read column by column in place.
class StatementRow final : public FieldRow {
public:
    explicit StatementRow(sqlite3_stmt *statement) : m_statement(statement) {}
    std::int64_t integer(int column) const override { return sqlite3_column_int64(m_statement, column); }
    double real(int column) const override { return sqlite3_column_double(m_statement, column); }
    std::string_view text(int column) const override
    {
        // The text is asked for before its length, so that the length is that of the UTF-8 form. A
        // NULL column gives an empty view. The view points into SQLite's memory and does not
        // outlive the row: a visitor that keeps it must copy it.
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return bytes ? std::string_view(bytes, size_t(sqlite3_column_bytes(m_statement, column))) : std::string_view();
    }

private:
    sqlite3_stmt *m_statement;
};

} // namespace

// Straight on SQLite's statement: a year's pass reads some hundreds of
// thousands of rows, and each column is read once, in place.
void SqliteStore::readRange(const KeyDef &key, const FieldValue &low, const FieldValue &high, const std::vector<int> &fields,
                          const std::function<bool(const FieldRow &)> &visit)
{
    if (key.parts.empty() || fields.empty())
        throw std::logic_error("a range is read over a key's first field, for at least one field");
    // Columns follow the order of fields, not of the table: with fields {4, 2}, column 0 of the
    // row is field 4.
    QStringList columns;
    for (int f : fields)
        columns << tableSql::quoted(m_def.fields[size_t(f)].name);
    const QString first = tableSql::quoted(m_def.fields[size_t(key.parts.front().field)].name);
    // BETWEEN includes both bounds, so low above high finds nothing. Later key fields only order
    // the rows.
    const QByteArray sql = QStringLiteral("SELECT %1 FROM records WHERE %2 BETWEEN ?1 AND ?2 ORDER BY %3")
                               .arg(columns.join(QStringLiteral(", ")), first, tableSql::keyOrder(m_def, key, false))
                               .toUtf8();
    sqlite3 *db = m_db->getHandle();
    sqlite3_stmt *raw = nullptr;
    if (const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &raw, nullptr); rc != SQLITE_OK)
        throw SQLite::Exception(db, rc);
    // Owned from here on, so the statement is finalized also when the visitor stops early or
    // throws.
    const std::unique_ptr<sqlite3_stmt, Finalize> st(raw);
    bindField(raw, 1, low);
    bindField(raw, 2, high);
    const StatementRow row(raw);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW)
        if (!visit(row))
            return;
    if (step != SQLITE_DONE)
        throw SQLite::Exception(db, step);
}

} // namespace dvk
