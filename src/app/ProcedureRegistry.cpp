/*
 * Maps procedure names to window factories: adding a name again replaces its factory, and find
 * answers null for an unknown name.
 */
#include "ProcedureRegistry.h"

namespace dvk {

void ProcedureRegistry::add(const QString &procedure, Factory create)
{
    m_entries[procedure] = std::move(create);
}

const ProcedureRegistry::Factory *ProcedureRegistry::find(const QString &procedure) const
{
    const auto it = m_entries.find(procedure);
    return it == m_entries.end() ? nullptr : &it->second;
}

} // namespace dvk
