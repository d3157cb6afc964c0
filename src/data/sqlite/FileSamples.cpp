/*
 * Samples one table file's keys in order on a read-only connection of its own, marking each
 * reading with a version taken from SQLite's shared log index. begin() pins a read transaction to
 * a known version, walk() then hands over every stride-th row, and versionNow() shows whether the
 * file has moved on since. Apart from the readers, a keeper connection can hold the file open;
 * lendKeeper() and takeKeeper() pass it to and from a table, and its count in openFiles() moves
 * with it.
 */
#include "FileSamples.h"

#include "TableSql.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QFile>

#include <atomic>
#include <cstring>

namespace dvk {
namespace {

// One reading of a file's samples on a connection of its own.
class FileSampleReader final : public SampleReader {
public:
    FileSampleReader(const TableDef &def, const std::string &path)
        : m_def(def), m_db(path.c_str(), SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX)
    {
        m_db.exec("PRAGMA mmap_size = " + std::to_string(fileMapSize));
    }

    std::optional<StoreVersion> begin() override
    {
        if (!inWalMode(m_db))
            return std::nullopt;
        const std::optional<StoreVersion> at = fileVersion(m_db.getHandle());
        if (!at)
            return std::nullopt;
        // A plain BEGIN takes no snapshot yet; the read that follows does, which is why a query
        // whose result nobody uses stands between the two version readings.
        m_db.exec("BEGIN");
        // The reading holds the version the file was at when its first read
        // began; unchanged since `at` was read, it is that version.
        m_db.exec("SELECT count(*) FROM sqlite_master");
        // A commit between the two readings leaves it unknown which version the snapshot holds, so
        // the reading is given up rather than marked wrongly.
        if (fileVersion(m_db.getHandle()) != at)
            return std::nullopt;
        return at;
    }

    std::optional<StoreVersion> versionNow() override { return fileVersion(m_db.getHandle()); }

