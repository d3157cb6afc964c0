#include "Table.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>

#include <map>

namespace dvk {
namespace {

constexpr int scanPageSize = 64;
constexpr int busyTimeoutMs = 10000;   // also the time given to a lock left behind
constexpr int autoNumberAttempts = 3;

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString columnType(FieldType type)
{
    switch (type) {
    case FieldType::Real: return QStringLiteral("REAL NOT NULL DEFAULT 0");
    case FieldType::Text: return QStringLiteral("TEXT NOT NULL DEFAULT '' COLLATE NOCASE");
    default: return QStringLiteral("INTEGER NOT NULL DEFAULT 0");
    }
}

QString createTableSql(const TableDef &def)
{
    QStringList columns;
    for (const FieldDef &f : def.fields)
        columns << quoted(f.name) + QLatin1Char(' ') + columnType(f.type);
    return QStringLiteral("CREATE TABLE records (%1)").arg(columns.join(QStringLiteral(", ")));
}

QString createIndexSql(const TableDef &def, const KeyDef &key)
{
    QStringList parts;
    for (const KeyPart &p : key.parts)
        parts << quoted(def.fields[size_t(p.field)].name) + (p.descending ? QStringLiteral(" DESC") : QString());
    return QStringLiteral("CREATE %1INDEX %2 ON records (%3)")
        .arg(key.unique ? QStringLiteral("UNIQUE ") : QString(), quoted(key.name),
             parts.join(QStringLiteral(", ")));
}

QString errorText(const SQLite::Exception &e)
{
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(e.getErrorStr()), QString::number(e.getErrorCode()));
}

QString errorText(const std::exception &e)
{
    if (const auto *sqlite = dynamic_cast<const SQLite::Exception *>(&e))
        return errorText(*sqlite);
    return QString::fromUtf8(e.what());
}

int errorCode(const std::exception &e)
{
    if (const auto *sqlite = dynamic_cast<const SQLite::Exception *>(&e))
        return sqlite->getErrorCode();
    return SQLITE_ERROR;
}

void bindValue(SQLite::Statement &st, int position, const FieldValue &value)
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
                st.bind(position, v.toUtf8().toStdString());
        },
        value);
}

} // namespace

struct Table::Scan {
    enum class Origin { Start, End, Key };
    const KeyDef *key = nullptr;
    Origin origin = Origin::Start;
    std::optional<Record> keyValues;
    std::optional<Record> current;
    Direction cacheDirection = Direction::Forward;
    std::vector<Record> cache;
    size_t cachePos = 0;
    bool cacheComplete = false;   // the page ended before its limit
};

Table::Table(const TableDef &def) : m_def(def), m_buffer(def) {}

Table::~Table()
{
    close();
}

bool Table::isOpen() const
{
    return m_db != nullptr;
}

void Table::close()
{
    m_scan.reset();
    m_statements.clear();
    m_db.reset();
    m_readOnly = false;
    m_transactionDepth = 0;
}

StandardMessage Table::message(StdMsg id, const QString &error, const QString &detail) const
{
    StandardMessage m;
    m.id = id;
    m.file = m_fileName;
    m.errorText = error;
    m.message = detail;
    return m;
}

std::optional<Result> Table::notOpen() const
{
    if (m_db)
        return std::nullopt;
    return Result::failed(message(StdMsg::TableNotOpen));
}

Result Table::writeFailure(StdMsg id, const std::exception &e) const
{
    return Result::failed(message(id, errorText(e)));
}

SQLite::Statement &Table::statement(const QString &sql)
{
    for (auto &[text, st] : m_statements)
        if (text == sql) {
            st->reset();
            st->clearBindings();
            return *st;
        }
    m_statements.emplace_back(sql, std::make_unique<SQLite::Statement>(*m_db, sql.toStdString()));
    return *m_statements.back().second;
}

// ---------------------------------------------------------------- opening

Table::Check Table::checkSchema(const QString &ownerKey, QString &error)
{
    std::map<QString, QString> objects;
    SQLite::Statement st(*m_db, "SELECT name, sql FROM sqlite_master WHERE sql IS NOT NULL");
    while (st.executeStep())
        objects[QString::fromUtf8(st.getColumn(0).getText())] = QString::fromUtf8(st.getColumn(1).getText());

    if (!objects.contains(QStringLiteral("dvk_meta")) || !objects.contains(QStringLiteral("records"))) {
        error = QStringLiteral("el archivo no es una tabla de este sistema");
        return Check::NotOurs;
    }
    std::map<QString, QString> meta;
    SQLite::Statement metaSt(*m_db, "SELECT name, value FROM dvk_meta");
    while (metaSt.executeStep())
        meta[QString::fromUtf8(metaSt.getColumn(0).getText())] = QString::fromUtf8(metaSt.getColumn(1).getText());
    if (meta[QStringLiteral("layout")] != m_def.layout || objects[QStringLiteral("records")] != createTableSql(m_def)) {
        error = QStringLiteral("el archivo no contiene la tabla %1").arg(m_def.name);
        return Check::NotOurs;
    }
    if (meta[QStringLiteral("owner")] != ownerKey) {
        error = QStringLiteral("clave de propietario no válida (%1)").arg(SQLITE_AUTH);
        return Check::WrongOwner;
    }
    for (const KeyDef &k : m_def.keys) {
        const auto it = objects.find(k.name);
        if (it == objects.end() || it->second != createIndexSql(m_def, k)) {
            error = QStringLiteral("falta la clave %1").arg(m_def.qualifiedKeyName(k));
            return Check::Damaged;
        }
    }
    return Check::Ok;
}

