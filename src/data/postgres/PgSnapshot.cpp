/*
 * Copies the system's tables between a PostgreSQL server and a folder of table files, in both
 * directions. The tables are found through dvk_tables, whose rows are matched back to the files
 * they stand for. Taking a backup reads records and journals inside one read-only snapshot;
 * replacing checks the copies first, then locks, refills and drops tables in a single transaction
 * that counts only once COMMIT succeeds. Each operation opens its own connection, so an early
 * return or an exception ends the open transaction with it. Failures come back as outcomes with a
 * message that names the table being worked on, if there was one.
 */
#include "PgSnapshot.h"

#include "Control.h"
#include "PgConnection.h"
#include "PgLocation.h"
#include "PgSql.h"
#include "PgStore.h"
#include "TableError.h"
#include "sqlite/TableCopy.h"
#include "sqlite/TableFileCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <set>

namespace dvk {

namespace {

// dvk_tables holds one row per table (name, layout, owner, format, version). dvk_diario holds the
// journals of all tables together, told apart by the column almacen.
const QString metaTable = QStringLiteral("dvk_tables");
const QString journalTable = QStringLiteral("dvk_diario");
const char *const tableFolders[] = {"General", "AUTOS/SELLADOS", "MOTOS/SELLADOS"};

// A table of this system on the server, by the file a working folder would keep it in.
struct ServerTable {
    QString file;    // "General/Peri2026.DVK"
    QString name;    // "general_peri2026"
    const TableDef *def = nullptr;
    QString owner;
};

// An empty result means that parse refused the file; its reason is dropped, so callers test for
// emptiness and give their own message.
QString serverNameOf(const QString &server, const QString &file)
{
    QString error;
    const std::optional<PgLocation> at = PgLocation::parse(server + QLatin1Char('#') + file, error);
    return at ? at->table : QString();
}

// Tables in the order the table files are listed: by folder, then by name.
int folderRank(const QString &file)
{
    for (int i = 0; i < int(std::size(tableFolders)); ++i)
        if (QFileInfo(file).path() == QLatin1String(tableFolders[i]))
            return i;
    // A folder outside the list ranks 3, after the listed ones at 0 to 2.
    return int(std::size(tableFolders));
}

// Every table of this system the server holds, each named by its file; a
// row of another name or layout is none of the backup's.
std::vector<ServerTable> serverTables(PgConnection &db, const QString &server)
{
    // Only names with a four-digit year at the end qualify, so "general_peri2026" yields the year
    // 2026 and "general_peri26" none.
    static const QRegularExpression yearly(QStringLiteral("^(?:general_peri|autos_sellados_rec|motos_sellados_rec)([0-9]{4})$"));
    // The names are the same under any folder.
    const QString folder = QStringLiteral("/");
    const QDir root(folder);
    std::vector<ServerTable> found;
    const PgRows rows = db.exec(QStringLiteral("SELECT name, layout, owner FROM %1 ORDER BY name").arg(PgSql::quoted(metaTable)));
    for (int r = 0; r < rows.count(); ++r) {
        const QString name = rows.string(r, 0);
        // A server name cannot be turned back into a file, since case and punctuation are lost in
        // it. So the possible files are built and each one's server name is compared with the
        // row's.
        QStringList candidates{fileNames::settings(), root.relativeFilePath(fileNames::categories(folder)),
                               root.relativeFilePath(fileNames::directory(folder))};
        if (const QRegularExpressionMatch m = yearly.match(name); m.hasMatch()) {
            const double year = m.captured(1).toDouble();
            candidates << root.relativeFilePath(fileNames::periods(folder, year))
                       << root.relativeFilePath(fileNames::carReceipts(folder, year))
                       << root.relativeFilePath(fileNames::motorcycleReceipts(folder, year));
        }
        for (const QString &file : candidates) {
            const TableDef *def = tableDeclaredAt(file);
            // The layout must equal the declared one, because records are read and written by the
            // declaration's fields; a table laid out otherwise is left out of the list.
            if (def && serverNameOf(server, file) == name && def->layout == rows.string(r, 1)) {
                found.push_back({file, name, def, rows.string(r, 2)});
                break;
            }
        }
    }
    std::sort(found.begin(), found.end(), [](const ServerTable &a, const ServerTable &b) {
        const int ra = folderRank(a.file);
        const int rb = folderRank(b.file);
        if (ra != rb)
            return ra < rb;
        return QFileInfo(a.file).fileName().compare(QFileInfo(b.file).fileName(), Qt::CaseInsensitive) < 0;
    });
    return found;
}

// Each parameter carries its type explicitly. Field types other than text and real travel as
// integers, which is why they share the bigint case.
QString cast(FieldType type)
{
    switch (type) {
    case FieldType::Text: return QStringLiteral("::text");
    case FieldType::Real: return QStringLiteral("::double precision");
    default: return QStringLiteral("::bigint");
    }
}

// Rows put in by many at a statement: one round trip for each batch, not for each row.
class InsertBatch {
public:
    // Limits a statement to 20000 parameters, well under the 65535 the PostgreSQL protocol can
    // number: the 12 journal columns give 1666 rows a statement. The casts must not be empty, as
    // their count is the divisor, and m_casts must stay declared before m_perStatement, which
    // reads it after the move.
    InsertBatch(PgConnection &db, const QString &head, QStringList casts)
        : m_db(db), m_head(head), m_casts(std::move(casts)), m_perStatement(std::max<int>(1, 20000 / int(m_casts.size())))
    {
    }

