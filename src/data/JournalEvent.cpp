/*
 * Appends an entry for an event to a table's journal, in a transaction of its own. Database
 * failures come back as an UpdateError result, but a table without a journal throws to the caller.
 */
#include "Table.h"

#include "TableError.h"

#include <stdexcept>

namespace dvk {

Result Table::journalEvent(const QString &action, const QString &recordKey, const std::vector<JournalChange> &details)
{
    if (auto e = notOpen())
        return *e;
    if (!m_def.journaled)
        throw std::logic_error("journal event on a table without a journal");
    Transaction tx(*this);
    if (tx.started().isFailed())
        return Result::failed(message(StdMsg::UpdateError, tx.started().error().errorText));
    try {
        // The head is read inside the transaction that appends, so the new entry is built on the
        // head as that transaction sees it.
        m_store->appendJournal(journal::entryAfter(m_store->journalHead(), m_def.name, recordKey, action, details));
        const Result committed = tx.commit();
        if (committed.isFailed())
            return Result::failed(message(StdMsg::UpdateError, committed.error().errorText));
        return Result::done();
    } catch (const std::exception &e) {
        return failure(StdMsg::UpdateError, e);
    }
}

} // namespace dvk
