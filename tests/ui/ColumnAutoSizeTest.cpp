#include "ColumnAutoSize.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace dvk;

namespace {

// Money as the lists show it: grouped thousands and two decimals.
class AmountDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &) const override
    {
        return QLocale(QLocale::English).toString(value.toDouble(), 'f', 2);
    }
};

struct List {
    List()
        : table(3, 3)
    {
        table.setHorizontalHeaderLabels(
            {QStringLiteral("Nombre"), QStringLiteral("Importe"), QStringLiteral("Descripción del rubro del trámite")});
        const QString padding(40, QLatin1Char(' '));
        table.setItem(0, 0, new QTableWidgetItem(padding + QStringLiteral("Ana") + padding));
        table.setItem(1, 0, new QTableWidgetItem(QStringLiteral("Bartolomé Mitre")));
        auto *amount = new QTableWidgetItem;
        amount->setData(Qt::DisplayRole, 1234567.5);
        table.setItem(0, 1, amount);
        table.setItem(0, 2, new QTableWidgetItem(QStringLiteral("x")));
        table.setItemDelegateForColumn(1, new AmountDelegate(&table));
        for (int column = 0; column < 3; ++column)
            table.setColumnWidth(column, 60);
        table.resize(700, 200);
        ColumnAutoSize::install(&table);
        table.show();
    }
    void doubleClickHeader(int column)
    {
        QHeaderView *header = table.horizontalHeader();
        const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
    }
    int advance(const QString &text) const { return table.fontMetrics().horizontalAdvance(text); }
    int headerAdvance(const QString &text) const { return table.horizontalHeader()->fontMetrics().horizontalAdvance(text); }

    QTableWidget table;
};

struct WidthCase {
    const char *name;
    int column;
    QString widest;   // the text the width must fit
    bool inHeader;
};

void PrintTo(const WidthCase &c, std::ostream *os) { *os << c.name; }

class ColumnAutoSizeWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ColumnAutoSizeWidth, DoubleClickOnTheHeaderFitsTheWidestText)
{
    const WidthCase c = GetParam();
    List list;
    list.doubleClickHeader(c.column);

    const int needed = c.inHeader ? list.headerAdvance(c.widest) : list.advance(c.widest);
    const int width = list.table.columnWidth(c.column);
    EXPECT_GT(width, needed);
    EXPECT_LT(width, needed + 40) << "blanks around a value do not count";
}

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
    list.table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    const QRect cell = list.table.visualRect(list.table.model()->index(1, 0));

    // Qt Test's double-click leaves out the first press a view needs to know the row.
    QTest::mouseClick(list.table.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(list.table.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(list.table.columnWidth(0), 60);
}

} // namespace