bool Table::rebuildKeys(QString &error)
{
    try {
        SQLite::Transaction tx(*m_db);
        std::vector<std::string> indexes;
        SQLite::Statement st(*m_db, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'records' "
                                    "AND sql IS NOT NULL");
        while (st.executeStep())
            indexes.push_back(st.getColumn(0).getString());
        st.reset();
        for (const std::string &name : indexes)
            m_db->exec("DROP INDEX " + quoted(QString::fromStdString(name)).toStdString());
        for (const KeyDef &k : m_def.keys)
            m_db->exec(createIndexSql(m_def, k).toStdString());
        tx.commit();
        m_db->exec("REINDEX");
        SQLite::Statement check(*m_db, "PRAGMA quick_check");
        if (!check.executeStep() || check.getColumn(0).getString() != "ok") {
            error = QStringLiteral("el archivo sigue dañado después de reconstruir sus claves");
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        error = errorText(e);
        return false;
    }
}

// Gives a file without tables its layout. Under the write lock, so two
// sessions creating the same new file do it once.
bool Table::createSchemaIfEmpty(const QString &ownerKey)
{
    SQLite::Transaction tx(*m_db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement st(*m_db, "SELECT count(*) FROM sqlite_master");
    st.executeStep();
    const bool empty = st.getColumn(0).getInt() == 0;
    st.reset();
    if (!empty)
        return false;
    m_db->exec("CREATE TABLE dvk_meta (name TEXT PRIMARY KEY, value TEXT NOT NULL)");
    m_db->exec(createTableSql(m_def).toStdString());
    for (const KeyDef &k : m_def.keys)
        m_db->exec(createIndexSql(m_def, k).toStdString());
    SQLite::Statement meta(*m_db, "INSERT INTO dvk_meta (name, value) VALUES (?, ?), (?, ?), (?, ?)");
    meta.bind(1, "layout");
    meta.bind(2, m_def.layout.toStdString());
    meta.bind(3, "owner");
    meta.bind(4, ownerKey.toStdString());
    meta.bind(5, "format");
    meta.bind(6, "1");
    meta.exec();
    tx.commit();
    return true;
}

OpenOutcome Table::open(const QString &fileName, const QString &ownerKey)
{
    close();
    m_fileName = fileName;
    m_buffer.clear();
    m_asRead.reset();
    OpenOutcome outcome;
    const std::string path = QDir::toNativeSeparators(fileName).toStdString();

    auto fatal = [&](StdMsg id, const QString &error) {
        m_db.reset();
        m_readOnly = false;
        outcome.fatal = message(id, error);
        return outcome;
    };

    // The store creates missing files but never their folders.
    const bool isNew = !QFileInfo::exists(fileName);
    bool denied = false;
    // A connection is used by one thread at a time (its session's), so it
    // goes without SQLite's per-call mutex.
    for (int attempt = 0; attempt < 2 && !m_db; ++attempt) {
        try {
            m_db = std::make_unique<SQLite::Database>(
                path, SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX | (isNew ? SQLite::OPEN_CREATE : 0), busyTimeoutMs);
            denied = sqlite3_db_readonly(m_db->getHandle(), "main") == 1;
        } catch (const std::exception &e) {
            m_db.reset();
            if (isNew)
                return fatal(StdMsg::CreateError, errorText(e));
            const int code = errorCode(e);
            if (code != SQLITE_CANTOPEN && code != SQLITE_PERM && code != SQLITE_READONLY && code != SQLITE_BUSY)
                return fatal(StdMsg::OpenError, errorText(e));
            denied = true;
        }
    }
    if (denied) {
        outcome.messages.push_back(message(StdMsg::AccessDenied));
        m_readOnly = true;
        if (!m_db) {
            try {
                m_db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX, busyTimeoutMs);
            } catch (const std::exception &e) {
                return fatal(StdMsg::OpenError, errorText(e));
            }
        }
    }

    QString error;
    Check check = Check::Ok;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (!m_readOnly)
                createSchemaIfEmpty(ownerKey);
            check = checkSchema(ownerKey, error);
            break;
        } catch (const std::exception &e) {
            const int code = errorCode(e);
            if (code == SQLITE_BUSY && attempt == 0)
                continue;   // once more, after the lock recovery time
            if (isNew) {
                m_db.reset();
                QFile::remove(fileName);
                return fatal(StdMsg::CreateError, errorText(e));
            }
            if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT || code == SQLITE_FORMAT) {
                check = code == SQLITE_NOTADB ? Check::NotOurs : Check::Damaged;
                error = errorText(e);
                break;
            }
            return fatal(StdMsg::OpenError, errorText(e));
        }
    }

    switch (check) {
    case Check::Ok: break;
    case Check::WrongOwner: return fatal(StdMsg::OpenError, error);
    case Check::NotOurs:
        outcome.messages.push_back(message(StdMsg::InvalidKey));
        return fatal(StdMsg::RebuildFailed, error);
    case Check::Damaged: {
        outcome.messages.push_back(message(StdMsg::InvalidKey));
        QString rebuildError;
        if (m_readOnly || !rebuildKeys(rebuildError))
            return fatal(StdMsg::RebuildFailed, m_readOnly ? error : rebuildError);
        QString again;
        if (checkSchema(ownerKey, again) != Check::Ok)
            return fatal(StdMsg::RebuildFailed, again);
        break;
    }
    }

    try {
        if (!m_readOnly)
            m_db->exec("PRAGMA journal_mode = WAL");
        m_db->exec("PRAGMA synchronous = FULL");
    } catch (const std::exception &e) {
        return fatal(StdMsg::OpenError, errorText(e));
    }
    outcome.readOnly = m_readOnly;
    return outcome;
}

