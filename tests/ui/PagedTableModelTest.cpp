#include "PagedTableModel.h"
#include "StoreFixture.h"

using namespace dvk;

using PagedModel = StoreFixture;

// Rows reached by any path (walking on, jumping to an offset from either
// end, locating, finding a stored record) are the rows of a full scan.
TEST_F(PagedModel, EveryWayToARowAgreesWithAScan)
{
    Session s(state);
    Table &t = opened(s, TableId::Recibos);
    {
        Table::Transaction tx(t);
        for (int i = 1; i <= 1000; ++i) {
            t.clearBuffer();
            t.buffer().setInteger("NRORECIBO", i);
            t.buffer().setDate("FECHACOBRO", Date::fromYmd(2026, 1, 1).addDays((i * 37) % 90));   // many equal dates
            ASSERT_TRUE(t.add().isDone());
        }
        ASSERT_TRUE(tx.commit().isDone());
    }
    std::vector<std::int64_t> scan;
    t.setToStart("x_FechaCobro");
    while (t.next().isDone())
        scan.push_back(t.buffer().rowId());
    ASSERT_EQ(scan.size(), 1000u);

    for (int run = 0; run < 2; ++run) {
        PagedTableModel model(t, {ListColumn::field("Nro", "NRORECIBO", FieldFormat::integer(13), Qt::AlignRight, 40)});
        model.setKey("x_FechaCobro");
        ASSERT_EQ(model.rowCount(), 1000);
        // First run: jumps far from any page read; second run: walks down page by page.
        const std::vector<int> rows = run == 0 ? std::vector<int>{999, 500, 63, 64, 640, 0, 937}
                                               : std::vector<int>{0, 63, 64, 127, 128, 500, 999};
        for (int row : rows) {
            SCOPED_TRACE(row);
            const Record *r = model.recordAt(row);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->rowId(), scan[size_t(row)]);
            EXPECT_EQ(model.rowOf(*r), row);
        }
    }

    PagedTableModel model(t, {});
    model.setKey("x_FechaCobro");
    for (int row : {0, 311, 512, 998}) {
        SCOPED_TRACE(row);
        Record probe(t.def());
        probe.setDate("FECHACOBRO", model.recordAt(row)->date("FECHACOBRO"));
        const int found = model.locate(probe);
        // The first of the equal dates, whatever page it falls on.
        ASSERT_GE(found, 0);
        EXPECT_EQ(model.recordAt(found)->date("FECHACOBRO"), probe.date("FECHACOBRO"));
        if (found > 0) {
            EXPECT_LT(model.recordAt(found - 1)->date("FECHACOBRO"), probe.date("FECHACOBRO"));
        }
        for (int r = found; r < std::min(found + 70, 1000); ++r)
            EXPECT_EQ(model.recordAt(r)->rowId(), scan[size_t(r)]);
    }
}
