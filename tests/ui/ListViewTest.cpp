/*
 * Fills a table with a thousand records and checks that a ListView holding a window of only a
 * hundred rows acts as if it held the whole list. SetUp builds the model on the table and the view
 * on the model. The tests then move by row number, keys, scroll bar, wheel and a shrinking list,
 * and compare the view's list-wide row numbers with the ID text on screen. Rows count from 0 and
 * IDs from 1, so row 450 must show ID 451.
 */
#include "ListView.h"
#include "PagedTableModel.h"
#include "StoreFixture.h"

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

using namespace dvk;

namespace {

constexpr int listed = 1000;
constexpr int windowRows = 100;   // far shorter than the list, so every path crosses windows

// A category list of IDs 1..1000 behind a list view whose window holds a tenth of it.
class ListViewOverALongList : public StoreFixture {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body but still run TearDown, where
    // resetting an empty pointer does nothing.
    void SetUp() override
    {
        StoreFixture::SetUp();
        table = &opened(session, TableId::Rubros);
        Table::Transaction tx(*table);
        for (int i = 1; i <= listed; ++i) {
            table->clearBuffer();
            table->buffer().setInteger("ID", i);
            table->buffer().setText("TRAMITE", QStringLiteral("Rubro %1").arg(i));
            ASSERT_TRUE(table->add().isDone());
        }
        ASSERT_TRUE(tx.commit().isDone());
        model = std::make_unique<PagedTableModel>(
            *table, std::vector<ListColumn>{ListColumn::field("Id", "ID", FieldFormat::integer(6), Qt::AlignRight, 40)});
        // The arithmetic of the tests, ID equal to row plus one, depends on the model listing the
        // records in ID order.
        model->setKey("x_id");
        view = std::make_unique<ListView>(model.get(), nullptr, windowRows);
        view->resize(300, 240);
        view->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The view was given a bare pointer to the model, so it has to go first.
        view.reset();
        model.reset();
    }

    // The ID the view shows on its highlighted row.
    int shownId() const
    {
        const QModelIndex current = view->table()->currentIndex();
        // Without a current row the result is -1, which matches no ID. Trimming removes any
        // padding from the formatted number before it is converted.
        return current.isValid() ? current.data().toString().trimmed().toInt() : -1;
    }
    int topShownId() const
    {
        const QTableView *t = view->table();
        // The point is in viewport coordinates, just inside the top left cell. If no row is there,
        // the empty data converts to 0, which is no record's ID either.
        return t->indexAt(QPoint(1, 1)).data().toString().trimmed().toInt();
    }
    // Rows in one screenful, taken from the inner table's own bar and not from the list-wide bar
    // of the view.
    int page() const { return view->table()->verticalScrollBar()->pageStep(); }
    // The highlighted row is on screen, and the list's bar says where the view is.
    void expectInSight(int row) const
    {
        // With a page of 10 rows, row 150 is in sight for a top row from 141 to 150, and the bar's
        // maximum must be 990. The maximum is worked out from the full list, so this check does
        // not fit a list that has been shortened.
        const int top = view->firstVisibleRow();
        EXPECT_LE(top, row);
        EXPECT_LT(row, top + page());
        EXPECT_EQ(topShownId(), top + 1);
        EXPECT_EQ(view->scrollBar()->value(), top);
        EXPECT_EQ(view->scrollBar()->maximum(), listed - page());
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(view->table(), Qt::Key(key), modifiers);
        QApplication::processEvents();   // the window moves once the key is handled
    }

    Session session{state};
    Table *table = nullptr;
    std::unique_ptr<PagedTableModel> model;
    std::unique_ptr<ListView> view;
};

} // namespace

TEST_F(ListViewOverALongList, HighlightsAnyRowOfTheWholeList)
{
    ASSERT_GT(page(), 3);
    // The inner table must hold fewer rows than the list, or the test would pass without the
    // window ever moving.
    ASSERT_LT(view->table()->model()->rowCount(), listed);
    // Rows 99 and 100 lie on either side of the first hundred, 951 and 999 near the end, and 5000
    // is past it and must settle on 999. The last step, to 13, is a long jump back.
    for (const auto &[asked, expected] : std::vector<std::pair<int, int>>{
             {0, 0}, {99, 99}, {100, 100}, {450, 450}, {951, 951}, {999, 999}, {5000, 999}, {13, 13}}) {
        SCOPED_TRACE(asked);
        view->highlightRow(asked);
        QApplication::processEvents();
        EXPECT_EQ(view->highlightedRow(), expected);
        EXPECT_EQ(shownId(), expected + 1);
        expectInSight(expected);
    }
}

