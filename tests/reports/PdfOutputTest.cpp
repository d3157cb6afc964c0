#include "BandedLayout.h"
#include "PageRenderer.h"
#include "PageStore.h"
#include "PdfOutput.h"
#include "PdfText.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dvk;

namespace {

void fill(PageStore &pages, int lines)
{
    PageGeometry geometry;
    geometry.bodyTop = 1;
    geometry.bodyBottom = 10;
    BandedLayout layout(geometry, pages);
    layout.setPageFooter([](int page) {
        Band b;
        b.text(5, 3, QStringLiteral("Página %1").arg(page), TypeFace::regular(8), PageItem::Align::Right, 10.2);
        return b;
    });
    for (int i = 1; i <= lines; ++i) {
        Band b;
        b.height = 0.25;
        b.text(1, 2, QStringLiteral("Línea %1").arg(i));
        b.amount(4, 1.5, QStringLiteral("%1.50").arg(i * 1000));
        layout.add(b);
    }
    layout.finish();
}

TEST(PdfOutput, TextsReadBackInOrderOnTheirPages)
{
    QTemporaryDir dir;
    PageStore pages;
    fill(pages, 40);   // 36 lines to a page
    ASSERT_EQ(pages.count(), 2);
    const QString file = dir.filePath(QStringLiteral("reporte.pdf"));
    EXPECT_EQ(PdfOutput::write(pages, file, QStringLiteral("Prueba")), QString());
    const QStringList read = pdfPages(file);
    ASSERT_EQ(read.size(), 2) << "a PDF without text reads back empty";
    const QStringList first = pdfLines(read[0]);
    ASSERT_GE(first.size(), 37);
    EXPECT_EQ(first[0], QStringLiteral("Línea 1 1000.50"));
    EXPECT_EQ(first[35], QStringLiteral("Línea 36 36000.50"));
    EXPECT_EQ(first.back(), QStringLiteral("Página 1"));
    EXPECT_EQ(pdfLines(read[1]).front(), QStringLiteral("Línea 37 37000.50"));
    EXPECT_EQ(pdfLines(read[1]).back(), QStringLiteral("Página 2"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"reporte.pdf"}));
}

TEST(PdfOutput, AStoppedOrFailedWriteLeavesNothingUnderTheName)
{
    QTemporaryDir dir;
    PageStore pages;
    fill(pages, 80);
    const QString file = dir.filePath(QStringLiteral("parcial.pdf"));
    const QString stopped = PdfOutput::write(pages, file, QString(), [](int done) { return done < 2; });
    EXPECT_TRUE(stopped.startsWith(QStringLiteral("Se detuvo"))) << stopped.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    const QString missing = dir.filePath(QStringLiteral("no/existe/x.pdf"));
    const QString failed = PdfOutput::write(pages, missing, QString());
    EXPECT_TRUE(failed.startsWith(QStringLiteral("No se pudo crear"))) << failed.toStdString();
    EXPECT_FALSE(QFile::exists(missing));

    EXPECT_FALSE(PdfOutput::write(PageStore(), file, QString()).isEmpty());
    EXPECT_FALSE(QFile::exists(file));
}

TEST(PageRenderer, AnAmountWiderThanItsRoomIsSetSmallerNotCut)
{
    Page page{QSizeF(4, 1), {}};
    page.items.push_back(PageItem::textAt(QRectF(0.1, 0.2, 0.8, 0.2), QStringLiteral("9,999,999,999,999.99"),
                                          TypeFace::regular(10), PageItem::Align::Right));
    page.items.back().shrinkToFit = true;
    QImage image(400, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PageRenderer::paint(painter, page, 100);
    }
    // Nothing is painted left of the item's box: the amount was made to fit.
    int leftmost = image.width();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                leftmost = std::min(leftmost, x);
    EXPECT_GE(leftmost, 9);
    EXPECT_LT(leftmost, 40);   // and something was painted
}

TEST(PageRenderer, ArialOrItsMetricTwin)
{
    const QString family = PageRenderer::fontFamily();
    EXPECT_TRUE(family == QStringLiteral("Arial") || family == QStringLiteral("Liberation Sans"))
        << family.toStdString();
}

} // namespace
