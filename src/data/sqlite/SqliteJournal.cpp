/*
 * Adds entries to the dvk_diario journal of a table file, finds its last entry and walks it
 * through a filter. All of it runs on the store's connection; appending and finding the last entry
 * use the store's kept statements. Reads take a closed store or a file without the table as an
 * empty journal, while an append lays the table out first.
 */
#include "SqliteStore.h"

#include "JournalTable.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QStringList>

namespace dvk {

bool SqliteStore::journalExists()
{
    // Only a table that was found is remembered. While it is missing the file is asked at each
    // call, as another connection may add it meanwhile.
    if (!m_journalExists)
        m_journalExists = journalTable::exists(*m_db);
    return m_journalExists;
}

void SqliteStore::appendJournal(const JournalEntry &e)
{
    // A file opened while another held it may not have gained the table yet.
    if (!journalExists()) {
        journalTable::keep(*m_db);
        m_journalExists = true;
    }
    SQLite::Statement &st = statement(journalTable::insertEntry());
    journalTable::bindEntry(st, e);
    st.exec();
    st.reset();
}

JournalHead SqliteStore::journalHead()
{
    if (!m_db || !journalExists())
        return {};
    SQLite::Statement &st = statement(QStringLiteral("SELECT numero, hash FROM dvk_diario ORDER BY numero DESC LIMIT 1"));
    JournalHead head;
    if (st.executeStep())
        head = {st.getColumn(0).getInt64(), QString::fromUtf8(st.getColumn(1).getText())};
    // With LIMIT 1 the statement still stands on its row; left so, it would hold its read
    // transaction open.
    st.reset();
    return head;
}

void SqliteStore::readJournal(const JournalFilter &filter, const std::function<bool(const JournalEntry &)> &visit)
{
    if (!m_db || !journalExists())
        return;
    // Conditions and values grow in step and an empty filter field adds neither, so the nth ?
    // takes values[n - 1]: with only station and from set, they bind as 1 and 2.
    QStringList where;
    std::vector<std::string> values;
    const auto equal = [&](const char *column, const QString &value) {
        if (value.isEmpty())
            return;
        where << QStringLiteral("%1 = ?").arg(QLatin1String(column));
        values.push_back(value.toStdString());
    };
    equal("tabla", filter.table);
    equal("clave", filter.recordKey);
    equal("estacion", filter.station);
    // The entry's own local date is the first ten characters of its time.
    if (filter.from.isValid()) {
        where << QStringLiteral("substr(fecha, 1, 10) >= ?");
        // ISO dates sort as text in date order, so comparing text is enough; both end days are
        // included.
        values.push_back(filter.from.toString(Qt::ISODate).toStdString());
    }
    if (filter.to.isValid()) {
        where << QStringLiteral("substr(fecha, 1, 10) <= ?");
        values.push_back(filter.to.toString(Qt::ISODate).toStdString());
    }
    const QString sql =
        QStringLiteral("SELECT %1 FROM dvk_diario%2 ORDER BY numero %3")
            .arg(journalTable::columns,
                 where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")),
                 filter.oldestFirst ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    // Its own statement: a visitor may read the journal again meanwhile.
    SQLite::Statement st(*m_db, sql.toStdString());
    for (size_t i = 0; i < values.size(); ++i)
        st.bind(int(i) + 1, values[i]);
    while (st.executeStep()) {
        if (!visit(journalTable::entryAt(st)))
            break;
    }
}

} // namespace dvk
