#include "FileSamples.h"

#include "TableSql.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QFile>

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

// Two declarations read and order the file alike.
bool sameLayout(const TableDef &a, const TableDef &b)
{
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

// Idle files kept with their samples, the most recently closed.
constexpr size_t idleFilesKept = 4;

} // namespace

std::optional<RankIndex::FileState> fileState(sqlite3 *db)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods
        || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return std::nullopt;
    void volatile *region = nullptr;
    if (file->pMethods->xShmMap(file, 0, 32 * 1024, 0, &region) != SQLITE_OK || !region)
        return std::nullopt;
    const auto *words = static_cast<const volatile std::uint32_t *>(region);
    for (int attempt = 0; attempt < 16; ++attempt) {
        RankIndex::FileState first{};
        RankIndex::FileState second{};
        for (size_t i = 0; i < first.size(); ++i)
            first[i] = words[i];
        std::atomic_thread_fence(std::memory_order_acquire);
        for (size_t i = 0; i < second.size(); ++i)
            second[i] = words[second.size() + i];
        if (first != second)
            continue;
        unsigned char bytes[sizeof first];
        std::memcpy(bytes, first.data(), sizeof bytes);
        std::uint32_t s1 = 0;
        std::uint32_t s2 = 0;
        for (size_t i = 0; i < 10; i += 2) {
            s1 += first[i] + s2;
            s2 += first[i + 1] + s1;
        }
        const bool initialised = bytes[12] != 0;
        if (!initialised || s1 != first[10] || s2 != first[11])
            continue;
        return first;
    }
    return std::nullopt;
}

std::uint32_t commitCount(const RankIndex::FileState &state)
{
    return state[2];
}

RankIndex::Position positionOf(const KeyDef &key, const Record &record)
{
    RankIndex::Position p;
    p.rowId = record.rowId();
    for (const KeyPart &part : key.parts)
        p.values.push_back(sortValue(record.value(part.field)));
    return p;
}

bool SampleSet::worn() const
{
    return std::any_of(keys.begin(), keys.end(), [](const KeySamples &k) { return k.changes > changesBeforeResampling; });
}

// ---------------------------------------------------------------- one file

FileSamples::FileSamples(const TableDef &declared, FileIdentity identity, std::string path, QString registered, bool keep)
    : def(declared), id(identity), m_path(std::move(path)),
      m_fileName(QFile::decodeName(QByteArray::fromStdString(m_path))), m_registered(std::move(registered))
{
    if (keep)
        openKeeper();
}

FileSamples::~FileSamples()
{
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
    closeKeeper();
}

const KeySamples *FileSamples::samplesOf(const KeyDef &key, const QString &filter) const
{
    const auto it = sets.find(filter);
    if (it == sets.end())
        return nullptr;
    for (const KeySamples &ks : it->second.keys)
        if (ks.key->name == key.name)
            return &ks;
    return nullptr;
}

void FileSamples::startReading(const KeyDef &first, const RowFilter *filter)
{
    if (m_working)
        return;
    if (m_worker.joinable())
        m_worker.join();   // finished: it lowered m_working last
    std::vector<const KeyDef *> order;
    for (const KeyDef &k : def.keys)
        if (!k.parts.empty())
            order.insert(k.name == first.name ? order.begin() : order.end(), &k);
    if (order.empty())
        return;
    m_working = true;
    m_worker = std::thread([this, order, f = filter ? std::optional<RowFilter>(*filter) : std::nullopt] {
        read(order, f);
        m_working = false;
    });
}

