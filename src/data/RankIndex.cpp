/*
 * Works out how many rows lie before a place in key order by starting at a nearby sample of known
 * rank and counting only the rest through the source. The samples are shared through m_shared,
 * guarded by its mutex and used only while their version equals the store's. attach() comes first,
 * and sample() asks for a reading where one is lacking. From begin() until the transaction ends
 * the samples are not consulted; own changes wait in m_pending, and committed() either applies
 * them or lets the samples go.
 */
#include "RankIndex.h"

#include "RankSource.h"
#include "StoreSamples.h"

#include <algorithm>

namespace dvk {
namespace {

// The stores' NOCASE: the bytes compared with ASCII letters folded, then the
// shorter first.
int compareNoCase(const QByteArray &a, const QByteArray &b)
{
    // Only the common length is compared byte by byte; if it is equal, "ab" comes before "abc".
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        auto fold = [](char c) {
            const auto u = static_cast<unsigned char>(c);
            // Bytes are taken as unsigned, so those of accented UTF-8 letters sort after all ASCII
            // and are not folded. The order has to agree with the store's, or the binary searches
            // over the samples would go astray.
            return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
        };
        const int x = fold(a[i]);
        const int y = fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Both values must hold the same type, as two values of one key part do; std::get throws
// otherwise.
int compareValue(const RankIndex::SortValue &a, const RankIndex::SortValue &b)
{
    if (const auto *x = std::get_if<std::int64_t>(&a)) {
        const std::int64_t y = std::get<std::int64_t>(b);
        return *x < y ? -1 : (*x > y ? 1 : 0);
    }
    if (const auto *x = std::get_if<double>(&a)) {
        const double y = std::get<double>(b);
        return *x < y ? -1 : (*x > y ? 1 : 0);
    }
    return compareNoCase(std::get<QByteArray>(a), std::get<QByteArray>(b));
}

} // namespace

// ---------------------------------------------------------------- index

RankIndex::RankIndex(const TableDef &def) : m_def(def) {}

RankIndex::~RankIndex()
{
    detach();
}

void RankIndex::attach(RankSource &source, bool writable)
{
    // Lets go of an earlier source first, so its samples and pending changes are not mixed with
    // the new one's.
    detach();
    m_source = &source;
    m_writable = writable;
    join(false);
}

bool RankIndex::join(bool create)
{
    // A source without an identity gets no shared samples. Then ready() stays false and the
    // counting methods return nothing.
    if (!m_shared && m_source)
        if (const std::optional<QString> id = m_source->storeIdentity())
            m_shared = storeSamples::join(m_def, *m_source, *id, m_writable, create);
    return m_shared != nullptr;
}

void RankIndex::detach()
{
    if (m_shared)
        storeSamples::leave(m_shared);
    m_source = nullptr;
    m_pending.clear();
    m_inTransaction = false;
    m_pendingUnsure = false;
    m_before.reset();
}

void RankIndex::releaseIdleFiles()
{
    storeSamples::releaseIdle();
}

std::unique_ptr<StoreConnection> RankIndex::idleConnection(const TableDef &def, const QString &store)
{
    return storeSamples::takeIdleConnection(def, store);
}

bool RankIndex::keepConnection(std::unique_ptr<StoreConnection> &connection)
{
    // Only a writable connection that has joined shared samples is offered for keeping.
    return m_shared && m_writable && storeSamples::keepConnection(*m_shared, connection);
}

std::optional<StoreVersion> RankIndex::version() const
{
    return m_source ? m_source->version() : std::nullopt;
}

void RankIndex::sample(const KeyDef &key, const RowFilter *filter)
{
    // Inside a transaction the connection sees its own uncommitted rows, which must not enter
    // samples others use.
    if (!m_source || m_inTransaction || !join(true))
        return;
    const std::optional<StoreVersion> now = version();
    if (!now)
        return;
    const std::lock_guard lock(m_shared->mutex);
    const auto it = m_shared->sets.find(filterName(filter));
    // A reading starts when the samples belong to another version (an empty one differs too), when
    // the filter has no set, when its set is worn, or when this key is not sampled yet. A key
    // without parts needs only the set, for its total.
    const bool wanted = m_shared->version != now || it == m_shared->sets.end()
                        || it->second.worn()
                        || (!key.parts.empty() && !m_shared->samplesOf(key, filterName(filter)));
    if (wanted)
        m_shared->startReading(key, filter);
}

// The caller passes in the lock and must hold it as long as it uses the returned pointer, since
// other connections can change the samples once it is released.
const KeySamples *RankIndex::currentSamples(const KeyDef &key, const RowFilter *filter,
                                            std::unique_lock<std::mutex> &lock) const
{
    if (!m_shared || m_inTransaction)
        return nullptr;
    const std::optional<StoreVersion> now = version();
    lock = std::unique_lock(m_shared->mutex);
    // The test of now is needed because two empty versions would compare equal.
    return now && m_shared->version == now ? m_shared->samplesOf(key, filterName(filter)) : nullptr;
}

bool RankIndex::ready(const KeyDef &key, const RowFilter *filter) const
{
    std::unique_lock<std::mutex> lock;
    // The lock ends with this call, so the answer may be outdated by the next one; the anchor
    // methods check again for themselves.
    return currentSamples(key, filter, lock) != nullptr;
}

std::optional<std::int64_t> RankIndex::total(const RowFilter *filter) const
{
    if (!m_shared || m_inTransaction)
        return std::nullopt;
    const std::optional<StoreVersion> now = version();
    const std::lock_guard lock(m_shared->mutex);
    const auto it = m_shared->sets.find(filterName(filter));
    // The total belongs to the filter, not to a key, so it can be known before any key is sampled.
    if (!now || m_shared->version != now || it == m_shared->sets.end())
        return std::nullopt;
    return it->second.total;
}

int RankIndex::compare(const KeyDef &key, const Position &a, const Position &b, bool withRow)
{
    for (size_t i = 0; i < key.parts.size(); ++i) {
        int c = compareValue(a.values[i], b.values[i]);
        // The sign is turned for each part on its own, so a key may mix directions.
        if (key.parts[i].descending)
            c = -c;
        if (c != 0)
            return c;
    }
    if (!withRow || a.rowId == b.rowId)
        return 0;
    // Equal keys run in stored order, backwards along a descending key.
    const bool less = a.rowId < b.rowId;
    // For rows 5 and 9 with equal keys, an ascending key puts 5 first and a descending one puts 9
    // first. Only the first part's direction decides.
    return (less != (!key.parts.empty() && key.parts.front().descending)) ? -1 : 1;
}

Record RankIndex::recordOf(const KeyDef &key, const Position &position) const
{
    // Only the row id and the key's fields are filled in, which is enough to serve as a bound but
    // not as a full row.
    Record r(m_def);
    r.setRowId(position.rowId);
    for (size_t i = 0; i < key.parts.size(); ++i) {
        const int field = key.parts[i].field;
        const SortValue &v = position.values[i];
        switch (m_def.fields[size_t(field)].type) {
        case FieldType::Real: r.setStoredValue(field, std::get<double>(v)); break;
        case FieldType::Text: r.setStoredValue(field, QString::fromUtf8(std::get<QByteArray>(v))); break;
        // Decimals and dates are held as whole numbers, cents and day numbers, and have to be
        // turned back into the field's own type.
        case FieldType::Decimal: r.setStoredValue(field, Decimal::fromCents(std::get<std::int64_t>(v))); break;
        case FieldType::Date: r.setStoredValue(field, Date::fromDayNumber(int(std::get<std::int64_t>(v)))); break;
        default: r.setStoredValue(field, std::get<std::int64_t>(v)); break;
        }
    }
    return r;
}

std::optional<RankIndex::Anchor> RankIndex::anchorBefore(const KeyDef &key, const RowFilter *filter,
                                                         const Bound &bound) const
{
    if (!bound.record)
        return std::nullopt;
    std::unique_lock<std::mutex> lock;
    const KeySamples *ks = currentSamples(key, filter, lock);
    if (!ks)
        return std::nullopt;
    const Position at = positionOf(key, *bound.record);
    const bool withRow = bound.kind == Bound::Kind::Row;
    // The first sample the bound's reading would reach: those before it are
    // at or before the bound. A key bound reaches its equal keys; an
    // exclusive one does not.
    const auto reached = [&](const Sample &s) {
        const int c = compare(key, s.position, at, withRow);
        // With samples at 10, 20 and 30 and a key bound of 20, an inclusive bound reaches 20 and
        // the anchor is 10; an exclusive one first reaches 30 and the anchor is 20.
        return bound.inclusive ? c >= 0 : c > 0;
    };
    // The binary search relies on the samples lying in the order compare() gives.
    const auto first = std::partition_point(ks->samples.begin(), ks->samples.end(),
                                            [&](const Sample &s) { return !reached(s); });
    // No sample lies before the bound. The empty anchor tells the caller to count from the table's
    // edge, unlike std::nullopt, which means there are no current samples.
    if (first == ks->samples.begin())
        return Anchor{};
    const Sample &s = *std::prev(first);
    return Anchor{recordOf(key, s.position), s.rank};
}

std::optional<RankIndex::Anchor> RankIndex::anchorAt(const KeyDef &key, const RowFilter *filter,
                                                     std::int64_t offset) const
{
    std::unique_lock<std::mutex> lock;
    const KeySamples *ks = currentSamples(key, filter, lock);
    if (!ks)
        return std::nullopt;
    // Takes the last sample whose rank does not exceed the offset: with ranks 0, 100 and 200,
    // offset 150 gives the sample at 100 and leaves 50 rows to go.
    const auto after = std::partition_point(ks->samples.begin(), ks->samples.end(),
                                            [&](const Sample &s) { return s.rank <= offset; });
    if (after == ks->samples.begin())
        return Anchor{};
    const Sample &s = *std::prev(after);
    return Anchor{recordOf(key, s.position), s.rank};
}

// The count is taken in seeks: the rest of the sample's equal keys, then
// the keys up to the bound, then the bound's own equal keys before its row.
std::optional<std::int64_t> RankIndex::countBefore(const KeyDef &key, const Bound &bound, const RowFilter *filter)
{
    if (!m_source || !bound.record || key.parts.empty())
        return std::nullopt;
    const bool descending = key.parts.front().descending;
    if (bound.kind == Bound::Kind::Row) {
        // Counts everything before the bound's key first. The call has a key bound, so it goes no
        // deeper than this once.
        const std::optional<std::int64_t> keys = countBefore(key, Bound::key(*bound.record, true), filter);
        if (!keys)
            return std::nullopt;
        // Earlier rows of the same key have lower ids under an ascending key and higher ones under
        // a descending key. The bound's own row counts as before it only when the bound is
        // exclusive.
        return *keys + m_source->countRun(key, bound, descending, !bound.inclusive, filter);
    }
    const std::optional<Anchor> anchor = anchorBefore(key, filter, bound);
    if (!anchor)
        return std::nullopt;
    if (!anchor->position)
        return m_source->countRange(key, Bound::edge(), bound, filter);
    // The sample's rank counts the rows before it, so its own row is included in the run. The
    // range then starts past the sample's key, so equal keys are not counted twice. Rank 100, a
    // run of 4 and a range of 30 give 134.
    const Bound sample = Bound::row(*anchor->position, true);
    return anchor->rank + m_source->countRun(key, sample, !descending, true, filter)
           + m_source->countRange(key, Bound::key(*anchor->position, false), bound, filter);
}

// ---------------------------------------------------------------- own writes

void RankIndex::begin()
{
    // Set before anything else, so the shared samples are left alone from here on.
    m_inTransaction = true;
    m_pendingUnsure = false;
    m_pending.clear();
    join(false);   // samples another connection of the process began reading meanwhile
    // With the write lock held the store can change only by this transaction.
    m_before = version();
}

void RankIndex::inserted(const Record &stored)
{
    // Only queued: the shared samples describe committed rows, and this one may still be rolled
    // back.
    m_pending.push_back({true, stored});
}

void RankIndex::removed(const Record &stored)
{
    m_pending.push_back({false, stored});
}

void RankIndex::committed()
{
    m_inTransaction = false;
    const std::vector<Change> changes = std::move(m_pending);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    m_pending.clear();
    if (!m_shared)
        return;
    const std::optional<StoreVersion> after = version();
    const std::lock_guard lock(m_shared->mutex);
    // Samples without a version describe no state that the changes could be added to.
    if (!m_shared->version)
        return;
    if (changes.empty() && !m_pendingUnsure && after == m_before)
        return;   // nothing written
    // The samples follow only from the version this transaction began at to
    // the one it made: one commit later, none of anyone else's between.
    const bool followed = !m_pendingUnsure && m_before && after && m_shared->version == m_before
                          && after->nextAfter(*m_before);
    // Another commit may land before the new version is read here. Samples that cannot be followed
    // exactly are dropped rather than kept with wrong ranks.
    if (!followed) {
        m_shared->forget();
        return;
    }
    // Changes go in the order they were made, since a row may be inserted and removed in one
    // transaction. The version moves on only after the last, all under the lock.
    for (const Change &c : changes)
        m_shared->apply(c.insert, c.record);
    m_shared->version = after;
}

void RankIndex::rolledBack(bool whole)
{
    // A whole rollback ends the transaction; a partial one leaves it open, with m_inTransaction
    // still set.
    if (whole) {
        // Nothing was committed: the samples still describe the store.
        m_inTransaction = false;
        m_pending.clear();
        m_pendingUnsure = false;
        return;
    }
    // Which of the changes a savepoint took back is not kept: the commit
    // lets the samples go.
    m_pendingUnsure = true;
}

} // namespace dvk
