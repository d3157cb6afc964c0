/*
 * Finds fields and keys of a declared layout by name, ignoring case; the first match in
 * declaration order wins, and an absent name gives -1 or nullptr.
 */
#include "TableDef.h"

namespace dvk {

int TableDef::fieldIndex(const QString &field) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const KeyDef *TableDef::key(const QString &keyName) const
{
    for (const KeyDef &k : keys)
        if (k.name.compare(keyName, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

QString TableDef::qualifiedKeyName(const KeyDef &k) const
{
    return prefix + QLatin1Char(':') + k.name;
}

} // namespace dvk
