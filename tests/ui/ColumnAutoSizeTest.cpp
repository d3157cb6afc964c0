/*
 * Double-clicks a column's header and compares the resulting width with what the font metrics give
 * for the widest text. List sets up a small table with ColumnAutoSize installed, used for the
 * width cases and to check that a double-click on a row still arrives. The final test does the
 * same on a ListView whose model reads a large table in pages, where sizing must not cause further
 * reading. The widgets are shown before the clicks, because the click position is computed from
 * the header as laid out.
 */
#include "ColumnAutoSize.h"
#include "ListView.h"
#include "PagedTableModel.h"
#include "StoreFixture.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace dvk;

namespace {

// Money as the lists show it: grouped thousands and two decimals.
class AmountDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The view's locale is ignored in favour of English, so 1234567.5 gives "1,234,567.50" on any
    // desktop.
    QString displayText(const QVariant &value, const QLocale &) const override
    {
        return QLocale(QLocale::English).toString(value.toDouble(), 'f', 2);
    }
};

// A table in which each column is widest for a different reason: a cell's trimmed text, a cell's
// formatted value, and the header.
struct List {
    List()
        : table(3, 3)
    {
        table.setHorizontalHeaderLabels(
            {QStringLiteral("Nombre"), QStringLiteral("Importe"), QStringLiteral("Descripción del rubro del trámite")});
        // Forty blanks on each side make "Ana" the longest string of its column, yet "Bartolomé
        // Mitre" must decide the width.
        const QString padding(40, QLatin1Char(' '));
        table.setItem(0, 0, new QTableWidgetItem(padding + QStringLiteral("Ana") + padding));
        table.setItem(1, 0, new QTableWidgetItem(QStringLiteral("Bartolomé Mitre")));
        // The cell holds the bare number; its grouping and decimals exist only in the delegate's
        // text, so the right width comes out only if the delegate is asked for it.
        auto *amount = new QTableWidgetItem;
        amount->setData(Qt::DisplayRole, 1234567.5);
        table.setItem(0, 1, amount);
        table.setItem(0, 2, new QTableWidgetItem(QStringLiteral("x")));
        // The view does not take ownership of a delegate; the table as parent is what frees it.
        table.setItemDelegateForColumn(1, new AmountDelegate(&table));
        // Every column starts at 60, a known width: the row test expects to find it unchanged.
        for (int column = 0; column < 3; ++column)
            table.setColumnWidth(column, 60);
        table.resize(700, 200);
        ColumnAutoSize::install(&table);
        table.show();
    }
    // The click goes to the header's viewport, which is where a scroll area receives the mouse, in
    // the middle of the section. Near a section's edge it would land on the resize handle instead.
    void doubleClickHeader(int column)
    {
        QHeaderView *header = table.horizontalHeader();
        const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
    }
    int advance(const QString &text) const { return table.fontMetrics().horizontalAdvance(text); }
    // The header may have a font of its own, so its texts are measured with its metrics and not
    // with the table's.
    int headerAdvance(const QString &text) const { return table.horizontalHeader()->fontMetrics().horizontalAdvance(text); }

    QTableWidget table;
};

struct WidthCase {
    const char *name;
    int column;
    QString widest;   // the text the width must fit
    bool inHeader;
};

// GoogleTest finds this function by the type of its argument and prints the case's name instead of
// its bytes.
void PrintTo(const WidthCase &c, std::ostream *os) { *os << c.name; }

class ColumnAutoSizeWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ColumnAutoSizeWidth, DoubleClickOnTheHeaderFitsTheWidestText)
{
    const WidthCase c = GetParam();
    List list;
    list.doubleClickHeader(c.column);

    const int needed = c.inHeader ? list.headerAdvance(c.widest) : list.advance(c.widest);
    const int width = list.table.columnWidth(c.column);
    // The width must exceed the bare text, as a cell has margins, but by less than 40 pixels; the
    // eighty blanks around "Ana" would add far more than that.
    EXPECT_GT(width, needed);
    EXPECT_LT(width, needed + 40) << "blanks around a value do not count";
}

