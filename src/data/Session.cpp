/*
 * Gives one window its own handle on every table, made at construction and opened on demand.
 */
#include "Session.h"

namespace dvk {

// The id's number is the array index, here and in table(), so the ids must stay below the size of
// allTables.
Session::Session(ProgramState &state) : m_state(state)
{
    for (TableId id : allTables)
        m_tables[size_t(id)] = std::make_unique<Table>(tableDef(id));
}

OpenOutcome Session::open(TableId id)
{
    Table &t = table(id);
    if (t.isOpen())
        return {};
    const QString name = m_state.fileName(id);
    if (name.isEmpty()) {
        OpenOutcome outcome;
        outcome.fatal = StandardMessage{StdMsg::OpenError, tableDef(id).name,
                                        QStringLiteral("nombre de archivo no definido"), {}, {}};
        return outcome;
    }
    return t.open(name, m_state.ownerKey());
}

Request Session::takeRequest()
{
    const Request r = m_request;
    m_request = Request::None;
    return r;
}

} // namespace dvk
