#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace dvk {

enum class FieldType { UInt8, UInt16, UInt32, Real, Decimal, Date, Text };

struct FieldDef {
    QString name;       // without the table prefix: "NRORECIBO"
    FieldType type;
    int size = 0;       // characters of a text, digits of a decimal
    bool agencyField = false;   // written into the agency file, whose fields ";" separates
};

struct KeyPart {
    int field;          // index into TableDef::fields
    bool descending = false;
};

struct KeyDef {
    QString name;       // without the prefix: "x_Recibo"
    std::vector<KeyPart> parts;
    bool unique = false;
    bool autoNumber = false;   // the single part is numbered highest + 1
};

// The layout of one table as the program declares it. Two declarations may
// share one layout and one file (the car and motorcycle category tables).
struct TableDef {
    QString name;       // "Recibos"
    QString prefix;     // "REC"
    QString layout;     // name of the stored layout, equal for twins over one file
    std::vector<FieldDef> fields;
    std::vector<KeyDef> keys;
    bool textLines = false;    // a text-line file without keys or password
    bool journaled = false;    // every change is kept in the journal of its store

    int fieldIndex(const QString &field) const;    // -1 when absent
    const KeyDef *key(const QString &keyName) const;
    // "REC:x_Recibo", as the messages name a key.
    QString qualifiedKeyName(const KeyDef &key) const;
};

} // namespace dvk
