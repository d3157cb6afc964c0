/*
 * Builds the statements that lay out, read, count and change the records table, as text only; the
 * caller prepares them and binds the values. A condition is either empty or begins with " WHERE ",
 * so it can be appended straight to a SELECT or joined to another by both(). Parameters are
 * positional, so a mark added in one piece shifts every one after it. The key order and the bounds
 * must agree on direction, or a read would continue on the wrong side of its bound.
 */
#include "TableSql.h"

#include <QStringList>

namespace dvk::tableSql {
namespace {

QString columnType(FieldType type)
{
    switch (type) {
    case FieldType::Real: return QStringLiteral("REAL NOT NULL DEFAULT 0");
    // NOCASE applies to comparisons, ordering and unique keys alike, so 'abc' and 'ABC' collide in
    // a unique key. It folds ASCII letters only: 'ñ' and 'Ñ' stay different.
    case FieldType::Text: return QStringLiteral("TEXT NOT NULL DEFAULT '' COLLATE NOCASE");
    default: return QStringLiteral("INTEGER NOT NULL DEFAULT 0");
    }
}

QString fieldName(const TableDef &def, const KeyPart &part)
{
    return quoted(def.fields[size_t(part.field)].name);
}

bool descendingKey(const KeyDef &key, bool reverse)
{
    // The first part speaks for the whole key. A descending key walked in reverse is ascending
    // again, as true != true is false.
    return (!key.parts.empty() && key.parts.front().descending) != reverse;
}

QString where(const QString &condition)
{
    return condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition;
}

} // namespace

QString quoted(const QString &identifier)
{
    QString text = identifier;
    // The name a"b comes out as "a""b".
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString createTable(const TableDef &def)
{
    QStringList columns;
    for (const FieldDef &f : def.fields)
        columns << quoted(f.name) + QLatin1Char(' ') + columnType(f.type);
    return QStringLiteral("CREATE TABLE records (%1)").arg(columns.join(QStringLiteral(", ")));
}

QString createIndex(const TableDef &def, const KeyDef &key)
{
    QStringList parts;
    for (const KeyPart &p : key.parts)
        parts << fieldName(def, p) + (p.descending ? QStringLiteral(" DESC") : QString());
    return QStringLiteral("CREATE %1INDEX %2 ON records (%3)")
        .arg(key.unique ? QStringLiteral("UNIQUE ") : QString(), quoted(key.name), parts.join(QStringLiteral(", ")));
}

QString recordColumns(const TableDef &def)
{
    QStringList cols{QStringLiteral("rowid")};
    for (const FieldDef &f : def.fields)
        cols << quoted(f.name);
    return cols.join(QStringLiteral(", "));
}

QString keyColumns(const TableDef &def, const KeyDef &key)
{
    QStringList cols{QStringLiteral("rowid")};
    for (const KeyPart &p : key.parts)
        cols << fieldName(def, p);
    return cols.join(QStringLiteral(", "));
}

QString keyOrder(const TableDef &def, const KeyDef &key, bool reverse)
{
    QStringList parts;
    for (const KeyPart &p : key.parts)
        parts << fieldName(def, p) + ((p.descending != reverse) ? QStringLiteral(" DESC") : QString());
    // The rowid settles the order among equal keys, so a read can go on from an exact record. An
    // ascending key (a, b) in reverse gives "a" DESC, "b" DESC, rowid DESC.
    parts << (descendingKey(key, reverse) ? QStringLiteral("rowid DESC") : QStringLiteral("rowid"));
    return parts.join(QStringLiteral(", "));
}

QString keyEquals(const TableDef &def, const KeyDef &key)
{
    QStringList equal;
    for (const KeyPart &p : key.parts)
        equal << fieldName(def, p) + QStringLiteral(" = ?");
    return equal.join(QStringLiteral(" AND "));
}

QString boundCondition(const TableDef &def, const KeyDef &key, Bound::Kind kind, bool inclusive, bool reverse,
                       bool before)
{
    if (kind == Bound::Kind::Edge)
        return {};
    // Every key of the store runs one way in all its parts, so a row value
    // comparison walks the index directly.
    QStringList lhs;
    QStringList rhs;
    for (const KeyPart &p : key.parts) {
        lhs << fieldName(def, p);
        rhs << QStringLiteral("?");
    }
    // The rowid singles out one record among equal keys: past a = 5, rowid 20, an ascending read
    // still reaches rowid 21 with a = 5 before it goes on to a = 6.
    if (kind == Bound::Kind::Row) {
        lhs << QStringLiteral("rowid");
        rhs << QStringLiteral("?");
    }
    // Records before a bound are those the bound's own reading would not reach.
    QString op = (descendingKey(key, reverse) != before) ? QStringLiteral("<") : QStringLiteral(">");
    // `before` turns both the side and the inclusion, so the two halves meet without gap or
    // overlap. On an ascending key an inclusive bound gives >= for the read and < for the records
    // before it; an exclusive one gives > and <=.
    if (inclusive != before)
        op += QLatin1Char('=');
    return QStringLiteral(" WHERE (%1) %2 (%3)").arg(lhs.join(QStringLiteral(", ")), op, rhs.join(QStringLiteral(", ")));
}

QString equalKeysBeyondRow(const TableDef &def, const KeyDef &key, bool greater, bool inclusive)
{
    const QString op = QString(greater ? QLatin1Char('>') : QLatin1Char('<')) + (inclusive ? QStringLiteral("=") : QString());
    return QStringLiteral(" WHERE %1 AND rowid %2 ?").arg(keyEquals(def, key), op);
}

QString filtered(const QString &condition, const RowFilter *filter)
{
    if (!filter)
        return condition;
    // The test is against a literal 0, so a filter adds no parameter and the caller's binding
    // positions stay as they were.
    return both(condition, where(quoted(filter->field) + (filter->zero ? QStringLiteral(" = 0") : QStringLiteral(" <> 0"))));
}

QString both(const QString &first, const QString &second)
{
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    // The second clause loses its first seven characters, so it has to begin with exactly " WHERE
    // ". The parameters of the first clause are bound before those of the second.
    return first + QStringLiteral(" AND ") + second.mid(QStringLiteral(" WHERE ").size());
}

QString selectPage(const TableDef &def, const QString &condition, const QString &order)
{
    return QStringLiteral("SELECT %1 FROM records%2 ORDER BY %3 LIMIT ?").arg(recordColumns(def), condition, order);
}

QString selectKeyAt(const TableDef &def, const KeyDef &key, const QString &condition, bool fromEnd)
{
    // The offset starts at 0: among ten records, with no condition and fromEnd set, offset 2 gives
    // the eighth in key order.
    return QStringLiteral("SELECT %1 FROM records%2 ORDER BY %3 LIMIT 1 OFFSET ?")
        .arg(keyColumns(def, key), condition, keyOrder(def, key, fromEnd));
}

QString selectFirstByKey(const TableDef &def, const KeyDef &key)
{
    return QStringLiteral("SELECT %1 FROM records WHERE %2 ORDER BY %3 LIMIT 1")
        .arg(recordColumns(def), keyEquals(def, key), keyOrder(def, key, false));
}

QString selectRow(const TableDef &def)
{
    return QStringLiteral("SELECT %1 FROM records WHERE rowid = ?").arg(recordColumns(def));
}

QString count(const QString &condition)
{
    return QStringLiteral("SELECT count(*) FROM records%1").arg(condition);
}

QString countUpTo(const QString &condition)
{
    // The inner LIMIT ends the scan at the cap: 5000 matches with a cap of 1000 count as 1000, so
    // a result equal to the cap means that many or more.
    return QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM records%1 LIMIT ?)").arg(condition);
}

QString keyTaken(const TableDef &def, const KeyDef &key)
{
    // Leaving out the own rowid keeps a record saved with its key unchanged from counting as its
    // own duplicate.
    return QStringLiteral("SELECT 1 FROM records WHERE %1 AND rowid <> ? LIMIT 1").arg(keyEquals(def, key));
}

QString lastNumber(const TableDef &def, const KeyDef &key)
{
    // The highest value of the key's first field; an empty table gives no row, not a 0.
    return QStringLiteral("SELECT %1 FROM records ORDER BY %1 DESC LIMIT 1").arg(fieldName(def, key.parts.front()));
}

QString insert(const TableDef &def)
{
    QStringList cols;
    QStringList marks;
    for (const FieldDef &f : def.fields) {
        cols << quoted(f.name);
        marks << QStringLiteral("?");
    }
    // The rowid is not among the columns, so SQLite assigns it and field 0 is bound at position 1.
    return QStringLiteral("INSERT INTO records (%1) VALUES (%2)").arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

QString update(const TableDef &def)
{
    QStringList sets;
    for (const FieldDef &f : def.fields)
        sets << quoted(f.name) + QStringLiteral(" = ?");
    // The rowid comes after the fields: with three of them it is parameter 4.
    return QStringLiteral("UPDATE records SET %1 WHERE rowid = ?").arg(sets.join(QStringLiteral(", ")));
}

QString remove()
{
    return QStringLiteral("DELETE FROM records WHERE rowid = ?");
}

} // namespace dvk::tableSql
