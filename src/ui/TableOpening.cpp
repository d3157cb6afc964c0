/*
 * Opens tables in the order given and shows what each opening reported, stopping at the first
 * fatal message so that the tables after it are not opened.
 */
#include "TableOpening.h"

#include "MessageService.h"

namespace dvk {

bool openTables(Session &session, std::initializer_list<TableId> tables)
{
    return openTables(session, std::vector<TableId>(tables));
}

bool openTables(Session &session, const std::vector<TableId> &tables)
{
    for (TableId id : tables)
        if (!tellOpening(session.open(id)))
            return false;
    return true;
}

bool tellOpening(const OpenOutcome &outcome)
{
    // Ordinary messages do not stop the opening, and are shown before a fatal one.
    for (const StandardMessage &m : outcome.messages)
        messages().show(m);
    if (outcome.fatal) {
        messages().show(*outcome.fatal);
        return false;
    }
    return true;
}

} // namespace dvk
