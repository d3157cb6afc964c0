/*
 * Fills a PostgreSQL table from a local SQLite table file, going around the table layer for speed.
 * The table layer first creates or opens the table, and its count decides whether any copying is
 * needed. If so, a separate libpq connection empties the table, streams the rows through COPY and
 * rebuilds the indexes in one transaction. A failed check ends the process before COMMIT, so the
 * server rolls back and keeps the previous rows.
 */
#include "ServerCopy.h"

#include "ReceiptFile.h"
#include "Table.h"
#include "Timing.h"
#include "postgres/PgLocation.h"

#include <QFileInfo>
#include <QStringList>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <libpq-fe.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace dvk;

namespace bench {
namespace {

// Owns one libpq connection for its lifetime. A COPY takes three steps in order: exec with the
// COPY statement, put for each piece of data, then endCopy before the next exec.
class Server {
public:
    explicit Server(const QString &uri) : m_conn(PQconnectdb(uri.toUtf8().constData()))
    {
        // PQconnectdb returns an object even when connecting fails, so the status has to be tested
        // and the reason read from that object.
        require(PQstatus(m_conn) == CONNECTION_OK, std::string("cannot connect: ") + PQerrorMessage(m_conn));
    }
    ~Server() { PQfinish(m_conn); }

    // One statement, its rows as text; every value here is the program's own name.
    std::vector<std::vector<std::string>> exec(const std::string &sql)
    {
        PGresult *r = PQexec(m_conn, sql.c_str());
        const ExecStatusType status = PQresultStatus(r);
        // COPY_IN counts as success because it answers a COPY ... FROM STDIN; the connection then
        // waits for data, and the result has no rows to collect.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_COPY_IN) {
            // The message belongs to the result, so it is copied before PQclear frees it.
            const std::string error = PQresultErrorMessage(r);
            PQclear(r);
            require(false, sql + ": " + error);
        }
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < PQntuples(r); ++i) {
            rows.emplace_back();
            for (int j = 0; j < PQnfields(r); ++j)
                rows.back().emplace_back(PQgetvalue(r, i, j));
        }
        PQclear(r);
        return rows;
    }

    void put(const std::string &data)
    {
        require(PQputCopyData(m_conn, data.data(), int(data.size())) == 1, "COPY refused the data");
    }
    void endCopy()
    {
        require(PQputCopyEnd(m_conn, nullptr) == 1, "COPY did not end");
        PGresult *r = PQgetResult(m_conn);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const std::string error = PQresultErrorMessage(r);
        PQclear(r);
        // libpq accepts a new command only after PQgetResult has returned null, so the remaining
        // results are drained even when the COPY failed.
        while ((r = PQgetResult(m_conn)))
            PQclear(r);
        require(ok, "COPY failed: " + error);
    }

private:
    PGconn *m_conn;
};

// Without the double quotes PostgreSQL would fold names such as REC-10000.DVK to lower case and
// reject the hyphen and the point.
std::string quoted(const QString &name)
{
    return '"' + name.toStdString() + '"';
}

// COPY's text format: a backslash, tab, newline or return escaped.
void appendText(std::string &out, const char *text, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        switch (text[i]) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += text[i];
        }
    }
}

} // namespace

QString serverCopy(const QString &file, const TableDef &def, std::int64_t count, const QString &server)
{
    const QString location = server + QLatin1Char('#') + QFileInfo(file).fileName();
    QString error;
    const std::optional<PgLocation> at = PgLocation::parse(location, error);
    require(at.has_value(), "not a server location: " + error.toStdString());
    {
        // This block ends the table object's life before the second connection asks for TRUNCATE's
        // exclusive lock. The count alone decides: a table with any other number of records is
        // emptied and refilled.
        Table t(def);
        require(t.open(location, ownerKey).opened(), "the table layer cannot lay out " + location.toStdString());
        if (t.count() == count) {
            std::printf("%s on the server: skipped, already copied\n", qPrintable(QFileInfo(file).fileName()));
            return location;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    Server pg(server);
    const std::string table = quoted(at->table);
    pg.exec("BEGIN");
    pg.exec("TRUNCATE " + table);
    // As for the files: the indexes made once after the rows, from their own definitions.
    std::vector<std::string> indexes;
    // Indexes whose definition ends in (rowid) stay in place. exec has read every row before the
    // loop starts, so the DROP statements can use the same connection.
    for (const auto &row : pg.exec("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = current_schema() AND tablename = '"
                                   + at->table.toStdString() + "' AND indexdef NOT LIKE '%(rowid)'")) {
        pg.exec("DROP INDEX " + quoted(QString::fromStdString(row[0])));
        indexes.push_back(row[1]);
    }
    // One column list serves both the COPY and the SELECT, so position i means the same field on
    // both sides and in def.fields.
    QStringList columns;
    for (const FieldDef &f : def.fields)
        columns << QString::fromStdString(quoted(f.name));
    pg.exec("COPY " + table + " (" + columns.join(QStringLiteral(", ")).toStdString() + ") FROM STDIN");
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement st(db, "SELECT " + columns.join(QStringLiteral(", ")).toStdString() + " FROM records ORDER BY rowid");
    std::string chunk;
    while (st.executeStep()) {
        for (int i = 0; i < int(def.fields.size()); ++i) {
            if (i > 0)
                chunk += '\t';
            const SQLite::Column c = st.getColumn(i);
            // A NULL in the file arrives as empty text or as 0, since the SQLite getters convert
            // it and no null marker is written.
            switch (def.fields[size_t(i)].type) {
            case FieldType::Text: appendText(chunk, static_cast<const char *>(c.getBlob()), c.getBytes()); break;
            case FieldType::Real: {
                char buffer[64];
                // to_chars writes the shortest digits that read back as the same double, with a
                // point whatever the locale; 0.1 goes out as 0.1.
                chunk.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, c.getDouble()).ptr);
                break;
            }
            default: chunk += std::to_string(c.getInt64()); break;
            }
        }
        chunk += '\n';
        // Sending at just over 1 MiB bounds memory by about one row more than that, and keeps the
        // size well within the int that put passes on.
        if (chunk.size() > (1 << 20)) {
            pg.put(chunk);
            chunk.clear();
        }
    }
    // The last piece, below the threshold, goes out here; for a file without records it is empty.
    pg.put(chunk);
    pg.endCopy();
    for (const std::string &index : indexes)
        pg.exec(index);
    // Written outside the table layer: the version moves as a write transaction's does.
    pg.exec("UPDATE dvk_tables SET version = version + 1 WHERE name = '" + at->table.toStdString() + "'");
    pg.exec("COMMIT");
    // VACUUM cannot run inside a transaction block, so it follows COMMIT. The printed time
    // includes it.
    pg.exec("VACUUM ANALYZE " + table);
    std::printf("%s copied to the server: %.1f s\n", qPrintable(QFileInfo(file).fileName()),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return location;
}

} // namespace bench