// The names become part of the tests' names, so they may hold only letters and digits and must
// differ.
INSTANTIATE_TEST_SUITE_P(Columns, ColumnAutoSizeWidth,
                         ::testing::Values(WidthCase{"TrimmedCells", 0, QStringLiteral("Bartolomé Mitre"), false},
                                           WidthCase{"DisplayFormat", 1, QStringLiteral("1,234,567.50"), false},
                                           WidthCase{"HeaderText", 2, QStringLiteral("Descripción del rubro del trámite"), true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ColumnAutoSize, DoubleClickOnARowKeepsItsMeaning)
{
    List list;
    int doubleClicks = 0;
    QObject::connect(&list.table, &QTableWidget::cellDoubleClicked, [&] { ++doubleClicks; });
    // By default a double-click opens an editor on the cell; this test is only about the signal.
    list.table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    const QRect cell = list.table.visualRect(list.table.model()->index(1, 0));

    // Qt Test's double-click leaves out the first press a view needs to know the row.
    QTest::mouseClick(list.table.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(list.table.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(doubleClicks, 1);
    // A double-click on a row must leave the width at its starting 60.
    EXPECT_EQ(list.table.columnWidth(0), 60);
}

} // namespace

// A list over a large table sizes a column from the pages it has read: no
// page is read for it, and a wide text far down the table does not count.
class ColumnAutoSizeOverATable : public StoreFixture {};

// Only the last of 10,000 rows has the wide text, so a width that reaches it would show that the
// whole table was read. The rows go in under one transaction, which must be committed before the
// model reads them.
TEST_F(ColumnAutoSizeOverATable, MeasuresOnlyTheLoadedPages)
{
    Session s(state);
    Table &t = opened(s, TableId::Rubros);
    const int count = 10000;
    const QString wide(40, QLatin1Char('W'));
    {
        Table::Transaction tx(t);
        for (int i = 1; i <= count; ++i) {
            t.clearBuffer();
            t.buffer().setInteger("ID", i);
            t.buffer().setText("TRAMITE", i == count ? wide : QStringLiteral("Rubro %1").arg(i));
            ASSERT_TRUE(t.add().isDone());
        }
        ASSERT_TRUE(tx.commit().isDone());
    }
    QWidget window;
    PagedTableModel model(t, {ListColumn::field("Id", "ID", FieldFormat::integer(6), Qt::AlignRight, 40),
                              ListColumn::field("Tramite", "TRAMITE", FieldFormat::text(40), Qt::AlignLeft, 60)});
    model.setKey("x_id");
    ListView *list = new ListView(&model, &window);
    QTableView *view = list->table();
    window.resize(500, 300);
    list->resize(480, 280);
    window.show();
    QApplication::processEvents();
    // The model reports every row although it has read only some of them.
    ASSERT_EQ(model.rowCount(), count);
    const std::vector<int> loaded = model.loadedRows();
    ASSERT_FALSE(loaded.empty());
    // The test means something only while the wide row is still unread, so that is required before
    // the click.
    ASSERT_LT(loaded.back(), count - 1);

    QHeaderView *header = view->horizontalHeader();
    const QPoint middle(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);

    // The same rows before and after: sizing the column loaded no further page.
    EXPECT_EQ(model.loadedRows(), loaded);
    const int width = view->columnWidth(1);
    // Rows count from 0 and IDs from 1, so if the last loaded row is 49 it shows "Rubro 50", and
    // "Rubro 49" measured here is the row above it. The column must hold that text and stay
    // narrower than the forty W's.
    EXPECT_GT(width, view->fontMetrics().horizontalAdvance(QStringLiteral("Rubro %1").arg(loaded.back())));
    EXPECT_LT(width, view->fontMetrics().horizontalAdvance(wide));
}
