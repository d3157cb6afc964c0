#include "ProcedureRegistry.h"

namespace dvk {

void ProcedureRegistry::add(const QString &procedure, Factory create, bool resizable)
{
    m_entries[procedure] = Entry{std::move(create), resizable};
}

const ProcedureRegistry::Entry *ProcedureRegistry::find(const QString &procedure) const
{
    const auto it = m_entries.find(procedure);
    return it == m_entries.end() ? nullptr : &it->second;
}

} // namespace dvk