    // Values come in the column order of the head, one for each cast. The statement is sent as
    // soon as the batch is full, so an error may surface here for a row added earlier.
    void add(const std::vector<FieldValue> &values)
    {
        QStringList terms;
        for (size_t i = 0; i < values.size(); ++i)
            terms << m_params.add(values[i]) + m_casts[qsizetype(i)];
        m_rows << QLatin1Char('(') + terms.join(QStringLiteral(", ")) + QLatin1Char(')');
        if (m_rows.size() >= m_perStatement)
            flush();
    }

    // Must be called after the last add: the destructor sends nothing, so a part-filled batch
    // would be lost. With no rows it does nothing, since a bare VALUES is not valid SQL.
    void flush()
    {
        if (m_rows.isEmpty())
            return;
        m_db.exec(m_head + m_rows.join(QStringLiteral(", ")), m_params);
        m_rows.clear();
        // Parameters start again with each statement, so that their numbering matches the rows it
        // holds.
        m_params = PgParams();
    }

private:
    PgConnection &m_db;
    QString m_head;
    QStringList m_casts;
    int m_perStatement;
    PgParams m_params;
    QStringList m_rows;
};

// The final true makes the setting last for the current transaction only, so this must run after
// BEGIN. A lock not granted in that time raises an error, which abandons the whole replacement.
void setLockWait(PgConnection &db)
{
    PgParams wait;
    db.exec(QStringLiteral("SELECT set_config('lock_timeout', %1::text, true)").arg(wait.add(QStringLiteral("%1ms").arg(PgStore::lockWait()))),
            wait);
}

} // namespace

PgSnapshot::PgSnapshot(QString workingFolder, QString server) : m_server(std::move(server)), m_copies(std::move(workingFolder)) {}

QStringList PgSnapshot::tables()
{
    QStringList files;
    try {
        PgConnection db;
        db.connect(m_server);
        for (const ServerTable &t : serverTables(db, m_server))
            files << t.file;
    } catch (const std::exception &) {
        // An unreachable server lists nothing; taking or replacing says why.
    }
    return files;
}

// Builds one line per row of dvk_tables, name and version, such as "general_peri2026 7". The fixed
// order by name makes equal states give equal bytes.
QByteArray PgSnapshot::changeMark()
{
    // Every writing transaction moves its table's version.
    QByteArray mark;
    try {
        PgConnection db;
        db.connect(m_server);
        const PgRows rows = db.exec(QStringLiteral("SELECT name, version FROM %1 ORDER BY name").arg(PgSql::quoted(metaTable)));
        for (int r = 0; r < rows.count(); ++r)
            mark += rows.string(r, 0).toUtf8() + ' ' + QByteArray::number(qlonglong(rows.integer(r, 1))) + '\n';
    } catch (const std::exception &e) {
        // Never the mark of a backup made: one is tried, and says why it failed.
        return QByteArray("sin servidor: ") + e.what();
    }
    return mark;
}

// Writes each table to its own file under the target folder, records first and then the journal.
// Counting, listing and copying share one transaction, so the totals used for progress match the
// rows that are streamed.
StepOutcome PgSnapshot::take(const QString &into, std::vector<Taken> &taken, const Report &report)
{
    const QString shown = PgLocation::shown(m_server);
    taken.clear();
    QString current;
    try {
        PgConnection db;
        db.connect(m_server);
        // One snapshot from the first statement on: what others save meanwhile is wholly in or out.
        db.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        db.setTransaction(true);
        const std::vector<ServerTable> list = serverTables(db, m_server);
        if (list.empty())
            return StepOutcome::failed(QStringLiteral("No hay tablas de este sistema en el servidor %1").arg(shown));
        std::int64_t total = 0;
        for (const ServerTable &t : list)
            total += db.exec(QStringLiteral("SELECT count(*) FROM %1").arg(PgSql::quoted(t.name))).integer(0, 0);
        // With only empty tables the total would be 0 and the progress a division by zero.
        total = std::max<std::int64_t>(total, 1);
        std::int64_t done = 0;
        bool cancelled = false;
        for (const ServerTable &t : list) {
            current = t.file;
            const QString target = QDir(into).filePath(t.file);
            if (!QDir().mkpath(QFileInfo(target).path()))
                return StepOutcome::failed(QStringLiteral("No se pudo crear la carpeta temporal %1").arg(into));
            QFile::remove(target);
            TableCopyWriter copy(*t.def, target, t.owner);
            const PgSql sql(*t.def, t.name);
            Record rec(*t.def);
            // The callback reads row 0 alone, so it relies on being handed one row at a time, and
            // it refills the same record for each. Returning false stops the stream.
            db.stream(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(sql.recordColumns(), sql.name()), {},
                      [&](const PgRows &rows) {
                          PgStore::readRecord(*t.def, rows, 0, rec);
                          copy.add(rec);
                          // The count goes up for every row, but progress is reported at each
                          // 1024th of the running count over all tables: 2500 rows in one table
                          // report at 1024 and 2048, then once more when the table is finished.
                          if (++done % 1024 == 0 && !report(double(done) / double(total)))
                              cancelled = true;
                          return !cancelled;
                      });
            if (cancelled)
                return StepOutcome::cancelled();
            PgParams p;
            const QString chain = p.add(t.name);
            // Entries go out by number because each one carries the hash of the one before;
            // another order would break the chain in the copy.
            db.stream(QStringLiteral("SELECT %1 FROM %2 WHERE almacen = %3::text ORDER BY numero")
                          .arg(PgStore::journalColumns(), PgSql::quoted(journalTable), chain),
                      p, [&](const PgRows &rows) {
                          copy.addJournal(PgStore::journalEntry(rows, 0));
                          return true;
                      });
            // The copy has to be finished before its records are counted from the file.
            copy.finish();
            taken.push_back({t.file, tableCopy::recordCounts(target)});
            if (!report(double(done) / double(total)))
                return StepOutcome::cancelled();
        }
        db.exec(QStringLiteral("COMMIT"));
        db.setTransaction(false);
    } catch (const std::exception &e) {
        // Files already copied do not make a backup, so none is listed after a failure.
        taken.clear();
        return StepOutcome::failed(current.isEmpty()
                                       ? QStringLiteral("No se pudo leer el servidor %1: %2").arg(shown, tableErrorText(e))
                                       : QStringLiteral("No se pudo copiar %1 del servidor %2: %3").arg(current, shown, tableErrorText(e)));
    }
    return StepOutcome::done();
}

// Makes the server hold exactly the given tables, as the copies in the folder have them. Existing
// tables are emptied and refilled, absent ones created, and listed ones without a copy dropped. A
// cancel or failure at any table undoes the earlier ones too, as they share the transaction.
StepOutcome PgSnapshot::replaceAll(const QString &from, const QStringList &tables, const Report &report)
{
    const QString shown = PgLocation::shown(m_server);
    const QString unchanged = QStringLiteral("Los datos anteriores quedaron como estaban.");
    // Every copy named and owned before the server is touched.
    std::vector<ServerTable> puts;
    for (const QString &file : tables) {
        ServerTable t{file, serverNameOf(m_server, file), tableDeclaredAt(file), {}};
        if (!t.def || t.name.isEmpty())
            return StepOutcome::failed(QStringLiteral("%1 no es una tabla que el servidor guarde. %2").arg(file, unchanged));
        QString error;
        const std::optional<QString> owner = m_copies.ownerKeyOf(QDir(from).filePath(file), error);
        if (!owner || owner->isEmpty())
            return StepOutcome::failed(QStringLiteral("No se pudo leer %1 del respaldo: %2. %3").arg(file, error, unchanged));
        t.owner = *owner;
        puts.push_back(std::move(t));
    }
    QString current;
    try {
        PgConnection db;
        db.connect(m_server);
        db.exec(QStringLiteral("BEGIN"));
        db.setTransaction(true);
        setLockWait(db);
        // A database laid out by nothing yet (a new installation's) gets the tables every table needs.
        PgParams named;
        const PgRows missing = db.exec(QStringLiteral("SELECT to_regclass(%1::text) IS NULL, to_regclass(%2::text) IS NULL")
                                           .arg(named.add(PgSql::quoted(metaTable)), named.add(PgSql::quoted(journalTable))),
                                       named);
        // to_regclass gives null instead of an error for an absent table. The two are tested
        // apart, and dvk_tables must exist before serverTables queries it below.
        if (missing.text(0, 0) == "t")
            db.exec(PgStore::metaLayout());
        if (missing.text(0, 1) == "t")
            db.exec(PgStore::journalLayout());
        const std::vector<ServerTable> existing = serverTables(db, m_server);
        // Nobody reads or writes any of them until the whole data set is in. In
        // a writer's order (its table, then the versions and the journal), so
        // a station saving meanwhile waits rather than deadlocks.
        QStringList locked;
        std::set<QString> present;
        for (const ServerTable &t : existing) {
            locked << PgSql::quoted(t.name);
            present.insert(t.name);
        }
        locked << PgSql::quoted(metaTable) << PgSql::quoted(journalTable);
        // This mode conflicts even with plain reads and is held until the transaction ends. The
        // server takes the locks one by one in the order listed.
        db.exec(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(locked.join(QStringLiteral(", "))));

        std::set<QString> kept;
        for (size_t i = 0; i < puts.size(); ++i) {
            const ServerTable &t = puts[i];
            current = t.file;
            // Asked before each table: with four tables the fractions are 0, 0.25, 0.5 and 0.75. A
            // false answer returns before COMMIT, so the server keeps its former data.
            if (!report(double(i) / double(puts.size())))
                return StepOutcome::cancelled();
            kept.insert(t.name);
            const PgSql sql(*t.def, t.name);
            PgParams named;
            const QString name = named.add(t.name);
            // A table found by serverTables already has the declared layout, so emptying it is
            // enough; its indexes and its dvk_tables row remain. A new one needs that row
            // inserted, or the version update further down would find nothing to change.
            if (present.contains(t.name)) {
                db.exec(QStringLiteral("TRUNCATE %1").arg(sql.name()));
            } else {
                db.exec(sql.createTable());
                for (const KeyDef &k : t.def->keys)
                    db.exec(sql.createIndex(k));
                PgParams p;
                db.exec(QStringLiteral("INSERT INTO %1 (name, layout, owner, format) VALUES (%2, %3, %4, '1')")
                            .arg(PgSql::quoted(metaTable), p.add(t.name), p.add(t.def->layout), p.add(t.owner)),
                        p);
            }
            const QString copy = QDir(from).filePath(t.file);
            // The casts follow the order of the values below: the stored position first, then the
            // fields as declared.
            QStringList casts{QStringLiteral("::bigint")};
            for (const FieldDef &f : t.def->fields)
                casts << cast(f.type);
            // Each record at its own stored position, so equal keys keep their order.
            InsertBatch records(db, QStringLiteral("INSERT INTO %1 (%2) OVERRIDING SYSTEM VALUE VALUES ").arg(sql.name(), sql.recordColumns()),
                                casts);
            std::vector<FieldValue> values;
            tableCopy::readRecords(*t.def, copy, [&](const Record &rec) {
                values.clear();
                values.emplace_back(rec.rowId());
                for (int f = 0; f < rec.fieldCount(); ++f)
                    values.push_back(rec.value(f));
                records.add(values);
            });
            // The last batch must be in the table before the sequence is set, since that step
            // reads the highest rowid.
            records.flush();
            // Rows stored with explicit positions do not advance the sequence, so a later insert
            // could collide with them. The final false makes the next number the given one itself:
            // after a highest rowid of 41 it is 42, and in an empty table 1.
            PgParams seq;
            db.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence(%1::text, 'rowid'), (SELECT COALESCE(max(rowid), 0) FROM %2) + 1, false)")
                        .arg(seq.add(sql.name()), sql.name()),
                    seq);

            // The journal table is shared, so only this table's entries are removed; without this
            // the copied ones would join the old chain.
            db.exec(QStringLiteral("DELETE FROM %1 WHERE almacen = %2::text").arg(PgSql::quoted(journalTable), name), named);
            // Twelve casts: the table name, the entry number and ten texts, matching the ten
            // strings listed below. That list must keep the order of PgStore::journalColumns.
            QStringList journalCasts{QStringLiteral("::text"), QStringLiteral("::bigint")};
            for (int i = 0; i < 10; ++i)
                journalCasts << QStringLiteral("::text");
            InsertBatch chain(db, QStringLiteral("INSERT INTO %1 (almacen, %2) VALUES ").arg(PgSql::quoted(journalTable), PgStore::journalColumns()),
                              journalCasts);
            tableCopy::readJournal(copy, [&](const JournalEntry &e) {
                values.clear();
                values.emplace_back(t.name);
                values.emplace_back(e.number);
                // Both hashes are stored as read, not computed again, so the chain continues from
                // the copy unchanged.
                for (const QString *text : {&e.when, &e.station, &e.user, &e.procedure, &e.table, &e.recordKey, &e.action,
                                            &e.changes, &e.previousHash, &e.hash})
                    values.emplace_back(*text);
                chain.add(values);
            });
            chain.flush();
            // Every station's lists and samples see the table changed.
            db.exec(QStringLiteral("UPDATE %1 SET version = version + 1 WHERE name = %2::text").arg(PgSql::quoted(metaTable), name), named);
        }
        // The archive is the whole data set: a table it has no copy of goes.
        for (const ServerTable &t : existing) {
            if (kept.contains(t.name))
                continue;
            current = t.file;
            PgParams named;
            const QString name = named.add(t.name);
            // Dropping the table leaves its row and its journal entries behind, as those live in
            // shared tables, so they are deleted separately.
            db.exec(QStringLiteral("DROP TABLE %1").arg(PgSql::quoted(t.name)));
            db.exec(QStringLiteral("DELETE FROM %1 WHERE name = %2::text").arg(PgSql::quoted(metaTable), name), named);
            db.exec(QStringLiteral("DELETE FROM %1 WHERE almacen = %2::text").arg(PgSql::quoted(journalTable), name), named);
        }
        // Cleared so that a failing COMMIT is reported against the server and not the last table
        // handled.
        current.clear();
        // Only here do the new contents become visible to others, all tables at once, and the
        // locks are released.
        db.exec(QStringLiteral("COMMIT"));
        db.setTransaction(false);
    } catch (const std::exception &e) {
        // The connection goes with the transaction: the server keeps nothing of it.
        return StepOutcome::failed(current.isEmpty()
                                       ? QStringLiteral("No se pudo reemplazar los datos del servidor %1: %2. %3").arg(shown, tableErrorText(e), unchanged)
                                       : QStringLiteral("No se pudo reemplazar %1 en el servidor %2: %3. %4").arg(current, shown, tableErrorText(e), unchanged));
    }
    return StepOutcome::done();
}

} // namespace dvk
