/*
 * Keeps sampled positions of a store's records with their ranks, per key and filter, shared by the
 * process's connections. The storeSamples functions go to one Registry, which finds or makes a
 * StoreSamples by identity and layout and counts its users. startReading launches a worker, read
 * spreads the keys over threads, and readKeys publishes each key's samples if the store's version
 * has not moved; apply then shifts ranks for the process's own writes. Where both locks are
 * needed, the registry's is taken before the samples' `mutex`; the worker takes only the latter.
 */
#include "StoreSamples.h"

#include <algorithm>

namespace dvk {
namespace {

// Own writes a sample set takes before it is read again: past this the gaps
// between samples may have grown well beyond the stride.
constexpr std::int64_t changesBeforeResampling = 8 * RankIndex::stride;

// Without a filter every record passes. Otherwise filter->zero picks the side: true lets through
// records whose field is zero or blank, false the others, so a field holding 5 passes only with
// false.
bool passes(const Record &record, const RowFilter *filter)
{
    if (!filter)
        return true;
    const FieldValue &v = record.value(record.def().fieldIndex(filter->field));
    bool zero = false;
    if (const auto *i = std::get_if<std::int64_t>(&v))
        zero = *i == 0;
    else if (const auto *d = std::get_if<double>(&v))
        zero = *d == 0.0;
    else if (const auto *m = std::get_if<Decimal>(&v))
        zero = m->cents() == 0;
    else if (const auto *t = std::get_if<Date>(&v))
        zero = t->dayNumber() == 0;
    else
        zero = std::get<QString>(v).isEmpty();
    return zero == filter->zero;
}

// Decimals become their cents and dates their day number, both as integers. Text becomes UTF-8,
// whose byte order is the order of the code points.
RankIndex::SortValue sortValue(const FieldValue &v)
{
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return *i;
    if (const auto *d = std::get_if<double>(&v))
        return *d;
    if (const auto *m = std::get_if<Decimal>(&v))
        return std::int64_t(m->cents());
    if (const auto *t = std::get_if<Date>(&v))
        return std::int64_t(t->dayNumber());
    return std::get<QString>(v).toUtf8();
}

// Two declarations read and order the store alike.
bool sameLayout(const TableDef &a, const TableDef &b)
{
    // The sizes are compared first because the loops below index `b` with the positions of `a`.
    if (a.name != b.name || a.fields.size() != b.fields.size() || a.keys.size() != b.keys.size())
        return false;
    for (size_t i = 0; i < a.fields.size(); ++i)
        if (a.fields[i].name != b.fields[i].name || a.fields[i].type != b.fields[i].type)
            return false;
    for (size_t i = 0; i < a.keys.size(); ++i) {
        const KeyDef &x = a.keys[i];
        const KeyDef &y = b.keys[i];
        if (x.name != y.name || x.parts.size() != y.parts.size())
            return false;
        for (size_t j = 0; j < x.parts.size(); ++j)
            if (x.parts[j].field != y.parts[j].field || x.parts[j].descending != y.parts[j].descending)
                return false;
    }
    return true;
}

// Idle stores kept with their samples, the most recently closed.
constexpr size_t idleFilesKept = 4;

} // namespace

// The row id goes along with the key values, since records may share the same values on a key.
RankIndex::Position positionOf(const KeyDef &key, const Record &record)
{
    RankIndex::Position p;
    p.rowId = record.rowId();
    for (const KeyPart &part : key.parts)
        p.values.push_back(sortValue(record.value(part.field)));
    return p;
}

// One key past the limit is enough; a key with exactly the limit's changes still counts as good.
bool SampleSet::worn() const
{
    return std::any_of(keys.begin(), keys.end(), [](const KeySamples &k) { return k.changes > changesBeforeResampling; });
}

// ---------------------------------------------------------------- one store

StoreSamples::StoreSamples(const TableDef &declared, QString identity, std::unique_ptr<SampleStore> store)
    : def(declared), id(std::move(identity)), m_store(std::move(store))
{
}

// The worker goes before the store's side (and its keeper) it reads through.
StoreSamples::~StoreSamples()
{
    // The worker looks at m_stop each time the walk hands it a sample, so the join may wait until
    // the next one. Without the join, destroying a running std::thread would end the process.
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
}

// The caller holds `mutex` and uses the pointer only while holding it, as readKeys may replace or
// clear the sets. Keys are matched by name because the caller's KeyDef may belong to another
// declaration. Null means nothing has been read for that key and filter.
const KeySamples *StoreSamples::samplesOf(const KeyDef &key, const QString &filter) const
{
    const auto it = sets.find(filter);
    if (it == sets.end())
        return nullptr;
    for (const KeySamples &ks : it->second.keys)
        if (ks.key->name == key.name)
            return &ks;
    return nullptr;
}

void StoreSamples::startReading(const KeyDef &first, const RowFilter *filter)
{
    // One reading at a time: a request made meanwhile is dropped, not queued.
    if (m_working)
        return;
    if (m_worker.joinable())
        m_worker.join();   // finished: it lowered m_working last
    std::vector<const KeyDef *> order;
    // The wanted key goes to the front and the rest keep their order: of A, B, C with B wanted,
    // the result is B, A, C. Keys without parts are left out.
    for (const KeyDef &k : def.keys)
        if (!k.parts.empty())
            order.insert(k.name == first.name ? order.begin() : order.end(), &k);
    if (order.empty())
        return;
    // Raised before the thread starts, so the thread's own lowering cannot be overwritten.
    m_working = true;
    // The filter is copied because the caller's may be gone before the worker ends. The key
    // pointers lead into `def`, which lives until the destructor has joined the worker.
    m_worker = std::thread([this, order, f = filter ? std::optional<RowFilter>(*filter) : std::nullopt] {
        read(order, f);
        m_working = false;
    });
}

void StoreSamples::apply(bool insert, const Record &record)
{
    const std::int64_t step = insert ? 1 : -1;
    for (auto &[name, set] : sets) {
        const RowFilter *filter = name.isEmpty() ? nullptr : &filters[name];
        if (!passes(record, filter))
            continue;
        set.total += step;
        for (KeySamples &ks : set.keys) {
            ++ks.changes;
            // Samples must be in key order for the search below. Those up to and including this
            // position keep their rank and later ones move by one: an insert between ranks 100 and
            // 200 leaves 100 and turns 200 into 201.
            const RankIndex::Position at = positionOf(*ks.key, record);
            // A removed sample stays as a position between records: the
            // records before it are still counted right.
            for (auto s = std::partition_point(ks.samples.begin(), ks.samples.end(),
                                               [&](const Sample &x) { return RankIndex::compare(*ks.key, x.position, at, true) <= 0; });
                 s != ks.samples.end(); ++s)
                s->rank += step;
        }
    }
}

void StoreSamples::forget()
{
    // The filters stay, as apply only looks up those whose set exists, and readKeys stores the
    // filter again with each filtered set.
    sets.clear();
    version.reset();
}

void StoreSamples::read(const std::vector<const KeyDef *> &order, const std::optional<RowFilter> &filter)
{
    // Eight processors give four lanes, but three keys only three. An unknown processor count is
    // reported as 0 and gives one lane. `order` must not be empty, or the clamp's bounds would
    // cross; startReading sees to that.
    const size_t lanes = std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 1, order.size());
    std::vector<std::thread> others;
    const auto lane = [&](size_t first) {
        std::vector<const KeyDef *> keys;
        // Keys are dealt out in turn: with two lanes and five keys, lane 0 reads 0, 2, 4 and lane
        // 1 reads 1, 3. The wanted key thus comes first in lane 0.
        for (size_t i = first; i < order.size(); i += lanes)
            keys.push_back(order[i]);
        readKeys(keys, filter ? &*filter : nullptr);
    };
    for (size_t i = 1; i < lanes; ++i)
        others.emplace_back(lane, i);
    lane(0);
    // The lanes refer to this function's parameters and locals, so none may outlive it.
    for (std::thread &t : others)
        t.join();
}

