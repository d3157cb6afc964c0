#include "PgSamples.h"

#include "PgLocation.h"

#include <QStringList>

namespace dvk {
namespace {

// One reading of a table's samples: one REPEATABLE READ READ ONLY
// transaction, so every key is read at the version it began at; the
// version now is asked outside that snapshot, on the samples' connection.
class PgSampleReader final : public SampleReader {
public:
    PgSampleReader(PgSamples &samples, const TableDef &def, const QString &server, const QString &table)
        : m_samples(samples), m_def(def), m_sql(def, table)
    {
        m_db.connect(server);
    }
    ~PgSampleReader() override { m_samples.readerGone(); }

    std::optional<StoreVersion> begin() override
    {
        m_db.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        m_db.setTransaction(true);
        // The first statement takes the snapshot: the version is the one it holds.
        return tableVersion(m_db, m_sql);
    }

    std::optional<StoreVersion> versionNow() override { return m_samples.versionNow(m_sql); }

    // The server numbers the records in the key's order and sends only
    // every stride-th: a few thousand rows for a million records.
    std::optional<std::int64_t> walk(const KeyDef &key, const RowFilter *filter, std::int64_t stride,
                                     const std::function<bool(RankIndex::Position &&, std::int64_t)> &keep) override
    {
        const QString where = PgSql::where({PgSql::filterCondition(filter)});
        PgParams p;
        const QString sql = QStringLiteral("SELECT * FROM (SELECT %1, row_number() OVER (ORDER BY %2) - 1 AS n FROM %3%4) s "
                                           "WHERE mod(n, %5::bigint) = 0 ORDER BY n")
                                .arg(m_sql.keyColumns(key), m_sql.keyOrder(key, false), m_sql.name(), where,
                                     p.add(std::max<std::int64_t>(1, stride)));
        const PgRows rows = m_db.exec(sql, p);
        const int rank = int(key.parts.size()) + 1;
        for (int i = 0; i < rows.count(); ++i) {
            RankIndex::Position position;
            position.rowId = rows.integer(i, 0);
            int c = 1;
            for (const KeyPart &part : key.parts) {
                switch (m_def.fields[size_t(part.field)].type) {
                case FieldType::Real: position.values.emplace_back(rows.real(i, c)); break;
                case FieldType::Text: {
                    const std::string_view t = rows.text(i, c);
                    position.values.emplace_back(QByteArray(t.data(), qsizetype(t.size())));
                    break;
                }
                default: position.values.emplace_back(rows.integer(i, c)); break;
                }
                ++c;
            }
            if (!keep(std::move(position), rows.integer(i, rank)))
                return std::nullopt;
        }
        return m_db.exec(QStringLiteral("SELECT count(*) FROM %1%2").arg(m_sql.name(), where)).integer(0, 0);
    }

private:
    PgSamples &m_samples;
    const TableDef &m_def;
    const PgSql m_sql;
    PgConnection m_db;
};

} // namespace

std::optional<StoreVersion> tableVersion(PgConnection &db, const PgSql &sql)
{
    PgParams p;
    const QString name = p.add(sql.table());
    const QString regclass = p.add(sql.name());
    const PgRows rows = db.exec(QStringLiteral("SELECT t.version, c.oid, c.relfilenode FROM dvk_tables t "
                                               "JOIN pg_class c ON c.oid = to_regclass(%2::text) WHERE t.name = %1::text")
                                    .arg(name, regclass),
                                p);
    if (rows.count() == 0)
        return std::nullopt;
    StoreVersion::Words state{};
    state[0] = std::uint32_t(rows.integer(0, 1));
    state[1] = std::uint32_t(rows.integer(0, 2));
    return StoreVersion(std::uint64_t(rows.integer(0, 0)), state);
}

std::unique_ptr<SampleReader> PgSamples::reader(const TableDef &def)
{
    {
        const std::lock_guard lock(m_mutex);
        ++m_readers;
    }
    try {
        return std::make_unique<PgSampleReader>(*this, def, m_server, m_table);
    } catch (const std::exception &) {
        readerGone();
        return nullptr;   // the server out of reach: the table counts as before
    }
}

std::optional<StoreVersion> PgSamples::versionNow(const PgSql &sql)
{
    const std::lock_guard lock(m_mutex);
    if (!m_now.isOpen())
        m_now.connect(m_server);
    return tableVersion(m_now, sql);
}

void PgSamples::readerGone()
{
    const std::lock_guard lock(m_mutex);
    if (--m_readers == 0)
        m_now.close();
}

} // namespace dvk