void FileSamples::apply(bool insert, const Record &record)
{
    const std::int64_t step = insert ? 1 : -1;
    for (auto &[name, set] : sets) {
        const RowFilter *filter = name.isEmpty() ? nullptr : &filters[name];
        if (!passes(record, filter))
            continue;
        set.total += step;
        for (KeySamples &ks : set.keys) {
            ++ks.changes;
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

void FileSamples::forget()
{
    sets.clear();
    state.reset();
}

void FileSamples::read(const std::vector<const KeyDef *> &order, const std::optional<RowFilter> &filter)
{
    const size_t lanes = std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 1, order.size());
    std::vector<std::thread> others;
    const auto lane = [&](size_t first) {
        std::vector<const KeyDef *> keys;
        for (size_t i = first; i < order.size(); i += lanes)
            keys.push_back(order[i]);
        readKeys(keys, filter ? &*filter : nullptr);
    };
    for (size_t i = 1; i < lanes; ++i)
        others.emplace_back(lane, i);
    lane(0);
    for (std::thread &t : others)
        t.join();
}

void FileSamples::readKeys(const std::vector<const KeyDef *> &keys, const RowFilter *filter)
{
    const QString name = filterName(filter);
    try {
        SQLite::Database db(m_path.c_str(), SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
        db.exec("PRAGMA mmap_size = " + std::to_string(RankIndex::mapSize));
        if (!inWalMode(db))
            return;
        const std::optional<RankIndex::FileState> at = fileState(db.getHandle());
        if (!at)
            return;
        db.exec("BEGIN");
        bool first = true;
        for (const KeyDef *key : keys) {
            KeySamples ks;
            ks.key = key;
            const QString sql = QStringLiteral("SELECT %1 FROM records%2 ORDER BY %3")
                                    .arg(tableSql::keyColumns(def, *key), tableSql::filtered(QString(), filter),
                                         tableSql::keyOrder(def, *key, false));
            SQLite::Statement st(db, sql.toStdString());
            std::int64_t n = 0;
            bool more = st.executeStep();
            // The reading holds the state the file was in when it began;
            // unchanged since `at` was read, it is that state.
            if (first && fileState(db.getHandle()) != at)
                return;
            first = false;
            for (; more; more = st.executeStep(), ++n) {
                if (n % RankIndex::stride != 0)
                    continue;
                if (m_stop)
                    return;
                Sample s;
                s.rank = n;
                s.position.rowId = st.getColumn(0).getInt64();
                int c = 1;
                for (const KeyPart &p : key->parts) {
                    const SQLite::Column col = st.getColumn(c++);
                    switch (def.fields[size_t(p.field)].type) {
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
            const std::lock_guard lock(mutex);
            // Taken only while the file is still as read: a commit since
            // (even one of ours, which moved the samples) makes them old.
            if (fileState(db.getHandle()) != at)
                return;
            if (state != at) {
                sets.clear();
                state = at;
            }
            if (filter)
                filters[name] = *filter;
            SampleSet &set = sets[name];
            set.total = n;
            const auto same = std::find_if(set.keys.begin(), set.keys.end(),
                                           [&](const KeySamples &k) { return k.key == key; });
            if (same != set.keys.end())
                *same = std::move(ks);
            else
                set.keys.push_back(std::move(ks));
        }
        db.exec("COMMIT");
    } catch (const std::exception &) {
        // Without samples the table counts as it did before.
    }
}

void FileSamples::openKeeper()
{
    try {
        auto keeper = std::make_unique<SQLite::Database>(m_path.c_str(), SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX);
        sqlite3_busy_timeout(keeper->getHandle(), 1000);
        keeper->exec("SELECT count(*) FROM sqlite_master");
        if (!inWalMode(*keeper))
            return;
        {
            OpenFiles &files = openFiles();
            const std::lock_guard lock(files.mutex);
            ++files.connections[m_registered];
        }
        m_logs = logFilesOf(m_fileName);
        m_keeper = std::move(keeper);
    } catch (const std::exception &) {
        // The samples then last only while a table has the file open.
    }
}

void FileSamples::closeKeeper()
{
    if (!m_keeper)
        return;
    // As a table's connection: closing the last one would write its log
    // into the file and delete the log by name, right only while the log
    // there is still the one it used.
    if (logFilesOf(m_fileName) != m_logs)
        sqlite3_db_config(m_keeper->getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    m_keeper.reset();
    releaseOpenFile(m_registered);
}

std::unique_ptr<SQLite::Database> FileSamples::lendKeeper()
{
    if (!m_keeper)
        return nullptr;
    if (logFilesOf(m_fileName) != m_logs)
        return nullptr;
    return std::move(m_keeper);
}

bool FileSamples::takeKeeper(std::unique_ptr<SQLite::Database> &db, const LogFiles &logs)
{
    if (m_keeper || !db)
        return false;
    // The table's busy handler points at the table.
    sqlite3_busy_timeout(db->getHandle(), 1000);
    m_logs = logs;
    m_keeper = std::move(db);
    return true;
}

namespace {

// Every file's shared samples in the process, those of closed tables among them.
class Registry {
public:
    static Registry &instance()
    {
        static Registry registry;
        return registry;
    }
    ~Registry()
    {
        std::vector<std::shared_ptr<FileSamples>> closing;
        {
            const std::lock_guard lock(m_mutex);
            closing.swap(m_files);
        }
    }

    // The file's samples for a connection; with `create`, made when there are none.
    std::shared_ptr<FileSamples> join(const TableDef &def, FileIdentity id, const std::string &path,
                                           const QString &registered, bool keep, bool create)
    {
        const std::lock_guard lock(m_mutex);
        for (const auto &f : m_files)
            if (f->id == id && sameLayout(f->def, def)) {
                ++f->users;
                return f;
            }
        if (!create)
            return nullptr;
        auto made = std::make_shared<FileSamples>(def, id, path, registered, keep);
        made->users = 1;
        m_files.push_back(made);
        return made;
    }

    void leave(std::shared_ptr<FileSamples> &shared)
    {
        std::vector<std::shared_ptr<FileSamples>> closing;
        {
            const std::lock_guard lock(m_mutex);
            if (--shared->users == 0) {
                bool worth = false;
                if (shared->kept()) {
                    const std::lock_guard samples(shared->mutex);
                    worth = !shared->sets.empty() || shared->working();
                }
                shared->closedAt = ++m_clock;
                if (!worth)
                    take(shared, closing);
            }
            // Only the most recently closed files keep their samples.
            for (;;) {
                std::vector<std::shared_ptr<FileSamples>> idle;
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
        shared.reset();
    }

    std::unique_ptr<SQLite::Database> takeIdleConnection(const TableDef &def, FileIdentity id)
    {
        const std::lock_guard lock(m_mutex);
        for (const auto &f : m_files)
            if (f->id == id && sameLayout(f->def, def))
                return f->lendKeeper();
        return nullptr;
    }

    bool keepConnection(FileSamples &samples, std::unique_ptr<SQLite::Database> &db, const LogFiles &logs)
    {
        const std::lock_guard lock(m_mutex);
        return samples.takeKeeper(db, logs);
    }

    void releaseIdle()
    {
        std::vector<std::shared_ptr<FileSamples>> closing;
        const std::lock_guard lock(m_mutex);
        for (const auto &f : std::vector(m_files))
            if (f->users == 0)
                take(f, closing);
    }

private:
    // Kept alive until after the registry's lock (a closing file joins its worker).
    Registry() { openFiles(); }   // so that the count of open files outlives the keepers
    void take(const std::shared_ptr<FileSamples> &f, std::vector<std::shared_ptr<FileSamples>> &closing)
    {
        closing.push_back(f);
        m_files.erase(std::find(m_files.begin(), m_files.end(), f));
    }

    std::mutex m_mutex;
    std::vector<std::shared_ptr<FileSamples>> m_files;
    std::uint64_t m_clock = 0;
};

} // namespace

namespace fileSamples {

std::shared_ptr<FileSamples> join(const TableDef &def, FileIdentity id, const std::string &path,
                                  const QString &registered, bool keep, bool create)
{
    return Registry::instance().join(def, id, path, registered, keep, create);
}

void leave(std::shared_ptr<FileSamples> &samples)
{
    Registry::instance().leave(samples);
}

void releaseIdle()
{
    Registry::instance().releaseIdle();
}

std::unique_ptr<SQLite::Database> takeIdleConnection(const TableDef &def, FileIdentity id)
{
    return Registry::instance().takeIdleConnection(def, id);
}

bool keepConnection(FileSamples &samples, std::unique_ptr<SQLite::Database> &db, const LogFiles &logs)
{
    return Registry::instance().keepConnection(samples, db, logs);
}

} // namespace fileSamples

} // namespace dvk