    std::optional<std::int64_t> walk(const KeyDef &key, const RowFilter *filter, std::int64_t stride,
                                     const std::function<bool(RankIndex::Position &&, std::int64_t)> &keep) override
    {
        const QString sql = QStringLiteral("SELECT %1 FROM records%2 ORDER BY %3")
                                .arg(tableSql::keyColumns(m_def, key), tableSql::filtered(QString(), filter),
                                     tableSql::keyOrder(m_def, key, false));
        SQLite::Statement st(m_db, sql.toStdString());
        std::int64_t n = 0;
        for (; st.executeStep(); ++n) {
            // With a stride of 100, rows 0, 100 and 200 are handed over, yet n still counts every
            // row, so the result is the full total. The stride must not be zero.
            if (n % stride != 0)
                continue;
            RankIndex::Position p;
            p.rowId = st.getColumn(0).getInt64();
            // Column 0 is the row id; the key's parts follow from column 1 in the order of
            // key.parts.
            int c = 1;
            for (const KeyPart &part : key.parts) {
                const SQLite::Column col = st.getColumn(c++);
                switch (m_def.fields[size_t(part.field)].type) {
                case FieldType::Real: p.values.emplace_back(col.getDouble()); break;
                case FieldType::Text:
                    // The bytes are copied here because SQLite's own buffer lasts only until the
                    // next step.
                    p.values.emplace_back(QByteArray(static_cast<const char *>(col.getBlob()), col.getBytes()));
                    break;
                default: p.values.emplace_back(std::int64_t(col.getInt64())); break;
                }
            }
            // A refusal by the caller ends the walk with nullopt, so a stopped walk is not
            // mistaken for a complete count.
            if (!keep(std::move(p), n))
                return std::nullopt;
        }
        return n;
    }

private:
    // Held by reference: the table definition must outlive the reader.
    const TableDef &m_def;
    SQLite::Database m_db;
};

} // namespace

std::optional<StoreVersion> fileVersion(sqlite3 *db)
{
    sqlite3_file *file = nullptr;
    // xShmMap belongs to the file methods from version 2 on, so the version is checked before that
    // member is looked at.
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods
        || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return std::nullopt;
    void volatile *region = nullptr;
    // The zero before &region asks for the first 32 KiB of the log index only if it exists
    // already; otherwise region stays null and there is no version to tell.
    if (file->pMethods->xShmMap(file, 0, 32 * 1024, 0, &region) != SQLITE_OK || !region)
        return std::nullopt;
    const auto *words = static_cast<const volatile std::uint32_t *>(region);
    // A writer may be halfway through the header, so a torn reading is tried again, up to 16 times
    // in all, before giving up.
    for (int attempt = 0; attempt < 16; ++attempt) {
        StoreVersion::Words first{};
        StoreVersion::Words second{};
        for (size_t i = 0; i < first.size(); ++i)
            first[i] = words[i];
        // Keeps the second copy from being read ahead of the first; without that order, two equal
        // copies would not prove a whole header.
        std::atomic_thread_fence(std::memory_order_acquire);
        for (size_t i = 0; i < second.size(); ++i)
            second[i] = words[second.size() + i];
        if (first != second)
            continue;
        unsigned char bytes[sizeof first];
        // The flag tested below is the single byte at offset 12, so it is taken from the bytes and
        // not from a word, whose layout depends on byte order.
        std::memcpy(bytes, first.data(), sizeof bytes);
        std::uint32_t s1 = 0;
        std::uint32_t s2 = 0;
        // The checksum runs over the first ten words in pairs, wrapping at 32 bits, and words 10
        // and 11 hold the expected sums. Words 1, 2, 3, 4 would give s1 = 1, s2 = 3, then s1 = 7,
        // s2 = 14.
        for (size_t i = 0; i < 10; i += 2) {
            s1 += first[i] + s2;
            s2 += first[i + 1] + s1;
        }
        const bool initialised = bytes[12] != 0;
        if (!initialised || s1 != first[10] || s2 != first[11])
            continue;
        return StoreVersion(first[2], first);   // its transaction counter
    }
    return std::nullopt;
}

std::optional<QString> fileStoreIdentity(const QString &fileName)
{
    // Device and inode make the identity: device 2049 and inode 77 give "2049:77", through
    // whatever path or link the file is reached.
    const std::optional<FileIdentity> id = fileIdentity(fileName);
    if (!id)
        return std::nullopt;
    return QString::number(std::uint64_t(id->first)) + QLatin1Char(':') + QString::number(std::uint64_t(id->second));
}

KeptFileConnection::KeptFileConnection(std::unique_ptr<SQLite::Database> connection, const LogFiles &files)
    : db(std::move(connection)), logs(files)
{
}

KeptFileConnection::~KeptFileConnection() = default;

// ---------------------------------------------------------------- one file

FileSamples::FileSamples(std::string path, QString registered, bool keep)
    : m_path(std::move(path)), m_fileName(QFile::decodeName(QByteArray::fromStdString(m_path))),
      m_registered(std::move(registered))
{
    if (keep)
        openKeeper();
}

FileSamples::~FileSamples()
{
    closeKeeper();
}

std::unique_ptr<SampleReader> FileSamples::reader(const TableDef &def)
{
    return std::make_unique<FileSampleReader>(def, m_path);
}

void FileSamples::openKeeper()
{
    try {
        auto keeper = std::make_unique<SQLite::Database>(m_path.c_str(), SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX);
        sqlite3_busy_timeout(keeper->getHandle(), 1000);
        // SQLite opens the file's content lazily; this first read brings the log into use, so the
        // -wal and -shm are there for logFilesOf() below.
        keeper->exec("SELECT count(*) FROM sqlite_master");
        if (!inWalMode(*keeper))
            return;
        {
            OpenFiles &files = openFiles();
            const std::lock_guard lock(files.mutex);
            // Counted before m_keeper is set, so a keeper that closeKeeper() finds has a count to
            // give back.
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
    // The connection goes before its count, so the file is not forgotten in openFiles() while it
    // is still open here.
    m_keeper.reset();
    releaseOpenFile(m_registered);
}

std::unique_ptr<StoreConnection> FileSamples::lendKeeper()
{
    if (!m_keeper)
        return nullptr;
    if (logFilesOf(m_fileName) != m_logs)
        return nullptr;
    // Moving the keeper out leaves m_keeper null, so closeKeeper() later does nothing and the
    // count is the receiver's to release.
    return std::make_unique<KeptFileConnection>(std::move(m_keeper), m_logs);
}

bool FileSamples::takeKeeper(std::unique_ptr<StoreConnection> &connection)
{
    auto *kept = dynamic_cast<KeptFileConnection *>(connection.get());
    // On refusal the connection is left untouched with the caller, who still owns it and its
    // count.
    if (m_keeper || !kept || !kept->db)
        return false;
    // The table's busy handler points at the table.
    sqlite3_busy_timeout(kept->db->getHandle(), 1000);
    m_logs = kept->logs;
    m_keeper = std::move(kept->db);
    connection.reset();
    return true;
}

} // namespace dvk