TEST_F(ListViewOverALongList, KeysWalkTheWholeList)
{
    view->table()->setFocus();
    view->highlightRow(0);
    int previous = 0;
    // The step limit ends the loop even if the view stops advancing, and the ASSERT below names
    // the row where it got stuck.
    for (int step = 0; step < listed && view->highlightedRow() < listed - 1; ++step) {
        press(Qt::Key_PageDown);
        ASSERT_GT(view->highlightedRow(), previous) << "stuck at " << previous;
        previous = view->highlightedRow();
        ASSERT_EQ(shownId(), previous + 1);
    }
    EXPECT_EQ(view->highlightedRow(), listed - 1);
    expectInSight(listed - 1);

    // In a table view Home alone moves within the row; with Ctrl it goes to the first row, and End
    // likewise to the last.
    press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view->highlightedRow(), 0);
    EXPECT_EQ(shownId(), 1);
    press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view->highlightedRow(), listed - 1);
    expectInSight(listed - 1);

    // Row by row up across several window edges.
    view->highlightRow(420);
    // These are 270 presses, more than two windows of 100 rows, so the window has to move on the
    // way.
    for (int row = 419; row >= 150; --row) {
        press(Qt::Key_Up);
        ASSERT_EQ(view->highlightedRow(), row);
        ASSERT_EQ(shownId(), row + 1);
    }
    expectInSight(150);
}

TEST_F(ListViewOverALongList, TheScrollBarReachesEveryRowAndTheHighlightStays)
{
    view->table()->setFocus();
    view->highlightRow(10);
    // The jumps go forward and back by more than a window, then to the last possible top row and
    // to the first.
    for (const int top : {600, 5, 380, listed - page(), 0}) {
        SCOPED_TRACE(top);
        view->scrollBar()->setValue(top);
        QApplication::processEvents();
        EXPECT_EQ(view->firstVisibleRow(), top);
        EXPECT_EQ(topShownId(), top + 1);
        // The highlight stays on its record, wherever the view went.
        EXPECT_EQ(view->highlightedRow(), 10);
    }
    view->scrollBar()->setValue(700);
    QApplication::processEvents();
    ASSERT_EQ(view->highlightedRow(), 10);
    // The highlight on row 10 is far out of sight with the view at 700. The key must move on from
    // the highlighted record, not from the rows on screen, and bring the view back to it.
    press(Qt::Key_Down);
    EXPECT_EQ(view->highlightedRow(), 11);
    EXPECT_EQ(shownId(), 12);
    expectInSight(11);

    // The wheel moves through the window's edge like any other scroll.
    view->scrollBar()->setValue(300);
    QApplication::processEvents();
    for (int i = 0; i < 40; ++i) {
        // An angle delta of -120 is one notch of the wheel downwards. At 3 lines a notch, 40
        // notches go from row 300 to row 420, which is further than one window.
        QWheelEvent wheel(QPointF(20, 40), view->table()->viewport()->mapToGlobal(QPointF(20, 40)), {}, QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->table()->viewport(), &wheel);
        QApplication::processEvents();
    }
    EXPECT_EQ(view->firstVisibleRow(), 300 + 40 * QApplication::wheelScrollLines());
    EXPECT_EQ(topShownId(), view->firstVisibleRow() + 1);
    EXPECT_EQ(view->scrollBar()->value(), view->firstVisibleRow());
}

TEST_F(ListViewOverALongList, FollowsTheListShrinkingUnderTheWindow)
{
    view->highlightRow(990);
    // 900 records still overfill the window, while 40 are fewer than it can hold. The second round
    // starts from what the first one left.
    for (const int keep : {900, 40}) {
        SCOPED_TRACE(keep);
        {
            Table::Transaction tx(*table);
            table->setToStart("x_id");
            // Row ids are gathered first and the records removed afterwards, so the walk along the
            // key is not disturbed by its own deletions.
            std::vector<std::int64_t> doomed;
            while (table->next().isDone())
                if (table->buffer().integer("ID") > keep)
                    doomed.push_back(table->buffer().rowId());
            for (const std::int64_t row : doomed) {
                ASSERT_TRUE(table->fetchRow(row).isDone());
                ASSERT_TRUE(table->remove().isDone());
            }
            ASSERT_TRUE(tx.commit().isDone());
        }
        // Reloading comes after the commit, so the model reads the shortened list.
        model->reload();
        view->highlightRow(keep - 1);
        QApplication::processEvents();
        EXPECT_EQ(view->highlightedRow(), keep - 1);
        EXPECT_EQ(shownId(), keep);
        EXPECT_LE(view->table()->model()->rowCount(), std::min(keep, windowRows));
        // The bar's range ends at the last possible top row and never below 0; when the whole list
        // fits on one page the bar must be hidden.
        EXPECT_EQ(view->scrollBar()->maximum(), std::max(0, keep - page()));
        EXPECT_EQ(view->scrollBar()->isVisible(), keep > page());
        view->highlightRow(0);
        EXPECT_EQ(shownId(), 1);
    }
}