// ---------------------------------------------------------------- rows

void Table::readRow(SQLite::Statement &st, Record &into) const
{
    into.setRowId(st.getColumn(0).getInt64());
    for (int i = 0; i < into.fieldCount(); ++i) {
        const SQLite::Column c = st.getColumn(i + 1);
        switch (m_def.fields[size_t(i)].type) {
        case FieldType::UInt8:
        case FieldType::UInt16:
        case FieldType::UInt32: into.setStoredValue(i, std::int64_t(c.getInt64())); break;
        case FieldType::Real: into.setStoredValue(i, c.getDouble()); break;
        case FieldType::Decimal: into.setStoredValue(i, Decimal::fromCents(c.getInt64())); break;
        case FieldType::Date: into.setStoredValue(i, Date::fromDayNumber(c.getInt())); break;
        case FieldType::Text: into.setStoredValue(i, QString::fromUtf8(c.getText(), c.getBytes())); break;
        }
    }
}

void Table::bindFields(SQLite::Statement &st, const Record &rec, int firstIndex) const
{
    for (int i = 0; i < rec.fieldCount(); ++i)
        bindValue(st, firstIndex + i, rec.value(i));
}

static QString selectColumns(const TableDef &def)
{
    QStringList cols{QStringLiteral("rowid")};
    for (const FieldDef &f : def.fields)
        cols << quoted(f.name);
    return cols.join(QStringLiteral(", "));
}

QString Table::keyColumns(const KeyDef &key, bool reverse) const
{
    QStringList parts;
    for (const KeyPart &p : key.parts)
        parts << quoted(m_def.fields[size_t(p.field)].name) + ((p.descending != reverse) ? QStringLiteral(" DESC") : QString());
    const bool rowDescending = (!key.parts.empty() && key.parts.front().descending) != reverse;
    parts << (rowDescending ? QStringLiteral("rowid DESC") : QStringLiteral("rowid"));
    return parts.join(QStringLiteral(", "));
}

void Table::take(const Record &row)
{
    m_buffer = row;
    m_asRead = row;
}

Result Table::fetch(const QString &keyName)
{
    if (auto e = notOpen())
        return *e;
    const KeyDef *key = m_def.key(keyName);
    if (!key)
        throw std::logic_error(("unknown key " + keyName).toStdString());
    QStringList where;
    for (const KeyPart &p : key->parts)
        where << quoted(m_def.fields[size_t(p.field)].name) + QStringLiteral(" = ?");
    const QString sql = QStringLiteral("SELECT %1 FROM records WHERE %2 ORDER BY %3 LIMIT 1")
                            .arg(selectColumns(m_def), where.join(QStringLiteral(" AND ")), keyColumns(*key, false));
    try {
        SQLite::Statement &st = statement(sql);
        int n = 1;
        for (const KeyPart &p : key->parts)
            bindValue(st, n++, m_buffer.value(p.field));
        return takeOne(st);
    } catch (const std::exception &e) {
        return writeFailure(StdMsg::RetrieveError, e);
    }
}

Result Table::takeOne(SQLite::Statement &st)
{
    if (!st.executeStep())
        return Result::missing();
    Record row(m_def);
    readRow(st, row);
    st.reset();
    take(row);
    return Result::done();
}

