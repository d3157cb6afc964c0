#pragma once

#include "Date.h"
#include "Journal.h"
#include "Record.h"
#include "Result.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace dvk {

class Table;

// A receipt's collection date on either side of one of its entries; nullopt
// where the receipt did not exist (before its add, after its delete).
struct EntryDates {
    std::optional<Date> before;
    std::optional<Date> after;
};

// Tells the collection date around each entry of a receipt store, read newest
// first. A change carries only the fields it changed, so the rest is known
// from the receipt as it stands now and the entries after it.
class ReceiptDates {
public:
    // The receipt stored now under a record key, if any.
    using Stored = std::function<std::optional<Record>(const QString &recordKey)>;
    explicit ReceiptDates(Stored stored);

    // Entries one after the other, newest first.
    EntryDates take(const JournalEntry &entry);

private:
    using Values = std::optional<std::map<QString, QString>>;   // nullopt: no such record
    Values &valuesAfter(const JournalEntry &entry);
    static std::optional<Date> dateOf(const Values &values);

    Stored m_stored;
    std::map<QString, Values> m_values;   // by record key, as they stood after the last entry taken
};

// The receipt stored now under a record key ("NRORECIBO=123"), read on `receipts`'s buffer.
std::optional<Record> storedReceipt(Table &receipts, const QString &recordKey);

// The entries of one receipt, newest first, back to its add: across a
// change of its order number, and without the receipts that held the
// number before it (a number reserved and given back, a receipt deleted).
std::vector<JournalEntry> receiptHistory(Table &receipts, const Record &receipt, Result &error);

// The working year's periods with when each was liquidated, as far as the
// journal of the period table tells: a period liquidated before the journal
// was kept counts as liquidated before every entry.
class Settlements {
public:
    struct Period {
        double year = 0;
        int number = 0;
        Date from, to;
        QString recordKey;
        QDateTime first, last;   // invalid: before the journal
    };

    // The liquidated periods of `periods` (a tax total other than zero).
    static Settlements read(Table &periods, Result &error);

    // The liquidated period whose range held the receipt on either side of
    // an entry made at `when`, liquidated before it; nullptr when none.
    const Period *settledAt(const QDateTime &when, const EntryDates &dates) const;
    const std::vector<Period> &periods() const { return m_periods; }

private:
    std::vector<Period> m_periods;
};

// The periods (by record key) whose receipts changed after their last
// liquidation, in the receipt stores given: each re-read on a connection of
// its own (`receipts` are their open tables, read on their buffers).
std::set<QString> changedAfterLiquidation(const Settlements &settlements, const std::vector<Table *> &receipts,
                                          Result &error);

} // namespace dvk
