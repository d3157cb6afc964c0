#pragma once

#include "TableDef.h"
#include "TableTypes.h"

#include <QString>

namespace dvk {

// The SQL text of the store: pure functions of the declared layout, so every
// name in a statement comes from the program, never from a file, and every
// value is a bound parameter.
namespace tableSql {

// A quoted identifier; an embedded quote is doubled.
QString quoted(const QString &identifier);

QString createTable(const TableDef &def);
QString createIndex(const TableDef &def, const KeyDef &key);

// "rowid, <every field>", the columns a record is read from.
QString recordColumns(const TableDef &def);
// "rowid, <the key's fields>": what an index alone answers.
QString keyColumns(const TableDef &def, const KeyDef &key);
// ORDER BY terms of a key, with the stored position last; `reverse` walks it backwards.
QString keyOrder(const TableDef &def, const KeyDef &key, bool reverse);
// "a = ? AND b = ?" over the key's fields.
QString keyEquals(const TableDef &def, const KeyDef &key);

// " WHERE (...) op (...)" for the records a read from the bound reaches
// (before = false) or does not reach (before = true); empty at an edge.
// Binds the key's fields, then the stored position for a row bound.
QString boundCondition(const TableDef &def, const KeyDef &key, Bound::Kind kind, bool inclusive, bool reverse,
                       bool before);
// " WHERE <key equals> AND rowid op ?": the rest of a row bound's equal keys,
// on the side of the stored positions that `greater` names.
QString equalKeysBeyondRow(const TableDef &def, const KeyDef &key, bool greater, bool inclusive);
// A WHERE clause with the filter's test added.
QString filtered(const QString &where, const RowFilter *filter);
// Two WHERE clauses as one.
QString both(const QString &where, const QString &more);

QString selectPage(const TableDef &def, const QString &where, const QString &order);        // binds LIMIT last
QString selectKeyAt(const TableDef &def, const KeyDef &key, const QString &where, bool fromEnd);   // binds OFFSET
QString selectFirstByKey(const TableDef &def, const KeyDef &key);
QString selectRow(const TableDef &def);
QString count(const QString &where);
QString countUpTo(const QString &where);   // binds the cap last
QString keyTaken(const TableDef &def, const KeyDef &key);   // binds the key's fields, then the own rowid
QString lastNumber(const TableDef &def, const KeyDef &key);
QString insert(const TableDef &def);
QString update(const TableDef &def);   // binds the fields, then the rowid
QString remove();

} // namespace tableSql
} // namespace dvk
