#include "PgDatabase.h"

#include "PgConnection.h"
#include "PgSql.h"

namespace dvk::pgDatabase {

PgDatabaseSurvey survey(const QString &server)
{
    PgConnection db;
    db.connect(server);
    PgDatabaseSurvey found;
    // Sequences and indexes come with tables; views and foreign tables are
    // somebody else's as much as tables are.
    const PgRows tables = db.exec(QStringLiteral("SELECT c.relname::text FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                                 "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v', 'm', 'f') "
                                                 "ORDER BY 1"));
    QStringList all;
    for (int i = 0; i < tables.count(); ++i)
        all << tables.string(i, 0);
    found.laidOut = all.contains(QStringLiteral("dvk_tables"));
    if (found.laidOut) {
        const PgRows meta = db.exec(QStringLiteral("SELECT name, owner FROM dvk_tables ORDER BY name"));
        for (int i = 0; i < meta.count(); ++i) {
            if (all.contains(meta.string(i, 0)))
                found.ours << meta.string(i, 0);
            if (!found.owners.contains(meta.string(i, 1)))
                found.owners << meta.string(i, 1);
        }
    }
    // The layout's row and the journal of every table are the program's own.
    const QStringList program{QStringLiteral("dvk_tables"), QStringLiteral("dvk_diario")};
    for (const QString &name : all)
        if (!program.contains(name) && !found.ours.contains(name))
            found.foreign << name;
    for (const QString &name : found.ours)
        if (db.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(PgSql::quoted(name))).text(0, 0) == "t")
            found.withRecords << name;
    return found;
}

} // namespace dvk::pgDatabase
