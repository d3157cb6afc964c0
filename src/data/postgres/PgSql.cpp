/*
 * Turns a table definition into pieces of SQL text, which the store joins into statements and
 * runs; nothing here reaches the server. Index, sort order, equality and bounds all use the same
 * key term, so the server can answer keyed reads from the indexes. Methods that take a PgParams
 * add their values to it and write the returned placeholder into the text, so text and parameters
 * must be sent together.
 */
#include "PgSql.h"

#include "PgLocation.h"

#include <QStringList>

namespace dvk {
namespace {

// NOCASE of the table files folds only A to Z, to lower case ("A_" before
// "Ab"); "C" then compares the bytes.
QString folded(const QString &term)
{
    return QStringLiteral("translate(%1, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz') COLLATE \"C\"").arg(term);
}

// Decimals, dates and whole numbers share bigint. The names are spelled as format_type prints
// them, since the store's check compares them as text; int8 would be the same type and still fail
// there.
QString columnType(FieldType type)
{
    switch (type) {
    case FieldType::Real: return QStringLiteral("double precision");
    case FieldType::Text: return QStringLiteral("text");
    default: return QStringLiteral("bigint");
    }
}

QString columnDefault(FieldType type)
{
    return type == FieldType::Text ? QStringLiteral("''") : QStringLiteral("0");
}

// The first part speaks for the whole key and reverse flips it; a key without parts counts as
// ascending.
bool descendingKey(const KeyDef &key, bool reverse)
{
    return (!key.parts.empty() && key.parts.front().descending) != reverse;
}

} // namespace

QString PgSql::quoted(const QString &identifier)
{
    QString text = identifier;
    // A quote inside a name is doubled, so a"b becomes "a""b" and does not end the identifier
    // early.
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString PgSql::indexName(const KeyDef &key) const
{
    return PgLocation::serverName(m_table + QLatin1Char('_') + key.name.toLower());
}

QString PgSql::createTable() const
{
    // GENERATED ALWAYS makes the server refuse a plain INSERT that gives a rowid, so inserts leave
    // the column out and read back the new number.
    QStringList cols{QStringLiteral("rowid bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY")};
    for (const FieldDef &f : m_def.fields) {
        QString col = quoted(f.name) + QLatin1Char(' ') + columnType(f.type) + QStringLiteral(" NOT NULL DEFAULT ")
                      + columnDefault(f.type);
        if (f.type == FieldType::Text)
            col += QStringLiteral(" COLLATE \"C\"");
        cols << col;
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(name(), cols.join(QStringLiteral(", ")));
}

std::vector<std::pair<QString, QString>> PgSql::columns() const
{
    // Same order as createTable, because the store's check walks both lists by position.
    std::vector<std::pair<QString, QString>> cols{{QStringLiteral("rowid"), QStringLiteral("bigint")}};
    for (const FieldDef &f : m_def.fields)
        cols.emplace_back(f.name, columnType(f.type));
    return cols;
}

QString PgSql::createIndex(const KeyDef &key) const
{
    QStringList parts;
    for (const KeyPart &p : key.parts)
        parts << QLatin1Char('(') + keyTerm(p.field) + QLatin1Char(')') + (p.descending ? QStringLiteral(" DESC") : QString());
    // Equal keys in stored order from the index itself; a unique key has none.
    if (!key.unique)
        parts << (descendingKey(key, false) ? QStringLiteral("rowid DESC") : QStringLiteral("rowid"));
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(key.unique ? QStringLiteral("UNIQUE ") : QString(), quoted(indexName(key)), name(), parts.join(QStringLiteral(", ")));
}

QString PgSql::recordColumns() const
{
    QStringList cols{QStringLiteral("rowid")};
    for (const FieldDef &f : m_def.fields)
        cols << quoted(f.name);
    return cols.join(QStringLiteral(", "));
}

QString PgSql::keyColumns(const KeyDef &key) const
{
    // The stored values, not the folded ones: a key read back keeps its capitals.
    QStringList cols{QStringLiteral("rowid")};
    for (const KeyPart &p : key.parts)
        cols << quoted(m_def.fields[size_t(p.field)].name);
    return cols.join(QStringLiteral(", "));
}

QString PgSql::keyTerm(int field) const
{
    const FieldDef &f = m_def.fields[size_t(field)];
    return f.type == FieldType::Text ? folded(quoted(f.name)) : quoted(f.name);
}

QString PgSql::valueTerm(int field, const FieldValue &value, PgParams &params) const
{
    const FieldType type = m_def.fields[size_t(field)].type;
    // The value is folded by the server just as the column is, so AB finds ab.
    const QString p = params.add(value);
    if (type == FieldType::Text)
        return folded(p + QStringLiteral("::text"));
    return p + (type == FieldType::Real ? QStringLiteral("::double precision") : QStringLiteral("::bigint"));
}

QString PgSql::keyOrder(const KeyDef &key, bool reverse) const
{
    QStringList parts;
    // An ascending key read in reverse gets DESC on each part and on the rowid, the exact mirror
    // of its forward order.
    for (const KeyPart &p : key.parts)
        parts << keyTerm(p.field) + ((p.descending != reverse) ? QStringLiteral(" DESC") : QString());
    parts << (descendingKey(key, reverse) ? QStringLiteral("rowid DESC") : QStringLiteral("rowid"));
    return parts.join(QStringLiteral(", "));
}

QString PgSql::keyEquals(const KeyDef &key, const Record &values, PgParams &params) const
{
    QStringList equal;
    for (const KeyPart &p : key.parts)
        equal << keyTerm(p.field) + QStringLiteral(" = ") + valueTerm(p.field, values.value(p.field), params);
    return equal.join(QStringLiteral(" AND "));
}

QString PgSql::boundCondition(const KeyDef &key, const Bound &bound, bool reverse, bool before, PgParams &params) const
{
    if (bound.kind == Bound::Kind::Edge)
        return {};
    // Every key runs one way in all its parts, so one row comparison says
    // which side of the bound a record lies on.
    QStringList lhs;
    QStringList rhs;
    for (const KeyPart &p : key.parts) {
        lhs << keyTerm(p.field);
        rhs << valueTerm(p.field, bound.record->value(p.field), params);
    }
    // A row bound adds the rowid, so it can fall between records with equal keys; without it they
    // all lie on one side.
    if (bound.kind == Bound::Kind::Row) {
        lhs << QStringLiteral("rowid");
        rhs << params.add(bound.record->rowId()) + QStringLiteral("::bigint");
    }
    if (lhs.isEmpty())
        return {};
    // For an ascending key read forward, an exclusive bound at 5 gives > for the records reached
    // and <= for those before it; an inclusive one gives >= and <. The two sides never overlap and
    // leave no record out.
    QString op = (descendingKey(key, reverse) != before) ? QStringLiteral("<") : QStringLiteral(">");
    if (bound.inclusive != before)
        op += QLatin1Char('=');
    return QStringLiteral("ROW(%1) %2 ROW(%3)").arg(lhs.join(QStringLiteral(", ")), op, rhs.join(QStringLiteral(", ")));
}

QString PgSql::filterCondition(const RowFilter *filter)
{
    if (!filter)
        return {};
    return quoted(filter->field) + (filter->zero ? QStringLiteral(" = 0") : QStringLiteral(" <> 0"));
}

QString PgSql::where(const QStringList &conditions)
{
    // An empty condition means no limit and is dropped; with none left the statement gets no WHERE
    // at all.
    QStringList kept;
    for (const QString &c : conditions)
        if (!c.isEmpty())
            kept << QLatin1Char('(') + c + QLatin1Char(')');
    return kept.isEmpty() ? QString() : QStringLiteral(" WHERE ") + kept.join(QStringLiteral(" AND "));
}

} // namespace dvk