Result Table::fetchRow(std::int64_t rowId)
{
    if (auto e = notOpen())
        return *e;
    try {
        SQLite::Statement &st = statement(QStringLiteral("SELECT %1 FROM records WHERE rowid = ?").arg(selectColumns(m_def)));
        st.bind(1, static_cast<std::int64_t>(rowId));
        return takeOne(st);
    } catch (const std::exception &e) {
        return writeFailure(StdMsg::RetrieveError, e);
    }
}

QString Table::boundCondition(const KeyDef &key, const Bound &bound, bool reverse, bool before) const
{
    if (bound.kind == Bound::Kind::Edge)
        return {};
    // Every key of the store runs one way in all its parts, so a row value
    // comparison walks the index directly.
    const bool descending = (!key.parts.empty() && key.parts.front().descending) != reverse;
    QStringList lhs;
    QStringList rhs;
    for (const KeyPart &p : key.parts) {
        lhs << quoted(m_def.fields[size_t(p.field)].name);
        rhs << QStringLiteral("?");
    }
    if (bound.kind == Bound::Kind::Row) {
        lhs << QStringLiteral("rowid");
        rhs << QStringLiteral("?");
    }
    // Records before a bound are those the bound's own reading would not reach.
    QString op = (descending != before) ? QStringLiteral("<") : QStringLiteral(">");
    if (bound.inclusive != before)
        op += QLatin1Char('=');
    return QStringLiteral(" WHERE (%1) %2 (%3)").arg(lhs.join(QStringLiteral(", ")), op, rhs.join(QStringLiteral(", ")));
}

QString Table::filtered(const QString &where, const RowFilter *filter) const
{
    if (!filter)
        return where;
    Q_ASSERT(m_def.fieldIndex(filter->field) >= 0);
    const QString test = quoted(filter->field) + (filter->zero ? QStringLiteral(" = 0") : QStringLiteral(" <> 0"));
    return where.isEmpty() ? QStringLiteral(" WHERE ") + test : where + QStringLiteral(" AND ") + test;
}

int Table::bindBound(SQLite::Statement &st, const KeyDef &key, const Bound &bound, int first) const
{
    int n = first;
    if (bound.kind == Bound::Kind::Edge)
        return n;
    for (const KeyPart &p : key.parts)
        bindValue(st, n++, bound.record->value(p.field));
    if (bound.kind == Bound::Kind::Row)
        st.bind(n++, static_cast<std::int64_t>(bound.record->rowId()));
    return n;
}

std::optional<Record> Table::keyAt(const KeyDef &key, std::int64_t offset, Result *error, std::int64_t total,
                                   const RowFilter *filter)
{
    if (auto e = notOpen()) {
        if (error)
            *error = *e;
        return std::nullopt;
    }
    QStringList cols{QStringLiteral("rowid")};
    for (const KeyPart &p : key.parts)
        cols << quoted(m_def.fields[size_t(p.field)].name);
    // Key fields and rowid only: the index alone answers, without the records.
    // OFFSET walks the index: from the nearer end it walks at most half of it.
    const bool fromEnd = total > 0 && offset >= total / 2 && offset < total;
    const QString sql = QStringLiteral("SELECT %1 FROM records%2 ORDER BY %3 LIMIT 1 OFFSET ?")
                            .arg(cols.join(QStringLiteral(", ")), filtered(QString(), filter), keyColumns(key, fromEnd));
    try {
        SQLite::Statement &st = statement(sql);
        st.bind(1, static_cast<std::int64_t>(fromEnd ? total - 1 - offset : offset));
        if (error)
            *error = Result::done();
        if (!st.executeStep())
            return std::nullopt;
        Record at(m_def);
        at.setRowId(st.getColumn(0).getInt64());
        int c = 1;
        for (const KeyPart &p : key.parts) {
            const SQLite::Column col = st.getColumn(c++);
            switch (m_def.fields[size_t(p.field)].type) {
            case FieldType::Real: at.setValue(p.field, col.getDouble()); break;
            case FieldType::Decimal: at.setValue(p.field, Decimal::fromCents(col.getInt64())); break;
            case FieldType::Date: at.setValue(p.field, Date::fromDayNumber(col.getInt())); break;
            case FieldType::Text: at.setValue(p.field, QString::fromUtf8(col.getText())); break;
            default: at.setValue(p.field, std::int64_t(col.getInt64())); break;
            }
        }
        st.reset();
        return at;
    } catch (const std::exception &e) {
        if (error)
            *error = writeFailure(StdMsg::RetrieveError, e);
        return std::nullopt;
    }
}

