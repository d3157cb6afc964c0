/*
 * Builds a column showing one field of a record; its text function looks the field's index up on
 * the first record and reuses it, so a column serves one table.
 */
#include "ListColumn.h"

namespace dvk {

ListColumn ListColumn::field(const QString &header, const QString &fieldName, FieldFormat format,
                             Qt::Alignment alignment, int widthUnits)
{
    ListColumn c;
    c.header = header;
    c.alignment = alignment;
    c.widthUnits = widthUnits;
    c.widest = format.widestSample();
    c.text = [fieldName, format, index = -1](const Record &r) mutable {
        if (index < 0)
            index = r.def().fieldIndex(fieldName);
        return format.display(r.value(index));
    };
    return c;
}

} // namespace dvk
