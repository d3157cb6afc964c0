#include "RankIndex.h"

#include "TableSql.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cstring>

namespace dvk {
namespace {

// Own writes a sample set takes before it is read again: past this the gaps
// between samples may have grown well beyond the stride.
constexpr std::int64_t changesBeforeResampling = 8 * RankIndex::stride;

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

// SQLite's NOCASE: the bytes compared with ASCII letters folded, then the
// shorter first.
int compareNoCase(const QByteArray &a, const QByteArray &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        auto fold = [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
        };
        const int x = fold(a[i]);
        const int y = fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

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

} // namespace

// ---------------------------------------------------------------- worker

// Reads every key's samples of one filter in one read transaction, so all
// of them and the total describe the same state of the file.
class RankIndex::Worker {
public:
    Worker(const TableDef &def, std::string name, int flags, RowFilter filter, bool filtered)
        : m_def(def), m_name(std::move(name)), m_flags(flags), m_filter(std::move(filter)), m_filtered(filtered)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~Worker()
    {
        m_stop = true;
        m_thread.join();
    }

    bool done() const { return m_done; }
    std::optional<Set> take() { return std::move(m_result); }

    QString filterName;
    std::int64_t dataVersion = 0;
    std::int64_t commits = 0;

private:
    void run()
    {
        try {
            SQLite::Database db(m_name.c_str(), m_flags);
            db.exec("PRAGMA mmap_size = " + std::to_string(mapSize));
            db.exec("BEGIN");
            Set set;
            const RowFilter *filter = m_filtered ? &m_filter : nullptr;
            for (const KeyDef &key : m_def.keys) {
                if (key.parts.empty())
                    continue;
                KeySamples ks;
                ks.key = &key;
                const QString sql = QStringLiteral("SELECT %1 FROM records%2 ORDER BY %3")
                                        .arg(tableSql::keyColumns(m_def, key), tableSql::filtered(QString(), filter),
                                             tableSql::keyOrder(m_def, key, false));
                SQLite::Statement st(db, sql.toStdString());
                std::int64_t n = 0;
                while (st.executeStep()) {
                    if (n % stride == 0) {
                        if (m_stop)
                            return;
                        Sample s;
                        s.rank = n;
                        s.position.rowId = st.getColumn(0).getInt64();
                        int c = 1;
                        for (const KeyPart &p : key.parts) {
                            const SQLite::Column col = st.getColumn(c++);
                            switch (m_def.fields[size_t(p.field)].type) {
                            case FieldType::Real: s.position.values.emplace_back(col.getDouble()); break;
                            case FieldType::Text:
                                s.position.values.emplace_back(
                                    QByteArray(static_cast<const char *>(col.getBlob()), col.getBytes()));
                                break;
                            default: s.position.values.emplace_back(std::int64_t(col.getInt64())); break;
                            }
                        }
                        ks.samples.push_back(std::move(s));
                    }
                    ++n;
                }
                set.total = n;
                set.keys.push_back(std::move(ks));
            }
            db.exec("COMMIT");
            m_result = std::move(set);
        } catch (const std::exception &) {
            // Without samples the table counts as it did before.
        }
        m_done = true;
    }

