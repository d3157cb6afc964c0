/*
 * Checks how bands of a given height are stacked into pages, and that a page survives being packed
 * and unpacked. The layout writes into the page store it is given: a page reaches the store when
 * the layout moves on to the next, and finish() closes the last one, so the final count is read
 * after that call. The header and footer come from callbacks that receive the page number, counted
 * from 1, while the store numbers its pages from 0.
 */
#include "BandedLayout.h"
#include "PageStore.h"

#include <gtest/gtest.h>

using namespace dvk;

namespace {

// A band with one text and an explicit height, so the tests can work out page breaks by adding
// heights.
Band line(const QString &text, double height = 0.5)
{
    Band b;
    b.height = height;
    b.text(1, 2, text);
    return b;
}

class Layout : public ::testing::Test {
protected:
    static PageGeometry smallBody()
    {
        PageGeometry g;
        g.bodyTop = 2;
        g.bodyBottom = 4;   // room for four lines of half an inch
        return g;
    }

    Layout()
    {
        layout.setPageHeader([](int page) {
            Band b;
            b.text(1, 3, QStringLiteral("Encabezado"), {}, PageItem::Align::Left, 0.5);
            b.text(6, 1, QString::number(page), {}, PageItem::Align::Right, 0.5);
            return b;
        });
        layout.setPageFooter([](int page) {
            Band b;
            b.text(5, 2, QStringLiteral("Pie %1").arg(page), {}, PageItem::Align::Right, 10);
            return b;
        });
    }

    // Declared before the layout, which is handed a reference to it while being constructed;
    // members are built in the order they are declared.
    PageStore pages;
    BandedLayout layout{smallBody(), pages};
};

// With four lines to a page, nine lines fall as 4, 4 and 1.
TEST_F(Layout, NewPageWhenTheBodyIsFullWithHeaderAndFooterOnEach)
{
    for (int i = 1; i <= 9; ++i)
        layout.add(line(QStringLiteral("linea %1").arg(i)));
    EXPECT_EQ(pages.count(), 2);   // two pages closed as they filled, the third still open
    layout.finish();
    ASSERT_EQ(pages.count(), 3);
    EXPECT_EQ(pages.page(0).texts(),
              QStringList({"Encabezado", "1", "linea 1", "linea 2", "linea 3", "linea 4", "Pie 1"}));
    EXPECT_EQ(pages.page(2).texts(), QStringList({"Encabezado", "3", "linea 9", "Pie 3"}));
    // Bands are placed from the body's top, one under the other.
    const Page second = pages.page(1);
    // Items 0 and 1 are the header's two texts, so item 2 is the page's first line. Item 5 is its
    // fourth, at 2 + 3 * 0.5 = 3.5.
    EXPECT_DOUBLE_EQ(second.items[2].rect.top(), 2.0);
    EXPECT_DOUBLE_EQ(second.items[5].rect.top(), 3.5);
}

// The heights 1.5 and 0.5 add up to the body's 2 inches exactly, which still fits; "c" would make
// 2.5 and opens the second page.
TEST_F(Layout, ABandThatFillsThePageExactlyStaysOnIt)
{
    layout.add(line("a", 1.5));
    layout.add(line("b", 0.5));
    layout.add(line("c", 0.5));
    layout.finish();
    ASSERT_EQ(pages.count(), 2);
    EXPECT_TRUE(pages.page(0).texts().contains("b"));
    EXPECT_TRUE(pages.page(1).texts().contains("c"));
}

// A band of 5 inches can never fit a body of 2, so it is placed on the empty first page and not
// pushed onwards. The count of 2 also shows that no blank page precedes it.
TEST_F(Layout, ABandTallerThanTheBodyStillPrints)
{
    layout.add(line("alto", 5));
    layout.add(line("siguiente"));
    layout.finish();
    ASSERT_EQ(pages.count(), 2);
    EXPECT_TRUE(pages.page(0).texts().contains("alto"));
}

TEST_F(Layout, NoBandsStillGivesOnePage)
{
    layout.finish();
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.page(0).texts(), QStringList({"Encabezado", "1", "Pie 1"}));
}

TEST(PageStore, PacksAndUnpacksEveryKindOfItem)
{
    Page page{QSizeF(8.5, 11), {}};
    TypeFace font = TypeFace::regular(14).withBold().withItalic().withUnderline();
    page.items.push_back(PageItem::textAt(QRectF(0.5, 0.25, 2, 0.2), QStringLiteral("RENDICIÓN"), font,
                                          PageItem::Align::Center));
    page.items.back().shrinkToFit = true;
    page.items.push_back(PageItem::rule(QPointF(0.3, 1), QPointF(8, 1)));
    page.items.push_back(PageItem::box(QRectF(1, 2, 3, 4), QColor(0xD9, 0xD9, 0xD9), true));
    page.items.push_back(PageItem::image(QRectF(1, 1, 2, 1), QStringLiteral(":/x.png")));
    page.items.push_back(PageItem::textAt(QRectF(1, 3, 2, 0.2), QStringLiteral("Señor ₱ €")));   // beyond Latin-1
    const Page back = PageStore::unpack(PageStore::pack(page));
    EXPECT_EQ(back.size, page.size);
    // Fatal if it fails, because the loop below indexes both lists with the same position.
    ASSERT_EQ(back.items.size(), page.items.size());
    for (size_t i = 0; i < page.items.size(); ++i) {
        const PageItem &a = page.items[i];
        const PageItem &b = back.items[i];
        EXPECT_EQ(a.kind, b.kind);
        // Kept to well under a thousandth of an inch, the layouts' own precision.
        EXPECT_NEAR(a.rect.x(), b.rect.x(), 1e-6);
        EXPECT_NEAR(a.rect.y(), b.rect.y(), 1e-6);
        EXPECT_NEAR(a.rect.width(), b.rect.width(), 1e-6);
        EXPECT_NEAR(a.rect.height(), b.rect.height(), 1e-6);
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.font, b.font);
        EXPECT_EQ(a.align, b.align);
        EXPECT_EQ(a.fill, b.fill);
        EXPECT_EQ(a.frame, b.frame);
        EXPECT_EQ(a.shrinkToFit, b.shrinkToFit);
    }
    // Asking an empty store for a page gives a page without items.
    EXPECT_TRUE(PageStore().page(0).items.empty());
}

} // namespace
