#include "sqlite/TableSql.h"
#include "Tables.h"

#include <gtest/gtest.h>

using namespace dvk;

namespace {

const TableDef &periods() { return tableDef(TableId::Periodos); }
const TableDef &receipts() { return tableDef(TableId::Recibos); }

} // namespace

// A name is always one identifier, whatever it holds.
TEST(TableSql, IdentifiersAreQuotedWithEmbeddedQuotesDoubled)
{
    EXPECT_EQ(tableSql::quoted("x_Recibo"), "\"x_Recibo\"");
    EXPECT_EQ(tableSql::quoted("a\" ON records; DROP TABLE records; --"),
              "\"a\"\" ON records; DROP TABLE records; --\"");
    EXPECT_EQ(tableSql::quoted(""), "\"\"");
}

// The order of a key, its reverse, and the stored position breaking ties the
// way the key's first part runs.
TEST(TableSql, KeyOrderRunsEachPartItsWayWithTheStoredPositionLast)
{
    const KeyDef &byPeriod = *periods().key("x_Anio_Semana");
    EXPECT_EQ(tableSql::keyOrder(periods(), byPeriod, false), "\"ANIO\" DESC, \"SEMANA\" DESC, rowid DESC");
    EXPECT_EQ(tableSql::keyOrder(periods(), byPeriod, true), "\"ANIO\", \"SEMANA\", rowid");
    const KeyDef &byPlate = *receipts().key("x_Dominio");
    EXPECT_EQ(tableSql::keyOrder(receipts(), byPlate, false), "\"DOMINIO\", rowid");
    EXPECT_EQ(tableSql::keyOrder(receipts(), byPlate, true), "\"DOMINIO\" DESC, rowid DESC");
}

// Which side of a bound a condition selects, for every kind of bound, both
// directions and both sides.
TEST(TableSql, BoundConditionsSelectTheRightSide)
{
    const KeyDef &byDate = *receipts().key("x_FechaCobro");
    const KeyDef &byPeriod = *periods().key("x_Anio_Semana");
    struct Case {
        const TableDef *def;
        const KeyDef *key;
        Bound::Kind kind;
        bool inclusive, reverse, before;
        const char *sql;
    } cases[] = {
        {&receipts(), &byDate, Bound::Kind::Edge, true, false, false, ""},
        {&receipts(), &byDate, Bound::Kind::Key, true, false, false, " WHERE (\"FECHACOBRO\") >= (?)"},
        {&receipts(), &byDate, Bound::Kind::Key, false, false, false, " WHERE (\"FECHACOBRO\") > (?)"},
        {&receipts(), &byDate, Bound::Kind::Key, true, false, true, " WHERE (\"FECHACOBRO\") < (?)"},
        {&receipts(), &byDate, Bound::Kind::Key, false, false, true, " WHERE (\"FECHACOBRO\") <= (?)"},
        {&receipts(), &byDate, Bound::Kind::Key, true, true, false, " WHERE (\"FECHACOBRO\") <= (?)"},
        {&receipts(), &byDate, Bound::Kind::Row, false, false, false, " WHERE (\"FECHACOBRO\", rowid) > (?, ?)"},
        {&receipts(), &byDate, Bound::Kind::Row, false, true, false, " WHERE (\"FECHACOBRO\", rowid) < (?, ?)"},
        {&periods(), &byPeriod, Bound::Kind::Key, true, false, false, " WHERE (\"ANIO\", \"SEMANA\") <= (?, ?)"},
        {&periods(), &byPeriod, Bound::Kind::Row, false, true, false, " WHERE (\"ANIO\", \"SEMANA\", rowid) > (?, ?, ?)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tableSql::boundCondition(*c.def, *c.key, c.kind, c.inclusive, c.reverse, c.before), c.sql)
            << c.sql;
}

TEST(TableSql, ConditionsCombineWithOneWhere)
{
    const RowFilter liquidated{QStringLiteral("SELLADOS"), false};
    EXPECT_EQ(tableSql::filtered("", &liquidated), " WHERE \"SELLADOS\" <> 0");
    EXPECT_EQ(tableSql::filtered(" WHERE (\"ANIO\") < (?)", &liquidated), " WHERE (\"ANIO\") < (?) AND \"SELLADOS\" <> 0");
    EXPECT_EQ(tableSql::filtered(" WHERE x", nullptr), " WHERE x");
    EXPECT_EQ(tableSql::both(" WHERE a", " WHERE b"), " WHERE a AND b");
    EXPECT_EQ(tableSql::both("", " WHERE b"), " WHERE b");
    EXPECT_EQ(tableSql::both(" WHERE a", ""), " WHERE a");
    const KeyDef &byPeriod = *periods().key("x_Anio_Semana");
    EXPECT_EQ(tableSql::equalKeysBeyondRow(periods(), byPeriod, false, true),
              " WHERE \"ANIO\" = ? AND \"SEMANA\" = ? AND rowid <= ?");
}

TEST(TableSql, LayoutStatementsNameEveryFieldOnce)
{
    EXPECT_EQ(tableSql::createIndex(periods(), *periods().key("x_Anio_Semana")),
              "CREATE UNIQUE INDEX \"x_Anio_Semana\" ON records (\"ANIO\" DESC, \"SEMANA\" DESC)");
    const QString table = tableSql::createTable(receipts());
    EXPECT_TRUE(table.startsWith("CREATE TABLE records (\"NRORECIBO\" INTEGER NOT NULL DEFAULT 0, "));
    EXPECT_TRUE(table.contains("\"DOMINIO\" TEXT NOT NULL DEFAULT '' COLLATE NOCASE"));
    EXPECT_EQ(table.count("\""), 2 * int(receipts().fields.size()));
    EXPECT_EQ(tableSql::insert(receipts()).count("?"), int(receipts().fields.size()));
    EXPECT_EQ(tableSql::update(receipts()).count("?"), int(receipts().fields.size()) + 1);
}
