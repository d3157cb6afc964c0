/*
 * Looks up a category's name by its number and keeps each answer in memory, so a repeated request
 * does not read the table.
 */
#include "CategoryNames.h"

namespace dvk {

CategoryNames::CategoryNames(TableId categories) : m_table(tableDef(categories)) {}

bool CategoryNames::open(const QString &fileName, const QString &ownerKey)
{
    return m_table.open(fileName, ownerKey).opened();
}

QString CategoryNames::nameOf(std::int64_t id)
{
    if (const auto it = m_names.find(id); it != m_names.end())
        return it->second;
    QString name;
    if (m_table.isOpen()) {
        m_table.clearBuffer();
        m_table.buffer().setInteger(field::category::ID, id);
        if (m_table.fetch(QStringLiteral("x_id")).isDone())
            name = m_table.buffer().text(field::category::TRAMITE);
    }
    // Blanks are kept too, even after a failed read, until forget is called.
    m_names[id] = name;
    return name;
}

} // namespace dvk
