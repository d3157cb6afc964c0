#include "TableCopy.h"

#include "JournalTable.h"
#include "SqliteFile.h"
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

const char *const journalColumns = "numero, fecha, estacion, usuario, procedimiento, tabla, clave, accion, cambios, anterior, hash";

void bind(SQLite::Statement &st, int position, const FieldValue &value)
{
    std::visit(
        [&](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::int64_t>)
                st.bind(position, static_cast<std::int64_t>(v));
            else if constexpr (std::is_same_v<T, double>)
                st.bind(position, v);
            else if constexpr (std::is_same_v<T, Decimal>)
                st.bind(position, static_cast<std::int64_t>(v.cents()));
            else if constexpr (std::is_same_v<T, Date>)
                st.bind(position, v.dayNumber());
            else
                st.bind(position, v.toStdString());
        },
        value);
}

QString insertWithRowId(const TableDef &def)
{
    QStringList marks{QStringLiteral("?")};
    for (size_t i = 0; i < def.fields.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO records (%1) VALUES (%2)").arg(tableSql::recordColumns(def), marks.join(QStringLiteral(", ")));
}

} // namespace

struct TableCopyWriter::Statements {
    SQLite::Statement record;
    std::unique_ptr<SQLite::Statement> journal;
};

TableCopyWriter::TableCopyWriter(const TableDef &def, const QString &file, const QString &ownerKey) : m_def(def)
{
    m_db = std::make_unique<SQLite::Database>(QFile::encodeName(file).toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // A file of its own from the start: nothing beside it to pack.
    m_db->exec("PRAGMA journal_mode = DELETE");
    TableLayout(def).createIfEmpty(*m_db, ownerKey);
    m_db->exec("BEGIN");
    m_st.reset(new Statements{SQLite::Statement(*m_db, insertWithRowId(def).toStdString()), nullptr});
}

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
        bind(st, i + 2, rec.value(i));
    st.exec();
    st.reset();
}

void TableCopyWriter::addJournal(const JournalEntry &e)
{
    if (!m_st->journal) {
        journalTable::keep(*m_db);
        m_st->journal = std::make_unique<SQLite::Statement>(
            *m_db, QStringLiteral("INSERT INTO dvk_diario (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                       .arg(QLatin1String(journalColumns))
                       .toStdString());
    }
    SQLite::Statement &st = *m_st->journal;
    st.bind(1, static_cast<std::int64_t>(e.number));
    int n = 2;
    for (const QString *text : {&e.when, &e.station, &e.user, &e.procedure, &e.table, &e.recordKey, &e.action,
                                &e.changes, &e.previousHash, &e.hash})
        st.bind(n++, text->toStdString());
    st.exec();
    st.reset();
}

void TableCopyWriter::finish()
{
    m_st.reset();
    m_db->exec("COMMIT");
    m_db.reset();
}

namespace tableCopy {

void readRecords(const TableDef &def, const QString &file, const std::function<void(const Record &)> &visit)
{
    SQLite::Database db(QFile::encodeName(file).toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement st(db, QStringLiteral("SELECT %1 FROM records ORDER BY rowid").arg(tableSql::recordColumns(def)).toStdString());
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
    if (!journalTable::exists(db))
        return;
    SQLite::Statement st(db, QStringLiteral("SELECT %1 FROM dvk_diario ORDER BY numero").arg(QLatin1String(journalColumns)).toStdString());
    const auto text = [&](int c) { return QString::fromUtf8(st.getColumn(c).getText()); };
    while (st.executeStep()) {
        JournalEntry e;
        e.number = st.getColumn(0).getInt64();
        e.when = text(1);
        e.station = text(2);
        e.user = text(3);
        e.procedure = text(4);
        e.table = text(5);
        e.recordKey = text(6);
        e.action = text(7);
        e.changes = text(8);
        e.previousHash = text(9);
        e.hash = text(10);
        visit(e);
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
