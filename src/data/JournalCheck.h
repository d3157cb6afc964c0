#pragma once

#include "Journal.h"
#include "Table.h"

#include <QString>
#include <atomic>
#include <optional>
#include <vector>

namespace dvk {

// One journaled store of a working folder.
struct JournalStore {
    const TableDef *def = nullptr;
    QString file;   // its path
};

// Every journaled table file of the working folder, all years.
std::vector<JournalStore> journaledStores(const QString &workingFolder);

// What the walk of one store's chain found.
struct JournalCheckResult {
    QString file;
    JournalHead head;                     // as far as the chain holds
    std::optional<JournalBreak> broken;
    QString readError;                    // the store could not be read
    bool whole() const { return !broken && readError.isEmpty(); }
};

// Walks the chain of an open table's store, oldest first.
JournalCheckResult checkJournal(Table &table);
// Opens each store on a connection of its own and walks it; `stop` ends the walk early.
std::vector<JournalCheckResult> checkJournals(const std::vector<JournalStore> &stores, const QString &ownerKey,
                                              const std::atomic<bool> *stop = nullptr);
// The clerk's account of the faults found, one line per store; empty when all are whole.
// Each store is named by its path in the working folder (AUTOS and MOTOS keep files of one name).
QString journalProblems(const std::vector<JournalCheckResult> &results, const QString &workingFolder = QString());

} // namespace dvk
