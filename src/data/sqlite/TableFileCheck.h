#pragma once

#include <QString>

namespace dvk {

// An unpacked table file checked as strictly as the table layer opens one,
// and for the rules of its records the program relies on: the layout check
// of the table its name gives (no foreign object, every key present with
// its uniqueness), a value of the declared type in every field, no two
// records on one unique key. What is wrong, in Spanish; empty when nothing.
// The owner key is not judged here.
QString tableFileProblem(const QString &file, const QString &relativePath);

struct TableDef;
// The table a working folder keeps at `relativePath` ("General/Peri2026.DVK");
// null for any other name.
const TableDef *tableDeclaredAt(const QString &relativePath);

} // namespace dvk
