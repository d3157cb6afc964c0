/*
 * Writes pages of texts, boxes and images to PDF files and checks them from outside, by reading
 * them back with pdftotext, pdffonts, pdfinfo and pdfimages, so those tools must be installed. The
 * pages come either from a banded layout through fill() or from pageOf(), which places items by
 * hand. Each test of the writer works in its own temporary folder, whose listing can then show
 * what a write left behind. The tests of the renderer need no file: one paints on an image and
 * looks at its pixels, the other asks for the font family.
 */
#include "BandedLayout.h"
#include "PageRenderer.h"
#include "TypeSetter.h"
#include "PageStore.h"
#include "PdfOutput.h"
#include "PdfText.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dvk;

namespace {

// Lays out numbered lines on as many pages as they need. The body runs from 1 to 10 and a band is
// 0.25 high, so 9 / 0.25 = 36 lines fill a page: 40 lines make two pages and 80 make three. The
// tests rely on these counts, so a change to the geometry or the band height moves their expected
// lines.
void fill(PageStore &pages, int lines)
{
    PageGeometry geometry;
    geometry.bodyTop = 1;
    geometry.bodyBottom = 10;
    BandedLayout layout(geometry, pages);
    // The callback receives the page's number, counted from 1, and builds that page's own footer.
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
    // An empty text means that the file was written; otherwise the result is the message for the
    // user.
    EXPECT_EQ(PdfOutput::write(pages, file, QStringLiteral("Prueba")), QString());
    const QStringList read = pdfPages(file);
    ASSERT_EQ(read.size(), 2) << "a PDF without text reads back empty";
    const QStringList first = pdfLines(read[0]);
    // The 36 body lines and the footer make 37.
    ASSERT_GE(first.size(), 37);
    // Text and amount stand in separate columns; pdfLines() reduces the gap between them to one
    // blank.
    EXPECT_EQ(first[0], QStringLiteral("Línea 1 1000.50"));
    EXPECT_EQ(first[35], QStringLiteral("Línea 36 36000.50"));
    EXPECT_EQ(first.back(), QStringLiteral("Página 1"));
    EXPECT_EQ(pdfLines(read[1]).front(), QStringLiteral("Línea 37 37000.50"));
    EXPECT_EQ(pdfLines(read[1]).back(), QStringLiteral("Página 2"));
    // The listing holds the finished file alone, so no working file may stay beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"reporte.pdf"}));
}

TEST(PdfOutput, AStoppedOrFailedWriteLeavesNothingUnderTheName)
{
    QTemporaryDir dir;
    PageStore pages;
    fill(pages, 80);
    const QString file = dir.filePath(QStringLiteral("parcial.pdf"));
    // The callback stops the write by returning false. The 80 lines take three pages (36, 36 and
    // 8), so a count of 2 is reached before the end.
    const QString stopped = PdfOutput::write(pages, file, QString(), [](int done) { return done < 2; });
    EXPECT_TRUE(stopped.startsWith(QStringLiteral("Se detuvo"))) << stopped.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // The folders "no/existe" are not there, and the write must report that instead of creating
    // them.
    const QString missing = dir.filePath(QStringLiteral("no/existe/x.pdf"));
    const QString failed = PdfOutput::write(pages, missing, QString());
    EXPECT_TRUE(failed.startsWith(QStringLiteral("No se pudo crear"))) << failed.toStdString();
    EXPECT_FALSE(QFile::exists(missing));

    // A store without pages is refused with a message. The name is the one the stopped write used,
    // so this also confirms that nothing appeared under it since.
    EXPECT_FALSE(PdfOutput::write(PageStore(), file, QString()).isEmpty());
    EXPECT_FALSE(QFile::exists(file));
}

// Returns only what the tool printed on its standard output, after waiting up to 60 seconds; a
// tool that cannot be started gives an empty text.
QString toolOutput(const QString &tool, const QStringList &arguments)
{
    QProcess run;
    run.start(tool, arguments);
    run.waitForFinished(60000);
    return QString::fromUtf8(run.readAllStandardOutput());
}

// Places the texts one under the other, 0.4 apart from a top of 1, so three of them start at 1,
// 1.4 and 1.8 and read back in the order given. A filled box follows at 8, with the image, if
// there is one, to its right.
Page pageOf(const QStringList &texts, const QString &image = {})
{
    Page page{QSizeF(8.5, 11), {}};
    double top = 1;
    for (const QString &text : texts) {
        page.items.push_back(PageItem::textAt(QRectF(1, top, 6, 0.3), text, TypeFace::regular(10)));
        top += 0.4;
    }
    page.items.push_back(PageItem::box(QRectF(1, 8, 2, 0.5), QColor(220, 220, 220), true));
    if (!image.isEmpty())
        page.items.push_back(PageItem::image(QRectF(4, 8, 1, 1), image));
    return page;
}

// The standard fonts carry Windows-1252; a text beyond it gets the fonts embedded.
TEST(PdfOutput, EveryTextReadsBackAsTypedWhateverItsLetters)
{
    QTemporaryDir dir;
    // Backslashes and unbalanced parentheses have a meaning inside a PDF string and must be
    // escaped to come back as typed. The euro sign, the curly quotes and the long dash are in
    // Windows-1252 but not in Latin-1, so a plain Latin-1 conversion would lose them.
    const QStringList plain = {QStringLiteral("CÓNYUGE (50%) \\ Ñandú € ‘x’ — ü"), QStringLiteral("(((( ))"),
                               QStringLiteral("Línea\\)")};
    // Only the first text has letters outside Windows-1252; the second checks that ordinary
    // letters also read back from a file with embedded fonts.
    const QStringList beyond = {QStringLiteral("Ωmega Łódź"), QStringLiteral("AB123CD")};
    for (const QStringList &texts : {plain, beyond}) {
        // Both rounds use the same name, so the second write must also replace an existing file.
        const QString file = dir.filePath(QStringLiteral("letras.pdf"));
        PageStore pages;
        pages.append(pageOf(texts));
        ASSERT_EQ(PdfOutput::write(pages, file, QStringLiteral("Título (1)")), QString());
        const QStringList read = pdfPages(file);
        ASSERT_EQ(read.size(), 1);
        EXPECT_EQ(pdfLines(read[0]), texts);
        const QString fonts = toolOutput(QStringLiteral("pdffonts"), {file});
        // This one comparison holds both ways: Helvetica must be listed for the plain texts and
        // must be absent for the others.
        EXPECT_EQ(fonts.contains(QStringLiteral("Helvetica")), texts == plain) << fonts.toStdString();
        EXPECT_TRUE(toolOutput(QStringLiteral("pdfinfo"), {file}).contains(QStringLiteral("Título (1)")));
    }
}

TEST(PdfOutput, ImagesAreWrittenOnceWithTheirTransparency)
{
    QTemporaryDir dir;
    // A transparent picture with an opaque block in it, so the PDF needs a mask besides the
    // colours.
    QImage emblem(40, 20, QImage::Format_ARGB32);
    emblem.fill(Qt::transparent);
    {
        QPainter painter(&emblem);
        painter.fillRect(QRect(5, 5, 30, 10), Qt::darkBlue);
    }
    const QString image = dir.filePath(QStringLiteral("emblema.png"));
    ASSERT_TRUE(emblem.save(image));
    PageStore pages;
    pages.append(pageOf({QStringLiteral("Con emblema")}, image));
    pages.append(pageOf({QStringLiteral("Otra vez")}, image));
    const QString file = dir.filePath(QStringLiteral("emblema.pdf"));
    ASSERT_EQ(PdfOutput::write(pages, file, QString()), QString());
    // pdfimages -list: two heading lines, then the picture and its mask on each page, one object each.
    const QStringList list = toolOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file})
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                 .mid(2);
    ASSERT_EQ(list.size(), 4) << list.join('\n').toStdString();
    // Columns 2 to 4 of the listing are type, width and height; column 10 is the object's number.
    // Equal numbers on both pages mean that the picture is stored once and referred to twice.
    EXPECT_EQ(list[0].simplified().section(' ', 2, 4), QStringLiteral("image 40 20"));
    EXPECT_EQ(list[1].simplified().section(' ', 2, 2), QStringLiteral("smask"));
    EXPECT_EQ(list[0].simplified().section(' ', 10, 10), list[2].simplified().section(' ', 10, 10))
        << "the second page shows the same object";
}