void StoreSamples::readKeys(const std::vector<const KeyDef *> &keys, const RowFilter *filter)
{
    const QString name = filterName(filter);
    // An exception leaving a thread's function would end the process, so it stops here. Keys
    // published before a failure or an early return stay.
    try {
        const std::unique_ptr<SampleReader> reader = m_store->reader(def);
        if (!reader)
            return;
        // This one version stands for all the keys of the lane and is compared again before each
        // is published.
        const std::optional<StoreVersion> at = reader->begin();
        if (!at)
            return;
        for (const KeyDef *key : keys) {
            KeySamples ks;
            ks.key = key;
            const std::optional<std::int64_t> n =
                reader->walk(*key, filter, RankIndex::stride, [&](RankIndex::Position &&position, std::int64_t rank) {
                    if (m_stop)
                        return false;
                    ks.samples.push_back(Sample{std::move(position), rank});
                    return true;
                });
            if (!n)
                return;
            // Held only to publish, not during the walk, so tables can go on using the samples
            // already there.
            const std::lock_guard lock(mutex);
            // Taken only while the store is still as read: a commit since
            // (even one of ours, which moved the samples) makes them old.
            if (reader->versionNow() != at)
                return;
            // The first key read at a new version drops the sets of the old one; later keys and
            // other lanes at the same version add to what is there.
            if (version != at) {
                sets.clear();
                version = at;
            }
            // Stored under the same lock as its set, because apply looks the filter up by the
            // set's name.
            if (filter)
                filters[name] = *filter;
            SampleSet &set = sets[name];
            set.total = *n;
            // A key read again replaces its old samples, which also starts its count of changes at
            // 0.
            const auto same = std::find_if(set.keys.begin(), set.keys.end(),
                                           [&](const KeySamples &k) { return k.key == key; });
            if (same != set.keys.end())
                *same = std::move(ks);
            else
                set.keys.push_back(std::move(ks));
        }
    } catch (const std::exception &) {
        // Without samples the table counts as it did before.
    }
}

