#pragma once

#include "PgConnection.h"
#include "TableDef.h"
#include "TableTypes.h"

#include <QString>

namespace dvk {

// The SQL text of one table on the server: every name from the program's
// declaration, quoted; every value a bound parameter. Text keys compare
// and sort as the table files do: only A to Z fold to lower case, then
// byte by byte; equal keys run in stored order.
class PgSql {
public:
    PgSql(const TableDef &def, const QString &table) : m_def(def), m_table(table) {}

    static QString quoted(const QString &identifier);
    const QString &table() const { return m_table; }
    QString name() const { return quoted(m_table); }
    QString indexName(const KeyDef &key) const;

    QString createTable() const;
    QString createIndex(const KeyDef &key) const;
    // The columns the table must have, as the server names their types.
    std::vector<std::pair<QString, QString>> columns() const;

    QString recordColumns() const;          // rowid, then every field
    QString keyColumns(const KeyDef &key) const;
    QString keyOrder(const KeyDef &key, bool reverse) const;
    // The field as a key compares it, and a bound value the same way.
    QString keyTerm(int field) const;
    QString valueTerm(int field, const FieldValue &value, PgParams &params) const;
    QString keyEquals(const KeyDef &key, const Record &values, PgParams &params) const;
    // The records a read from the bound reaches (before = false) or does not
    // reach (before = true); empty at an edge.
    QString boundCondition(const KeyDef &key, const Bound &bound, bool reverse, bool before, PgParams &params) const;
    static QString filterCondition(const RowFilter *filter);
    static QString where(const QStringList &conditions);

private:
    const TableDef &m_def;
    QString m_table;
};

} // namespace dvk