std::int64_t Table::countSide(const KeyDef &key, const Bound &bound, bool before, std::int64_t cap,
                              const RowFilter *filter)
{
    // cap < 0: count them all. A cap makes SQLite stop walking the index there.
    const auto count = [&](const QString &condition, const Bound &b, std::int64_t limit) {
        const QString where = filtered(condition, filter);
        const QString sql = limit < 0 ? QStringLiteral("SELECT count(*) FROM records%1").arg(where)
                                      : QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM records%1 LIMIT ?)").arg(where);
        SQLite::Statement &st = statement(sql);
        const int next = bindBound(st, key, b, 1);
        if (limit >= 0)
            st.bind(next, static_cast<std::int64_t>(limit));
        st.executeStep();
        const std::int64_t n = st.getColumn(0).getInt64();
        st.reset();
        return n;
    };
    if (bound.kind != Bound::Kind::Row || key.parts.empty())
        return count(boundCondition(key, bound, false, before), bound, cap);
    // As in page(): the bound's equal keys on its side, then the keys beyond them.
    QStringList equal;
    for (const KeyPart &p : key.parts)
        equal << quoted(m_def.fields[size_t(p.field)].name) + QStringLiteral(" = ?");
    const bool descending = key.parts.front().descending;
    const bool greater = descending == before;   // which stored positions lie on that side
    const bool withRow = bound.inclusive != before;
    const QString rowOp = QString(greater ? QLatin1Char('>') : QLatin1Char('<')) + (withRow ? QStringLiteral("=") : QString());
    std::int64_t n = count(QStringLiteral(" WHERE %1 AND rowid %2 ?").arg(equal.join(QStringLiteral(" AND ")), rowOp),
                           bound, cap);
    if (cap >= 0 && n >= cap)
        return n;
    const Bound beyond = Bound::key(*bound.record, before);
    return n + count(boundCondition(key, beyond, false, before), beyond, cap < 0 ? -1 : cap - n);
}

std::int64_t Table::countBefore(const KeyDef &key, const Bound &bound, Result *error, std::int64_t total,
                                const RowFilter *filter)
{
    if (auto e = notOpen()) {
        if (error)
            *error = *e;
        return 0;
    }
    if (bound.kind == Bound::Kind::Edge)
        return 0;
    try {
        // SQLite counts part of an index only by walking it: walk the shorter side.
        if (total > 64) {
            const std::optional<bool> before = beforeMiddle(key, bound, total, filter);
            std::int64_t n = 0;
            if (before.value_or(false)) {
                n = countSide(key, bound, true, -1, filter);
            } else if (before) {
                n = std::max<std::int64_t>(0, total - countSide(key, bound, false, -1, filter));
            } else {
                const std::int64_t half = total / 2;
                const std::int64_t after = countSide(key, bound, false, half, filter);
                n = after < half ? std::max<std::int64_t>(0, total - after) : countSide(key, bound, true, -1, filter);
            }
            if (error)
                *error = Result::done();
            return n;
        }
        const std::int64_t n = countSide(key, bound, true, -1, filter);
        if (error)
            *error = Result::done();
        return n;
    } catch (const std::exception &e) {
        if (error)
            *error = writeFailure(StdMsg::RetrieveError, e);
        return 0;
    }
}

std::int64_t Table::countBetween(const KeyDef &key, const Bound &from, const Bound &to, Result *error,
                                 const RowFilter *filter)
{
    if (auto e = notOpen()) {
        if (error)
            *error = *e;
        return 0;
    }
    // Only the range itself is walked, however far into the index it lies.
    QString where = boundCondition(key, from, false, false);
    const QString upTo = boundCondition(key, to, false, true);
    if (!upTo.isEmpty())
        where = where.isEmpty() ? upTo : where + QStringLiteral(" AND ") + upTo.mid(QStringLiteral(" WHERE ").size());
    try {
        SQLite::Statement &st = statement(QStringLiteral("SELECT count(*) FROM records") + filtered(where, filter));
        bindBound(st, key, to, bindBound(st, key, from, 1));
        st.executeStep();
        const std::int64_t n = st.getColumn(0).getInt64();
        st.reset();
        if (error)
            *error = Result::done();
        return n;
    } catch (const std::exception &e) {
        if (error)
            *error = writeFailure(StdMsg::RetrieveError, e);
        return 0;
    }
}