TEST(PageRenderer, AnAmountWiderThanItsRoomIsSetSmallerNotCut)
{
    Page page{QSizeF(4, 1), {}};
    page.items.push_back(PageItem::textAt(QRectF(0.1, 0.2, 0.8, 0.2), QStringLiteral("9,999,999,999,999.99"),
                                          TypeFace::regular(10), PageItem::Align::Right));
    // Without this flag the right-aligned amount would keep its size and run out of its box to the
    // left, which is the side measured below.
    page.items.back().shrinkToFit = true;
    QImage image(400, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PageRenderer::paint(painter, page, 100);
    }
    // Nothing is painted left of the item's box: the amount was made to fit.
    int leftmost = image.width();
    // Only pixels darker than middle grey count, so the faint edges of smoothed letters do not
    // move the limit.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                leftmost = std::min(leftmost, x);
    // At 100 pixels to the unit the box starts at 0.1 × 100 = 10; one pixel is allowed for
    // rounding. Had nothing been painted, leftmost would still be 400 and the next check would
    // fail.
    EXPECT_GE(leftmost, 9);
    EXPECT_LT(leftmost, 40);   // and something was painted
}

// Liberation Sans has the same character widths as Arial, so a text takes the same room with
// either; another family would change where texts fit.
TEST(PageRenderer, ArialOrItsMetricTwin)
{
    const QString family = TypeSetter::fontFamily();
    EXPECT_TRUE(family == QStringLiteral("Arial") || family == QStringLiteral("Liberation Sans"))
        << family.toStdString();
}

} // namespace