    const TableDef &m_def;
    std::string m_name;
    int m_flags;
    RowFilter m_filter;
    bool m_filtered;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_done = false;
    std::optional<Set> m_result;
    std::thread m_thread;
};

// ---------------------------------------------------------------- index

RankIndex::RankIndex(const TableDef &def) : m_def(def) {}

RankIndex::~RankIndex()
{
    detach();
}

void RankIndex::attach(const std::string &name, int openFlags)
{
    detach();
    m_name = name;
    m_openFlags = openFlags;
}

void RankIndex::detach()
{
    m_worker.reset();
    m_name.clear();
    dropAll();
    m_pending.clear();
    m_inTransaction = false;
    m_dataVersion.reset();
}

void RankIndex::dropAll()
{
    m_sets.clear();
}

QString RankIndex::filterName(const RowFilter *filter)
{
    return filter ? filter->field + (filter->zero ? QStringLiteral("=0") : QStringLiteral("<>0")) : QString();
}

void RankIndex::refresh(std::int64_t dataVersion, const RowFilter *filter, bool start)
{
    if (m_name.empty())
        return;
    if (m_dataVersion != dataVersion) {
        dropAll();
        m_dataVersion = dataVersion;
    }
    if (m_worker && m_worker->done()) {
        std::optional<Set> read = m_worker->take();
        // Only a reading of the state this connection sees now: no other
        // connection's commit and none of our own came after it began.
        if (read && m_worker->dataVersion == dataVersion && m_worker->commits == m_commits && !m_inTransaction)
            m_sets[m_worker->filterName] = std::move(*read);
        m_worker.reset();
    }
    const QString name = filterName(filter);
    const auto it = m_sets.find(name);
    const bool wanted = it == m_sets.end() || it->second.changes > changesBeforeResampling;
    if (start && wanted && !m_worker && !m_inTransaction) {
        if (filter)
            m_filters[name] = *filter;
        m_worker = std::make_unique<Worker>(m_def, m_name, m_openFlags, filter ? *filter : RowFilter{}, filter != nullptr);
        m_worker->filterName = name;
        m_worker->dataVersion = dataVersion;
        m_worker->commits = m_commits;
    }
}

const RankIndex::KeySamples *RankIndex::samplesOf(const KeyDef &key, const RowFilter *filter) const
{
    const auto it = m_sets.find(filterName(filter));
    if (it == m_sets.end())
        return nullptr;
    for (const KeySamples &ks : it->second.keys)
        if (ks.key == &key)
            return &ks;
    return nullptr;
}

bool RankIndex::ready(const KeyDef &key, const RowFilter *filter) const
{
    return !m_inTransaction && samplesOf(key, filter) != nullptr;
}

std::optional<std::int64_t> RankIndex::total(const RowFilter *filter) const
{
    if (m_inTransaction)
        return std::nullopt;
    const auto it = m_sets.find(filterName(filter));
    if (it == m_sets.end())
        return std::nullopt;
    return it->second.total;
}

int RankIndex::compare(const KeyDef &key, const Position &a, const Position &b, bool withRow)
{
    for (size_t i = 0; i < key.parts.size(); ++i) {
        int c = compareValue(a.values[i], b.values[i]);
        if (key.parts[i].descending)
            c = -c;
        if (c != 0)
            return c;
    }
    if (!withRow || a.rowId == b.rowId)
        return 0;
    // Equal keys run in stored order, backwards along a descending key.
    const bool less = a.rowId < b.rowId;
    return (less != (!key.parts.empty() && key.parts.front().descending)) ? -1 : 1;
}

RankIndex::Position RankIndex::positionOf(const KeyDef &key, const Record &record) const
{
    Position p;
    p.rowId = record.rowId();
    for (const KeyPart &part : key.parts)
        p.values.push_back(sortValue(record.value(part.field)));
    return p;
}

Record RankIndex::recordOf(const KeyDef &key, const Position &position) const
{
    Record r(m_def);
    r.setRowId(position.rowId);
    for (size_t i = 0; i < key.parts.size(); ++i) {
        const int field = key.parts[i].field;
        const SortValue &v = position.values[i];
        switch (m_def.fields[size_t(field)].type) {
        case FieldType::Real: r.setStoredValue(field, std::get<double>(v)); break;
        case FieldType::Text: r.setStoredValue(field, QString::fromUtf8(std::get<QByteArray>(v))); break;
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
    const KeySamples *ks = samplesOf(key, filter);
    if (!ks || !bound.record)
        return std::nullopt;
    const Position at = positionOf(key, *bound.record);
    const bool withRow = bound.kind == Bound::Kind::Row;
    // The first sample the bound's reading would reach: those before it are
    // at or before the bound. A key bound reaches its equal keys; an
    // exclusive one does not.
    const auto reached = [&](const Sample &s) {
        const int c = compare(key, s.position, at, withRow);
        return bound.inclusive ? c >= 0 : c > 0;
    };
    const auto first = std::partition_point(ks->samples.begin(), ks->samples.end(),
                                            [&](const Sample &s) { return !reached(s); });
    if (first == ks->samples.begin())
        return std::nullopt;
    const Sample &s = *std::prev(first);
    return Anchor{recordOf(key, s.position), s.rank};
}

std::optional<RankIndex::Anchor> RankIndex::anchorAt(const KeyDef &key, const RowFilter *filter,
                                                     std::int64_t offset) const
{
    const KeySamples *ks = samplesOf(key, filter);
    if (!ks)
        return std::nullopt;
    const auto after = std::partition_point(ks->samples.begin(), ks->samples.end(),
                                            [&](const Sample &s) { return s.rank <= offset; });
    if (after == ks->samples.begin())
        return std::nullopt;
    const Sample &s = *std::prev(after);
    return Anchor{recordOf(key, s.position), s.rank};
}

// ---------------------------------------------------------------- own writes

void RankIndex::begin()
{
    m_inTransaction = true;
}

void RankIndex::inserted(const Record &stored)
{
    Change c{true, stored};
    if (m_inTransaction)
        m_pending.push_back(std::move(c));
    else {
        apply(c);
        ++m_commits;
    }
}

void RankIndex::removed(const Record &stored)
{
    Change c{false, stored};
    if (m_inTransaction)
        m_pending.push_back(std::move(c));
    else {
        apply(c);
        ++m_commits;
    }
}

void RankIndex::committed()
{
    m_inTransaction = false;
    if (m_pending.empty())
        return;
    for (const Change &c : m_pending)
        apply(c);
    m_pending.clear();
    ++m_commits;
}

void RankIndex::rolledBack(bool whole)
{
    m_inTransaction = !whole;
    if (m_pending.empty())
        return;
    // What was rolled back of which savepoint is not kept: read again.
    m_pending.clear();
    dropAll();
    ++m_commits;
}

void RankIndex::apply(const Change &change)
{
    const std::int64_t step = change.insert ? 1 : -1;
    for (auto &[name, set] : m_sets) {
        const RowFilter *filter = name.isEmpty() ? nullptr : &m_filters[name];
        if (!passes(change.record, filter))
            continue;
        set.total += step;
        ++set.changes;
        for (KeySamples &ks : set.keys) {
            const Position at = positionOf(*ks.key, change.record);
            // A removed sample stays as a position between records: the
            // records before it are still counted right.
            for (auto s = std::partition_point(ks.samples.begin(), ks.samples.end(),
                                               [&](const Sample &x) { return compare(*ks.key, x.position, at, true) <= 0; });
                 s != ks.samples.end(); ++s)
                s->rank += step;
        }
    }
}

} // namespace dvk
