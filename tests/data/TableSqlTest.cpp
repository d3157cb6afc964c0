#include "sqlite/TableSql.h"
#include "Tables.h"

#include <gtest/gtest.h>

using namespace dvk;

namespace {

const TableDef &periods() { return tableDef(TableId::Periodos); }
const TableDef &receipts() { return tableDef(TableId::Recibos); }

} // namespace

// What the SQL text decides beyond what a read shows (key order, bounds and
// filters are tested through the table, on every engine, in TableTest).

// A name is always one identifier, whatever it holds.
TEST(TableSql, IdentifiersAreQuotedWithEmbeddedQuotesDoubled)
{
    EXPECT_EQ(tableSql::quoted("x_Recibo"), "\"x_Recibo\"");
    EXPECT_EQ(tableSql::quoted("a\" ON records; DROP TABLE records; --"),
              "\"a\"\" ON records; DROP TABLE records; --\"");
    EXPECT_EQ(tableSql::quoted(""), "\"\"");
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