namespace {

// Key order as SQLite keeps it, near enough to choose a side: texts without
// regard to case, numbers and dates by value.
int compareValues(const FieldValue &a, const FieldValue &b)
{
    if (const auto *s = std::get_if<QString>(&a))
        return s->compare(std::get<QString>(b), Qt::CaseInsensitive);
    const auto number = [](const FieldValue &v) -> double {
        if (const auto *i = std::get_if<std::int64_t>(&v))
            return double(*i);
        if (const auto *d = std::get_if<double>(&v))
            return *d;
        if (const auto *m = std::get_if<Decimal>(&v))
            return double(m->cents());
        return double(std::get<Date>(v).dayNumber());
    };
    const double x = number(a);
    const double y = number(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

std::optional<bool> Table::beforeMiddle(const KeyDef &key, const Bound &bound, std::int64_t total,
                                        const RowFilter *filter)
{
    if (key.parts.empty() || !bound.record)
        return std::nullopt;
    const QString filterText = filter ? filter->field + (filter->zero ? QStringLiteral("=0") : QStringLiteral("<>0")) : QString();
    // A middle read once serves until the table has grown or shrunk by a tenth.
    const bool stale = !m_middle || m_middle->key != key.name || m_middle->filter != filterText
                       || std::abs(m_middle->total - total) * 10 > total;
    if (stale) {
        Result error = Result::done();
        m_middle = Middle{key.name, filterText, total, keyAt(key, total / 2, &error, total, filter)};
    }
    if (!m_middle->record)
        return std::nullopt;
    for (const KeyPart &p : key.parts) {
        int c = compareValues(bound.record->value(p.field), m_middle->record->value(p.field));
        if (p.descending)
            c = -c;
        if (c != 0)
            return c < 0;
    }
    if (bound.kind != Bound::Kind::Row)
        return true;
    // Equal keys run in stored order, backwards along a descending key.
    return key.parts.front().descending ? bound.record->rowId() > m_middle->record->rowId()
                                        : bound.record->rowId() < m_middle->record->rowId();
}

std::vector<Record> Table::page(const KeyDef &key, Direction direction, const Bound &bound, int limit, Result *error,
                                const RowFilter *filter)
{
    std::vector<Record> rows;
    if (auto e = notOpen()) {
        if (error)
            *error = *e;
        return rows;
    }
    const bool reverse = direction == Direction::Backward;
    const QString order = keyColumns(key, reverse);
    const auto run = [&](const QString &condition, const Bound &b, int wanted) {
        SQLite::Statement &st = statement(QStringLiteral("SELECT %1 FROM records%2 ORDER BY %3 LIMIT ?")
                                              .arg(selectColumns(m_def), filtered(condition, filter), order));
        st.bind(bindBound(st, key, b, 1), wanted);
        while (st.executeStep()) {
            rows.emplace_back(m_def);
            readRow(st, rows.back());
        }
        st.reset();
    };
    try {
        rows.reserve(size_t(std::max(0, limit)));
        if (bound.kind == Bound::Kind::Row && !key.parts.empty()) {
            // SQLite seeks a row value with rowid on the key fields only and
            // filters the rest of the bound's equal keys one by one; the rest of
            // those equal keys first, then what follows them, are two true seeks.
            QStringList equal;
            for (const KeyPart &p : key.parts)
                equal << quoted(m_def.fields[size_t(p.field)].name) + QStringLiteral(" = ?");
            const bool descending = key.parts.front().descending != reverse;
            const QString rowOp = QString(descending ? QLatin1Char('<') : QLatin1Char('>')) + (bound.inclusive ? QStringLiteral("=") : QString());
            run(QStringLiteral(" WHERE %1 AND rowid %2 ?").arg(equal.join(QStringLiteral(" AND ")), rowOp), bound, limit);
            if (int(rows.size()) < limit) {
                const Bound after = Bound::key(*bound.record, false);
                run(boundCondition(key, after, reverse, false), after, limit - int(rows.size()));
            }
        } else {
            run(boundCondition(key, bound, reverse, false), bound, limit);
        }
        if (error)
            *error = Result::done();
    } catch (const std::exception &e) {
        rows.clear();
        if (error)
            *error = writeFailure(StdMsg::RetrieveError, e);
    }
    return rows;
}

const KeyDef &Table::storedOrder()
{
    static const KeyDef order{QString(), {}, true, false};
    return order;
}

void Table::setToStart(const QString &keyName)
{
    m_scan = std::make_unique<Scan>();
    m_scan->key = keyName.isEmpty() ? &storedOrder() : m_def.key(keyName);
    if (!m_scan->key)
        throw std::logic_error(("unknown key " + keyName).toStdString());
    m_scan->origin = Scan::Origin::Start;
}

void Table::setToEnd(const QString &keyName)
{
    setToStart(keyName);
    m_scan->origin = Scan::Origin::End;
}

void Table::setAtBuffer(const QString &keyName)
{
    setToStart(keyName);
    m_scan->origin = Scan::Origin::Key;
    m_scan->keyValues = m_buffer;
}

Result Table::next()
{
    return scanStep(Direction::Forward);
}

Result Table::previous()
{
    return scanStep(Direction::Backward);
}

Result Table::scanStep(Direction direction)
{
    if (auto e = notOpen())
        return *e;
    if (!m_scan)
        return Result::failed(message(StdMsg::RetrieveError, QStringLiteral("lectura sin posición")));
    Scan &s = *m_scan;
    if (s.cacheDirection == direction && s.cachePos < s.cache.size()) {
        s.current = s.cache[s.cachePos++];
        take(*s.current);
        return Result::done();
    }
    if (s.cacheDirection == direction && s.cacheComplete && s.current)
        return Result::missing();

    Bound bound;
    if (s.current) {
        bound = Bound::row(*s.current, false);
    } else {
        switch (s.origin) {
        case Scan::Origin::Start:
            if (direction == Direction::Backward)
                return Result::missing();
            break;
        case Scan::Origin::End:
            if (direction == Direction::Forward)
                return Result::missing();
            break;
        case Scan::Origin::Key: bound = Bound::key(*s.keyValues, direction == Direction::Forward); break;
        }
    }
    Result error = Result::done();
    s.cache = page(*s.key, direction, bound, scanPageSize, &error);
    s.cacheDirection = direction;
    s.cachePos = 0;
    s.cacheComplete = int(s.cache.size()) < scanPageSize;
    if (error.isFailed())
        return error;
    if (s.cache.empty()) {
        s.cacheComplete = true;
        return Result::missing();
    }
    s.current = s.cache[s.cachePos++];
    take(*s.current);
    return Result::done();
}

std::int64_t Table::count(Result *error, const RowFilter *filter)
{
    return countBetween(storedOrder(), Bound::edge(), Bound::edge(), error, filter);
}

// ---------------------------------------------------------------- writes

Table::Transaction::Transaction(Table &table) : m_table(table)
{
    if (auto e = table.notOpen()) {
        m_started = *e;
        return;
    }
    if (table.m_readOnly) {
        m_started = Result::failed(table.message(StdMsg::AccessDenied));
        return;
    }
    m_level = table.m_transactionDepth;
    try {
        // IMMEDIATE takes the write lock at once, so the reads that decide a
        // write (the next number, the duplicate check) cannot go stale.
        table.m_db->exec(m_level == 0 ? std::string("BEGIN IMMEDIATE")
                                      : "SAVEPOINT t" + std::to_string(m_level));
        ++table.m_transactionDepth;
        m_active = true;
    } catch (const std::exception &e) {
        m_started = table.writeFailure(StdMsg::TransactionCancelled, e);
    }
}

Table::Transaction::~Transaction()
{
    if (!m_active)
        return;
    --m_table.m_transactionDepth;
    try {
        if (m_level == 0) {
            m_table.m_db->exec("ROLLBACK");
        } else {
            const std::string name = "t" + std::to_string(m_level);
            m_table.m_db->exec("ROLLBACK TO " + name);
            m_table.m_db->exec("RELEASE " + name);
        }
    } catch (const std::exception &) {
        // A failed rollback leaves SQLite to roll back when the connection closes.
    }
}

Result Table::Transaction::commit()
{
    if (!m_active)
        return m_started.isFailed() ? m_started : Result::done();
    try {
        m_table.m_db->exec(m_level == 0 ? std::string("COMMIT") : "RELEASE t" + std::to_string(m_level));
        m_active = false;
        --m_table.m_transactionDepth;
        return Result::done();
    } catch (const std::exception &e) {
        return m_table.writeFailure(StdMsg::TransactionCancelled, e);
    }
}

std::optional<Result> Table::uniqueConflict(const Record &rec)
{
    for (const KeyDef &key : m_def.keys) {
        if (!key.unique)
            continue;
        QStringList where;
        for (const KeyPart &p : key.parts)
            where << quoted(m_def.fields[size_t(p.field)].name) + QStringLiteral(" = ?");
        SQLite::Statement &st = statement(
            QStringLiteral("SELECT 1 FROM records WHERE %1 AND rowid <> ? LIMIT 1").arg(where.join(QStringLiteral(" AND "))));
        int n = 1;
        for (const KeyPart &p : key.parts)
            bindValue(st, n++, rec.value(p.field));
        st.bind(n, static_cast<std::int64_t>(rec.rowId()));
        const bool taken = st.executeStep();
        st.reset();
        if (taken)
            return Result::failed(message(StdMsg::DuplicateKey, {}, m_def.qualifiedKeyName(key)));
    }
    return std::nullopt;
}

// A read-only table says so; any other failure to begin is the operation's own failure.
static Result startFailure(const Result &started, StdMsg operation)
{
    StandardMessage m = started.error();
    if (m.id == StdMsg::TransactionCancelled)
        m.id = operation;
    return Result::failed(m);
}

static QString insertSql(const TableDef &def)
{
    QStringList cols;
    QStringList marks;
    for (const FieldDef &f : def.fields) {
        cols << quoted(f.name);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO records (%1) VALUES (%2)").arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

Result Table::add()
{
    Transaction tx(*this);
    if (tx.started().isFailed())
        return startFailure(tx.started(), StdMsg::AddError);
    try {
        Record row = m_buffer;
        row.setRowId(0);
        if (auto conflict = uniqueConflict(row))
            return *conflict;
        SQLite::Statement &st = statement(insertSql(m_def));
        bindFields(st, row, 1);
        st.exec();
        row.setRowId(m_db->getLastInsertRowid());
        st.reset();
        const Result committed = tx.commit();
        if (committed.isFailed())
            return Result::failed(message(StdMsg::AddError, committed.error().errorText));
        take(row);
        return Result::done();
    } catch (const std::exception &e) {
        return writeFailure(StdMsg::AddError, e);
    }
}

Result Table::addAutoNumbered()
{
    const KeyDef *key = nullptr;
    for (const KeyDef &k : m_def.keys)
        if (k.autoNumber)
            key = &k;
    if (!key)
        throw std::logic_error("table without an auto-numbered key");
    const int field = key->parts.front().field;
    const QString column = quoted(m_def.fields[size_t(field)].name);
    QString lastError;
    for (int attempt = 0; attempt < autoNumberAttempts; ++attempt) {
        Transaction tx(*this);
        if (tx.started().isFailed()) {
            lastError = tx.started().error().errorText;
            continue;
        }
        try {
            SQLite::Statement &last = statement(QStringLiteral("SELECT %1 FROM records ORDER BY %1 DESC LIMIT 1").arg(column));
            const std::int64_t number = last.executeStep() ? last.getColumn(0).getInt64() + 1 : 1;
            last.reset();
            m_buffer.setValue(field, number);
            Record row = m_buffer;
            row.setRowId(0);
            if (auto conflict = uniqueConflict(row)) {
                lastError = QStringLiteral("el número %1 ya existe").arg(number);
                continue;
            }
            SQLite::Statement &st = statement(insertSql(m_def));
            bindFields(st, row, 1);
            st.exec();
            row.setRowId(m_db->getLastInsertRowid());
            st.reset();
            const Result committed = tx.commit();
            if (committed.isFailed()) {
                lastError = committed.error().errorText;
                continue;
            }
            take(row);
            return Result::done();
        } catch (const std::exception &e) {
            lastError = errorText(e);
        }
    }
    return Result::failed(message(StdMsg::AutoNumberFailed, lastError));
}

Result Table::put()
{
    if (auto e = notOpen())
        return *e;
    if (m_buffer.rowId() == 0 || !m_asRead || m_asRead->rowId() != m_buffer.rowId())
        return Result::failed(message(StdMsg::UpdateError, QStringLiteral("el registro no fue leído")));
    Transaction tx(*this);
    if (tx.started().isFailed())
        return startFailure(tx.started(), StdMsg::UpdateError);
    try {
        SQLite::Statement &read = statement(QStringLiteral("SELECT %1 FROM records WHERE rowid = ?").arg(selectColumns(m_def)));
        read.bind(1, static_cast<std::int64_t>(m_buffer.rowId()));
        if (!read.executeStep()) {
            read.reset();
            return Result::failed(message(StdMsg::ChangedByOther));
        }
        Record stored(m_def);
        readRow(read, stored);
        read.reset();
        if (!stored.sameValues(*m_asRead)) {
            // Someone else wrote it meanwhile: show their values, keep ours out.
            take(stored);
            return Result::failed(message(StdMsg::ChangedByOther));
        }
        if (auto conflict = uniqueConflict(m_buffer))
            return *conflict;
        QStringList sets;
        for (const FieldDef &f : m_def.fields)
            sets << quoted(f.name) + QStringLiteral(" = ?");
        SQLite::Statement &st = statement(QStringLiteral("UPDATE records SET %1 WHERE rowid = ?").arg(sets.join(QStringLiteral(", "))));
        bindFields(st, m_buffer, 1);
        st.bind(m_buffer.fieldCount() + 1, static_cast<std::int64_t>(m_buffer.rowId()));
        st.exec();
        st.reset();
        const Result committed = tx.commit();
        if (committed.isFailed())
            return Result::failed(message(StdMsg::UpdateError, committed.error().errorText));
        m_asRead = m_buffer;
        return Result::done();
    } catch (const std::exception &e) {
        return writeFailure(StdMsg::UpdateError, e);
    }
}

Result Table::remove()
{
    if (auto e = notOpen())
        return *e;
    if (m_buffer.rowId() == 0)
        return Result::failed(message(StdMsg::DeleteError, QStringLiteral("el registro no fue leído")));
    Transaction tx(*this);
    if (tx.started().isFailed())
        return startFailure(tx.started(), StdMsg::DeleteError);
    try {
        SQLite::Statement &st = statement(QStringLiteral("DELETE FROM records WHERE rowid = ?"));
        st.bind(1, static_cast<std::int64_t>(m_buffer.rowId()));
        st.exec();
        st.reset();
        const Result committed = tx.commit();
        if (committed.isFailed())
            return Result::failed(message(StdMsg::DeleteError, committed.error().errorText));
        m_buffer.setRowId(0);
        m_asRead.reset();
        return Result::done();
    } catch (const std::exception &e) {
        return writeFailure(StdMsg::DeleteError, e);
    }
}

QString Table::integrityCheck()
{
    if (!m_db)
        return QStringLiteral("closed");
    try {
        SQLite::Statement st(*m_db, "PRAGMA integrity_check");
        QStringList lines;
        while (st.executeStep())
            lines << QString::fromUtf8(st.getColumn(0).getText());
        return lines.join(QLatin1Char('\n'));
    } catch (const std::exception &e) {
        return errorText(e);
    }
}

} // namespace dvk