namespace {

// Every store's shared samples in the process, those of closed tables among them.
class Registry {
public:
    static Registry &instance()
    {
        static Registry registry;
        return registry;
    }
    ~Registry()
    {
        std::vector<std::shared_ptr<StoreSamples>> closing;
        {
            const std::lock_guard lock(m_mutex);
            closing.swap(m_files);
        }
    }

    // The store's samples for a connection; with `create`, made when there are none.
    std::shared_ptr<StoreSamples> join(const TableDef &def, RankSource &source, const QString &id, bool keep,
                                       bool create)
    {
        const std::lock_guard lock(m_mutex);
        // Identity and layout must both match, so one store opened under two differing
        // declarations has two entries. Joining an entry with no users brings its kept samples
        // back into use.
        for (const auto &f : m_files)
            if (f->id == id && sameLayout(f->def, def)) {
                ++f->users;
                return f;
            }
        if (!create)
            return nullptr;
        auto made = std::make_shared<StoreSamples>(def, id, source.sampleStore(keep));
        made->users = 1;
        m_files.push_back(made);
        return made;
    }

    void leave(std::shared_ptr<StoreSamples> &shared)
    {
        std::vector<std::shared_ptr<StoreSamples>> closing;
        {
            const std::lock_guard lock(m_mutex);
            if (--shared->users == 0) {
                // Samples are worth keeping only when the store's side is of the kept kind and
                // there is a set, or a worker still reading one.
                bool worth = false;
                if (shared->kept()) {
                    const std::lock_guard samples(shared->mutex);
                    worth = !shared->sets.empty() || shared->working();
                }
                // A counter, not a time: the higher number closed later.
                shared->closedAt = ++m_clock;
                if (!worth)
                    take(shared, closing);
            }
            // Only the most recently closed stores keep their samples.
            for (;;) {
                // Gathered anew on each pass, since take changes the list. With five idle stores
                // closed at 3, 4, 5, 6 and 7, the one at 3 goes and the loop ends.
                std::vector<std::shared_ptr<StoreSamples>> idle;
                for (const auto &f : m_files)
                    if (f->users == 0)
                        idle.push_back(f);
                if (idle.size() <= idleFilesKept)
                    break;
                take(*std::min_element(idle.begin(), idle.end(),
                                       [](const auto &a, const auto &b) { return a->closedAt < b->closedAt; }),
                     closing);
            }
        }
        // The caller's pointer is null from here on.
        shared.reset();
    }

    // The entry stays registered and its user count is untouched; only join raises that count.
    std::unique_ptr<StoreConnection> takeIdleConnection(const TableDef &def, const QString &id)
    {
        const std::lock_guard lock(m_mutex);
        for (const auto &f : m_files)
            if (f->id == id && sameLayout(f->def, def))
                return f->lendKeeper();
        return nullptr;
    }

    bool keepConnection(StoreSamples &samples, std::unique_ptr<StoreConnection> &connection)
    {
        // The same lock guards lending, so a keeper is not lent and replaced at once.
        const std::lock_guard lock(m_mutex);
        return samples.takeKeeper(connection);
    }

    void releaseIdle()
    {
        // Declared before the lock, so it is destroyed after the lock is released.
        std::vector<std::shared_ptr<StoreSamples>> closing;
        const std::lock_guard lock(m_mutex);
        // Goes over a copy because take erases from m_files.
        for (const auto &f : std::vector(m_files))
            if (f->users == 0)
                take(f, closing);
    }

private:
    // Kept alive until after the registry's lock (a closing store joins its worker).
    Registry() = default;
    // Called with the registry's lock held. The push comes first, so `closing` owns the store when
    // the registry's pointer is erased and its destructor does not run here.
    void take(const std::shared_ptr<StoreSamples> &f, std::vector<std::shared_ptr<StoreSamples>> &closing)
    {
        closing.push_back(f);
        m_files.erase(std::find(m_files.begin(), m_files.end(), f));
    }

    std::mutex m_mutex;
    std::vector<std::shared_ptr<StoreSamples>> m_files;
    std::uint64_t m_clock = 0;
};

} // namespace

namespace storeSamples {

std::shared_ptr<StoreSamples> join(const TableDef &def, RankSource &source, const QString &id, bool keep,
                                   bool create)
{
    return Registry::instance().join(def, source, id, keep, create);
}

void leave(std::shared_ptr<StoreSamples> &samples)
{
    Registry::instance().leave(samples);
}

void releaseIdle()
{
    Registry::instance().releaseIdle();
}

std::unique_ptr<StoreConnection> takeIdleConnection(const TableDef &def, const QString &id)
{
    return Registry::instance().takeIdleConnection(def, id);
}

bool keepConnection(StoreSamples &samples, std::unique_ptr<StoreConnection> &connection)
{
    return Registry::instance().keepConnection(samples, connection);
}

} // namespace storeSamples

} // namespace dvk
