/*
 * Works out from the journal what a receipt looked like around each entry, and which liquidated
 * periods were touched afterwards. Entries hold just the changed fields, so ReceiptDates starts
 * from the stored record and undoes entries one by one, newest first. Settlements reads the
 * liquidated periods and their liquidation times; changedAfterLiquidation runs the receipt
 * journals through ReceiptDates and compares the dates with those periods. A change of key is
 * followed through keyBefore, which receiptHistory uses as well.
 */
#include "JournalHistory.h"

#include "JournalText.h"
#include "Table.h"
#include "Tables.h"

#include <QDate>
#include <algorithm>
#include <limits>

namespace dvk {
namespace {

const QString &collected()
{
    return field::receipt::FECHACOBRO;
}

// "NRORECIBO=123" with 123 in place of the field's value in `key`.
QString keyWith(const QString &key, const QString &field, const QString &value)
{
    QStringList parts = key.split(QStringLiteral(", "));
    for (QString &p : parts)
        if (p.startsWith(field + QLatin1Char('=')))
            p = field + QLatin1Char('=') + value;
    return parts.join(QStringLiteral(", "));
}

bool keyHasField(const QString &key, const QString &field)
{
    for (const QString &p : key.split(QStringLiteral(", ")))
        if (p.startsWith(field + QLatin1Char('=')))
            return true;
    return false;
}

// A change of a field of the record's key: the record was filed under another key before it.
std::optional<QString> keyBefore(const JournalEntry &entry, const std::vector<JournalChange> &changes)
{
    if (entry.action != journal::changed)
        return std::nullopt;
    QString key = entry.recordKey;
    bool moved = false;
    for (const JournalChange &c : changes)
        if (c.before && keyHasField(key, c.field)) {
            key = keyWith(key, c.field, *c.before);
            moved = true;
        }
    return moved && key != entry.recordKey ? std::optional<QString>(key) : std::nullopt;
}

} // namespace

ReceiptDates::ReceiptDates(Stored stored) : m_stored(std::move(stored)) {}

// Gives the record's values just after `entry`. Once a newer entry of the same key has been taken,
// they are the state that entry left in m_values; otherwise the stored record is read. A delete
// seen first needs no read, as nothing stood after it.
ReceiptDates::Values &ReceiptDates::valuesAfter(const JournalEntry &entry)
{
    auto found = m_values.find(entry.recordKey);
    if (found != m_values.end())
        return found->second;
    // The newest entry of a record: it stands as stored now.
    Values now;
    if (entry.action != journal::deleted) {
        if (const std::optional<Record> r = m_stored(entry.recordKey)) {
            now.emplace();
            for (int i = 0; i < r->fieldCount(); ++i)
                (*now)[r->def().fields[size_t(i)].name] = journal::storedText(r->value(i));
        }
    }
    return m_values.emplace(entry.recordKey, std::move(now)).first->second;
}

// Keeps two cases apart: nullopt means there was no record, a null Date means the record existed
// without a collection date.
std::optional<Date> ReceiptDates::dateOf(const Values &values)
{
    if (!values)
        return std::nullopt;
    const auto d = values->find(collected());
    if (d == values->end() || d->second.isEmpty())
        return Date();
    return Date::fromQDate(QDate::fromString(d->second, Qt::ISODate));
}

// Steps one entry back in time: reads the dates on both sides, then leaves the state before the
// entry in m_values for the next older one. Skipping an entry or taking them in another order
// would undo changes from the wrong state.
EntryDates ReceiptDates::take(const JournalEntry &entry)
{
    Values &after = valuesAfter(entry);
    EntryDates dates{dateOf(after), dateOf(after)};
    if (!journal::changesRecord(entry))
        return dates;
    const std::vector<JournalChange> changes = journal::parseChanges(entry.changes);
    Values before;
    if (entry.action != journal::added) {
        // A delete has no later state to start from, so its values come from the `before` sides
        // alone. A change starts from a copy of the later state and overwrites the fields it
        // touched.
        before = entry.action == journal::deleted || !after ? std::map<QString, QString>{} : *after;
        for (const JournalChange &c : changes)
            if (c.before)
                (*before)[c.field] = *c.before;
    }
    dates.before = dateOf(before);
    if (const std::optional<QString> oldKey = keyBefore(entry, changes)) {
        // Older entries of this receipt are filed under the old key, so its state moves there.
        // Under the new key no record stood before this change, and older entries found there
        // belong to another receipt. `after` stays valid through the insertion because std::map
        // does not move its elements.
        m_values[*oldKey] = std::move(before);
        m_values[entry.recordKey] = std::nullopt;
    } else {
        after = std::move(before);
    }
    return dates;
}

std::optional<Record> storedReceipt(Table &receipts, const QString &recordKey)
{
    const QString prefix = field::receipt::NRORECIBO + QLatin1Char('=');
    if (!recordKey.startsWith(prefix))
        return std::nullopt;
    bool ok = false;
    const qlonglong number = recordKey.mid(prefix.size()).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // The lookup overwrites the table's buffer, so a caller loses what it held there. A failed
    // fetch gives nullopt, just like a missing receipt.
    receipts.clearBuffer();
    receipts.buffer().setInteger(field::receipt::NRORECIBO, number);
    if (!receipts.fetch(QStringLiteral("x_Recibo")).isDone())
        return std::nullopt;
    return receipts.buffer();
}

std::vector<JournalEntry> receiptHistory(Table &receipts, const Record &receipt, Result &error)
{
    std::vector<JournalEntry> entries;
    error = Result::done();
    QString key = journal::recordKey(receipt);
    // Limits each round to entries older than the key change that led to it. If entry 40 moved the
    // receipt from 123 to 125, the next round reads key 123 and skips entries numbered 40 or more,
    // which may belong to a later receipt with that number.
    std::int64_t below = std::numeric_limits<std::int64_t>::max();
    while (!key.isEmpty()) {
        JournalFilter filter;
        filter.recordKey = key;
        QString next;
        bool born = false;
        const Result read = receipts.readJournal(filter, [&](const JournalEntry &e) {
            if (e.number >= below)
                return true;
            entries.push_back(e);
            if (e.action == journal::added) {
                born = true;
                return false;
            }
            if (const std::optional<QString> oldKey = keyBefore(e, journal::parseChanges(e.changes))) {
                next = *oldKey;
                below = e.number;
                return false;
            }
            return true;
        });
        if (read.isFailed()) {
            error = read;
            return {};
        }
        if (born)
            break;
        // Stays empty when the journal ran out without an add or a key change, which ends the
        // loop.
        key = next;
    }
    return entries;
}

Settlements Settlements::read(Table &periods, Result &error)
{
    Settlements s;
    error = Result::done();
    const KeyDef &key = *periods.def().key(QStringLiteral("x_Anio_Semana"));
    Bound bound = Bound::edge();
    constexpr int pageRows = 128;
    while (true) {
        const std::vector<Record> rows = periods.page(key, Direction::Forward, bound, pageRows, &error);
        if (error.isFailed())
            return {};
        for (const Record &p : rows) {
            // Liquidated: a tax total other than zero, as the period lists tell it.
            if (p.decimal(field::period::SELLADOS).isZero())
                continue;
            s.m_periods.push_back({p.real(field::period::ANIO), int(p.integer(field::period::SEMANA)),
                                   p.date(field::period::FECHADESDE), p.date(field::period::FECHAHASTA),
                                   journal::recordKey(p), {}, {}});
        }
        // A short page is the last one. With exactly 128 periods a second, empty page is read
        // before the loop ends.
        if (int(rows.size()) < pageRows)
            break;
        bound = Bound::row(rows.back(), false);
    }
    if (s.m_periods.empty())
        return s;
    JournalFilter filter;
    filter.oldestFirst = true;
    const Result read = periods.readJournal(filter, [&s](const JournalEntry &e) {
        if (e.action != journal::liquidated)
            return true;
        for (Period &p : s.m_periods)
            if (p.recordKey == e.recordKey) {
                // Entries come oldest first, so `first` keeps the earliest liquidation while
                // `last` is overwritten until the latest remains. A period without such an entry
                // keeps both invalid.
                const QDateTime t = journal::timeOf(e);
                if (!p.first.isValid())
                    p.first = t;
                p.last = t;
            }
        return true;
    });
    if (read.isFailed()) {
        error = read;
        return {};
    }
    return s;
}

const Settlements::Period *Settlements::settledAt(const QDateTime &when, const EntryDates &dates) const
{
    const Period *found = nullptr;
    // Times are to the second: an entry of the liquidation's own second
    // counts as after it, as it may be.
    for (const Period &p : m_periods) {
        if (p.first.isValid() && when < p.first)
            continue;
        const auto holds = [&p](const std::optional<Date> &d) { return d && !d->isNull() && *d >= p.from && *d <= p.to; };
        // The newest such period, as the question before a change names it.
        if ((holds(dates.before) || holds(dates.after))
            && (!found || std::tie(p.year, p.number) > std::tie(found->year, found->number)))
            found = &p;
    }
    return found;
}

std::set<QString> changedAfterLiquidation(const Settlements &settlements, const std::vector<Table *> &receipts,
                                          Result &error)
{
    std::set<QString> changed;
    error = Result::done();
    if (settlements.periods().empty())
        return changed;
    // Only entries after the earliest of the last liquidations can count.
    QDateTime earliest;
    // One period without a recorded liquidation is enough to need the whole journal, since every
    // entry counts as later than it.
    bool sinceEver = false;
    for (const Settlements::Period &p : settlements.periods()) {
        if (!p.last.isValid())
            sinceEver = true;
        else if (!earliest.isValid() || p.last < earliest)
            earliest = p.last;
    }
    for (Table *table : receipts) {
        ReceiptDates dates([table](const QString &key) { return storedReceipt(*table, key); });
        JournalFilter filter;
        if (!sinceEver)
            filter.from = earliest.date().addDays(-1);   // the entries' own local dates may lie a day either side
        const Result read = table->readJournal(filter, [&](const JournalEntry &e) {
            const QDateTime when = journal::timeOf(e);
            // Reading runs from newest to oldest, so the first entry before the limit ends the
            // read.
            if (!sinceEver && when < earliest)
                return false;
            // Taken before the test below, so that ReceiptDates sees the entries in an unbroken
            // sequence.
            const EntryDates around = dates.take(e);
            if (!journal::changesRecord(e))
                return true;
            for (const Settlements::Period &p : settlements.periods()) {
                if (p.last.isValid() && when < p.last)
                    continue;
                const auto holds = [&p](const std::optional<Date> &d) { return d && !d->isNull() && *d >= p.from && *d <= p.to; };
                if (holds(around.before) || holds(around.after))
                    changed.insert(p.recordKey);
            }
            // The set holds keys of these periods alone, so once it is as large as their list
            // there is nothing left to find.
            return changed.size() < settlements.periods().size();
        });
        if (read.isFailed()) {
            error = read;
            return {};
        }
    }
    return changed;
}

} // namespace dvk
