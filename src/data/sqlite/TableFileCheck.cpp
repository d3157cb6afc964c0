#include "TableFileCheck.h"

#include "SqliteFile.h"
#include "TableError.h"
#include "TableLayout.h"
#include "TableSql.h"
#include "Tables.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <functional>
#include <future>
#include <memory>

namespace dvk {

namespace {

// The table a file holds, by where a working folder keeps it.
const TableDef *declaredBy(const QString &path)
{
    struct Place {
        const char *pattern;
        TableId table;
    };
    static const Place places[] = {
        {"^General/DORVIKA\\.TPS$", TableId::Dorvika},
        {"^General/Rubros\\.DVK$", TableId::Rubros},
        {"^General/BaseCuit\\.DVK$", TableId::BaseCuit},
        {"^General/Peri[0-9]+\\.DVK$", TableId::Periodos},
        {"^AUTOS/SELLADOS/REC[0-9]+\\.DVK$", TableId::Recibos},
        {"^MOTOS/SELLADOS/REC[0-9]+\\.DVK$", TableId::RecibosM},
    };
    for (const Place &p : places)
        if (QRegularExpression(QString::fromLatin1(p.pattern), QRegularExpression::CaseInsensitiveOption).match(path).hasMatch())
            return &tableDef(p.table);
    return nullptr;
}

} // namespace

const TableDef *tableDeclaredAt(const QString &relativePath)
{
    return declaredBy(relativePath);
}

namespace {

// Another file of those folders is held to the layout it says it has.
const TableDef *byStoredLayout(const QString &layout)
{
    for (TableId id : allTables)
        if (!tableDef(id).textLines && tableDef(id).layout == layout)
            return &tableDef(id);
    return nullptr;
}

QString metaValue(SQLite::Database &db, const char *name)
{
    if (!db.tableExists("dvk_meta"))
        return {};
    SQLite::Statement st(db, "SELECT value FROM dvk_meta WHERE name = ?");
    st.bind(1, name);
    return st.executeStep() ? QString::fromStdString(st.getColumn(0).getString()) : QString();
}

QString allowedTypes(FieldType type)
{
    switch (type) {
    case FieldType::Text: return QStringLiteral("'text'");
    case FieldType::Real: return QStringLiteral("'real', 'integer'");
    default: return QStringLiteral("'integer'");
    }
}

// One pass over the records of rowids [first, last]; the field at fault is looked for only when one is.
QString wrongType(SQLite::Database &db, const TableDef &def, std::int64_t first, std::int64_t last)
{
    QStringList tests;
    for (const FieldDef &f : def.fields)
        tests << QStringLiteral("typeof(%1) NOT IN (%2)").arg(tableSql::quoted(f.name), allowedTypes(f.type));
    SQLite::Statement any(db, QStringLiteral("SELECT rowid FROM records WHERE rowid BETWEEN ? AND ? AND (%1) LIMIT 1")
                                  .arg(tests.join(QStringLiteral(" OR ")))
                                  .toStdString());
    any.bind(1, static_cast<int64_t>(first));
    any.bind(2, static_cast<int64_t>(last));
    if (!any.executeStep())
        return {};
    const long long row = any.getColumn(0).getInt64();
    for (const FieldDef &f : def.fields) {
        SQLite::Statement one(db, QStringLiteral("SELECT typeof(%1) NOT IN (%2) FROM records WHERE rowid = ?")
                                      .arg(tableSql::quoted(f.name), allowedTypes(f.type))
                                      .toStdString());
        one.bind(1, static_cast<int64_t>(row));
        if (one.executeStep() && one.getColumn(0).getInt() != 0)
            return QStringLiteral("el campo %1:%2 de un registro no tiene el tipo declarado").arg(def.prefix, f.name);
    }
    return {};
}

QString repeatedKey(SQLite::Database &db, const TableDef &def)
{
    for (const KeyDef &k : def.keys) {
        if (!k.unique)
            continue;
        QStringList columns;
        for (const KeyPart &p : k.parts)
            columns << tableSql::quoted(def.fields[size_t(p.field)].name);
        const QString list = columns.join(QStringLiteral(", "));
        SQLite::Statement st(db, QStringLiteral("SELECT %1 FROM records GROUP BY %1 HAVING count(*) > 1 LIMIT 1").arg(list).toStdString());
        if (!st.executeStep())
            continue;
        QStringList values;
        for (int c = 0; c < st.getColumnCount(); ++c)
            values << QString::fromStdString(st.getColumn(c).getString());
        return QStringLiteral("dos registros tienen el mismo valor (%1) en la clave única %2")
            .arg(values.join(QStringLiteral(", ")), def.qualifiedKeyName(k));
    }
    return {};
}

std::unique_ptr<SQLite::Database> openAsOnDisk(const QString &file)
{
    // Read as it is on disk, never changed: no -wal or -shm beside it.
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(file, "/") + "?immutable=1";
    auto db = std::make_unique<SQLite::Database>(uri.constData(), SQLite::OPEN_READONLY | SQLite::OPEN_URI);
    // Nobody writes it: read through a map, no read call per page.
    db->exec("PRAGMA mmap_size = 4294967296");
    return db;
}

// A check on a connection of its own, on a thread of its own.
std::future<QString> apart(const QString &file, std::function<QString(SQLite::Database &)> check)
{
    return std::async(std::launch::async, [file, check = std::move(check)]() -> QString {
        try {
            return check(*openAsOnDisk(file));
        } catch (const std::exception &e) {
            return SqliteFile::reason(tableErrorCode(e));
        }
    });
}

// One count, on a connection and a thread of its own; -1 when it cannot be read.
std::future<std::int64_t> counted(const QString &file, std::string sql)
{
    return std::async(std::launch::async, [file, sql = std::move(sql)]() -> std::int64_t {
        try {
            const std::unique_ptr<SQLite::Database> db = openAsOnDisk(file);
            SQLite::Statement st(*db, sql);
            return st.executeStep() ? st.getColumn(0).getInt64() : -1;
        } catch (const std::exception &) {
            return -1;
        }
    });
}

// The type check is shared among this many threads (each opens the file on its own, a millisecond).
constexpr std::int64_t typeCheckParts = 4;

} // namespace

QString tableFileProblem(const QString &file, const QString &relativePath)
{
    try {
        const std::unique_ptr<SQLite::Database> db = openAsOnDisk(file);
        const TableDef *def = declaredBy(relativePath);
        if (!def)
            def = byStoredLayout(metaValue(*db, "layout"));
        if (!def)
            return QStringLiteral("el archivo no es una tabla de este sistema");
        QString error;
        // Its own key, so the check goes on to the keys; whose key it is, the caller judges.
        if (TableLayout(*def).check(*db, metaValue(*db, "owner"), error) != TableLayout::Check::Ok)
            return error;

        // Every record's types, in ranges of rowids side by side, and the keys meanwhile.
        SQLite::Statement range(*db, "SELECT min(rowid), max(rowid) FROM records");
        if (!range.executeStep() || range.getColumn(0).isNull())
            return {};
        const std::int64_t first = range.getColumn(0).getInt64(), last = range.getColumn(1).getInt64();
        const std::int64_t parts = std::min<std::int64_t>(last - first + 1, typeCheckParts);
        const std::int64_t span = (last - first) / parts + 1;
        std::vector<std::future<QString>> checks;
        for (std::int64_t p = 0; p < parts; ++p) {
            const std::int64_t from = first + p * span, to = p + 1 == parts ? last : from + span - 1;
            checks.push_back(apart(file, [def, from, to](SQLite::Database &part) { return wrongType(part, *def, from, to); }));
        }
        checks.push_back(apart(file, [def](SQLite::Database &keys) { return repeatedKey(keys, *def); }));
        // Every key index holds one entry per record: one that lacks a record or holds one gone (what quick_check
        // does not look at) is refused. A column counted through the index reads that index alone.
        std::future<std::int64_t> records = counted(file, "SELECT count(*) FROM records NOT INDEXED");
        std::vector<std::future<std::int64_t>> entries;
        for (const KeyDef &k : def->keys)
            entries.push_back(counted(file, QStringLiteral("SELECT count(%1) FROM records INDEXED BY %2")
                                                .arg(tableSql::quoted(def->fields[size_t(k.parts.front().field)].name),
                                                     tableSql::quoted(k.name))
                                                .toStdString()));
        QString problem;
        for (std::future<QString> &c : checks)
            if (QString found = c.get(); problem.isEmpty())
                problem = std::move(found);
        const std::int64_t rows = records.get();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].get() != rows && problem.isEmpty())
                problem = QStringLiteral("la clave %1 no tiene una entrada por cada registro").arg(def->qualifiedKeyName(def->keys[i]));
        return problem;
    } catch (const std::exception &e) {
        return SqliteFile::reason(tableErrorCode(e));
    }
}

} // namespace dvk
