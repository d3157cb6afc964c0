#pragma once

#include "Table.h"
#include "Tables.h"

#include <QString>
#include <map>

namespace dvk {

// The procedure name of each category number, as the receipt list shows it
// beside a receipt. Reads through a handle of its own, so painting the list
// never touches the categories buffer a form on the same session is using.
class CategoryNames {
public:
    explicit CategoryNames(TableId categories);

    bool open(const QString &fileName, const QString &ownerKey);
    // Blank when the category does not exist (any more).
    QString nameOf(std::int64_t id);
    void forget() { m_names.clear(); }

private:
    Table m_table;
    std::map<std::int64_t, QString> m_names;
};

} // namespace dvk
