#pragma once

#include "FieldFormat.h"
#include "Record.h"

#include <QString>
#include <functional>

namespace dvk {

// One column of a list: its header, what it shows of a record, how wide.
struct ListColumn {
    QString header;
    std::function<QString(const Record &)> text;
    Qt::Alignment alignment = Qt::AlignLeft;
    int widthUnits = 50;   // dialog units, as the window layouts give them
    QString widest;        // the widest text it may show, when known: the column is never narrower

    // A column showing one field of the listed table in a format.
    static ListColumn field(const QString &header, const QString &fieldName, FieldFormat format,
                            Qt::Alignment alignment, int widthUnits);
};

} // namespace dvk
