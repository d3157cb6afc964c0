/*
 * Gives a new table file its tables, keys and dvk_meta rows, and compares an existing file with
 * what the declaration would produce. Both take their SQL from tableSql and journalTable, and
 * check() compares that text with the one sqlite_master keeps, so rewording a CREATE statement
 * there makes files already laid out fail the check. rebuildKeys() makes the indexes again from
 * the same text. The file's identifier and write count share dvk_meta with the layout and the
 * owner, but check() does not judge them.
 */
#include "TableLayout.h"

#include "JournalTable.h"
#include "TableError.h"
#include "TableSql.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <QRandomGenerator>

#include <map>

namespace dvk {

// The tests run in a fixed order: objects, layout, owner, keys. A missing key is therefore
// reported as Damaged only in a file that already has the right layout and owner. The error text
// is set with every result but Ok, which leaves it untouched.
TableLayout::Check TableLayout::check(SQLite::Database &db, const QString &ownerKey, QString &error) const
{
    struct Object {
        QString type;
        QString table;
        QString sql;
    };
    std::map<QString, Object> objects;
    SQLite::Statement st(db, "SELECT type, name, tbl_name, sql FROM sqlite_master");
    while (st.executeStep())
        objects[QString::fromUtf8(st.getColumn(1).getText())] = {QString::fromUtf8(st.getColumn(0).getText()),
                                                                 QString::fromUtf8(st.getColumn(2).getText()),
                                                                 QString::fromUtf8(st.getColumn(3).getText())};

    if (!objects.contains(QStringLiteral("dvk_meta")) || !objects.contains(QStringLiteral("records"))) {
        error = QStringLiteral("el archivo no es una tabla de este sistema");
        return Check::NotOurs;
    }
    // Nothing but the declared layout: a trigger or a view runs SQL the
    // program never wrote at every read or save, and an index of another
    // name is not ours to keep.
    for (const auto &[name, object] : objects) {
        // sqlite_autoindex_dvk_meta_1 is the index SQLite itself makes for the TEXT primary key of
        // dvk_meta, so a newly laid out file has it too.
        const bool declared = name == QLatin1String("dvk_meta") || name == QLatin1String("records")
                              || name == QLatin1String("sqlite_autoindex_dvk_meta_1") || m_def.key(name) != nullptr;
        // The name alone is not enough: a view called records, or a table under the name of a key,
        // is refused.
        const bool declaredType = object.type == QLatin1String(name == QLatin1String("dvk_meta") || name == QLatin1String("records") ? "table" : "index");
        // The journal, only as the program lays it out (a declaration that
        // keeps none may still read a file that has one).
        const bool journal = ((name == journalTable::name && object.type == QLatin1String("table")
                                  && object.sql == journalTable::createTable())
                                 || (name == journalTable::keyIndex && object.type == QLatin1String("index")
                                     && object.table == journalTable::name && object.sql == journalTable::createIndex()));
        if (journal)
            continue;
        if (!declared || !declaredType) {
            error = QStringLiteral("el archivo contiene un objeto ajeno a la tabla (%1 %2)").arg(object.type, tableSql::quoted(name));
            return Check::NotOurs;
        }
    }
    std::map<QString, QString> meta;
    SQLite::Statement metaSt(db, "SELECT name, value FROM dvk_meta");
    while (metaSt.executeStep())
        meta[QString::fromUtf8(metaSt.getColumn(0).getText())] = QString::fromUtf8(metaSt.getColumn(1).getText());
    // The layout name and the CREATE text must both match, so a records table with a column added
    // or retyped is refused even under the right layout name.
    if (meta[QStringLiteral("layout")] != m_def.layout || objects[QStringLiteral("records")].sql != tableSql::createTable(m_def)) {
        error = QStringLiteral("el archivo no contiene la tabla %1").arg(m_def.name);
        return Check::NotOurs;
    }
    if (meta[QStringLiteral("owner")] != ownerKey) {
        error = QStringLiteral("clave de propietario no válida (%1)").arg(SQLITE_AUTH);
        return Check::WrongOwner;
    }
    // An index with the right name but other columns, direction or uniqueness counts as missing.
    for (const KeyDef &k : m_def.keys) {
        const auto it = objects.find(k.name);
        if (it == objects.end() || it->second.sql != tableSql::createIndex(m_def, k)
            || it->second.table != QLatin1String("records")) {
            error = QStringLiteral("falta la clave %1").arg(m_def.qualifiedKeyName(k));
            return Check::Damaged;
        }
    }
    if (objects.contains(journalTable::name) && !objects.contains(journalTable::keyIndex)) {
        error = QStringLiteral("falta la clave del historial");
        return Check::Damaged;
    }
    return Check::Ok;
}

// Only the declared keys are dropped and made again, under the names the
// program gives them: a name read from the file is never run.
bool TableLayout::rebuildKeys(SQLite::Database &db, QString &error) const
{
    try {
        // Dropping and making again share one transaction: if two records hold the same unique
        // key, CREATE UNIQUE INDEX throws, the transaction rolls back and the old indexes are
        // still there.
        SQLite::Transaction tx(db);
        for (const KeyDef &k : m_def.keys) {
            db.exec(("DROP INDEX IF EXISTS " + tableSql::quoted(k.name)).toStdString());
            db.exec(tableSql::createIndex(m_def, k).toStdString());
        }
        journalTable::rebuildIndex(db);
        tx.commit();
        // This also covers the primary key index of dvk_meta, which the loop above does not touch.
        // It runs after the commit, so the new keys stay even if it or the check below fails.
        db.exec("REINDEX");
        SQLite::Statement check(db, "PRAGMA quick_check");
        if (!check.executeStep() || check.getColumn(0).getString() != "ok") {
            error = QStringLiteral("el archivo sigue dañado después de reconstruir sus claves");
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        error = tableErrorText(e);
        return false;
    }
}

// Under the write lock, so two sessions creating the same new file do it once.
bool TableLayout::createIfEmpty(SQLite::Database &db, const QString &ownerKey) const
{
    // A deferred transaction would take the write lock only at the first CREATE, when both
    // sessions could already have counted 0.
    SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement st(db, "SELECT count(*) FROM sqlite_master");
    st.executeStep();
    const bool empty = st.getColumn(0).getInt() == 0;
    st.reset();
    if (!empty)
        return false;
    db.exec("CREATE TABLE dvk_meta (name TEXT PRIMARY KEY, value TEXT NOT NULL)");
    db.exec(tableSql::createTable(m_def).toStdString());
    for (const KeyDef &k : m_def.keys)
        db.exec(tableSql::createIndex(m_def, k).toStdString());
    SQLite::Statement meta(db, "INSERT INTO dvk_meta (name, value) VALUES (?, ?), (?, ?), (?, ?)");
    meta.bind(1, "layout");
    meta.bind(2, m_def.layout.toStdString());
    meta.bind(3, "owner");
    meta.bind(4, ownerKey.toStdString());
    meta.bind(5, "format");
    meta.bind(6, "1");
    meta.exec();
    keepFileId(db);
    if (m_def.journaled)
        journalTable::keep(db);
    tx.commit();
    return true;
}

const char *const TableLayout::fileIdName = "archivo";
const char *const TableLayout::writesName = "escrituras";

// The count is kept as text, hence the two casts: '9' becomes '10'. The name is spelled out here
// and has to stay equal to writesName; in a file without that row the statement changes nothing
// and raises no error.
const char *const TableLayout::countWrite =
    "UPDATE dvk_meta SET value = CAST(CAST(value AS INTEGER) + 1 AS TEXT) WHERE name = 'escrituras'";

QString TableLayout::fileId(SQLite::Database &db)
{
    SQLite::Statement st(db, "SELECT value FROM dvk_meta WHERE name = ?");
    st.bind(1, fileIdName);
    return st.executeStep() ? QString::fromUtf8(st.getColumn(0).getText()) : QString();
}

void TableLayout::keepFileId(SQLite::Database &db)
{
    SQLite::Statement count(db, "SELECT count(*) FROM dvk_meta WHERE name IN (?, ?)");
    count.bind(1, fileIdName);
    count.bind(2, writesName);
    if (count.executeStep() && count.getColumn(0).getInt() == 2)
        return;
    count.reset();
    // Four 32-bit numbers make 16 bytes, written as 32 hex digits.
    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    const QByteArray id = QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex();
    // OR IGNORE leaves a row that is already there: a file with an identifier but no count keeps
    // its identifier and gets a count of 0.
    SQLite::Statement add(db, "INSERT OR IGNORE INTO dvk_meta (name, value) VALUES (?, ?), (?, '0')");
    add.bind(1, fileIdName);
    add.bind(2, id.toStdString());
    add.bind(3, writesName);
    add.exec();
}

} // namespace dvk
