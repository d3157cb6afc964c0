/*
 * Writes a PDF object by object, straight through to a device and without ever seeking back.
 * Laid-out pages first become compressed drawing operators; the constructor then writes the header
 * and fixed objects, add appends pages in call order, and finish closes the document with the page
 * tree and the cross-reference table. That table needs the byte position of every object, so each
 * position is noted as the object begins. A short write marks the document as failed, and nothing
 * more reaches the device after it.
 */
#include "PdfDocument.h"

#include "PageRenderer.h"
#include "TypeSetter.h"

#include <QDateTime>
#include <QIODevice>
#include <QImage>
#include <charconv>

namespace dvk {
namespace {

constexpr double pointsPerUnit = 72.0 / TypeSetter::units;

// Object numbers fixed before the pages: the catalog, the page tree (written
// last, when its pages are known), the document's information and the four
// standard fonts.
constexpr int catalogObject = 1;
// The dictionaries below spell these numbers out as text ("2 0 R", "/F1 4 0 R"), so changing one
// here means changing those strings too.
constexpr int pagesObject = 2;
constexpr int infoObject = 3;
constexpr int firstFontObject = 4;
// The order is the face index that prepare computes: 1 for bold plus 2 for italic, so bold italic
// is 3, named /F4.
constexpr const char *fontNames[] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"};
// Entry 0 is the table's free entry and 1 to 7 are taken, so the first object numbered later is 8.
constexpr int fixedObjects = firstFontObject + 4;

// Uses to_chars because PDF wants a point as the decimal separator, whatever the locale. Two
// decimals are always produced, so trimming zeros stops at the point: "100.00" ends as "100".
void number(QByteArray &out, double value)
{
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (error != std::errc()) {
        out.append('0');
        return;
    }
    // "12.50" as "12.5", "3.00" as "3": a page holds hundreds of numbers.
    while (end[-1] == '0')
        --end;
    if (end[-1] == '.')
        --end;
    // A tiny negative such as -0.001 prints as "-0.00" and is trimmed to "-0"; it is written as
    // plain 0.
    if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0')
        out.append('0');
    else
        out.append(buffer, end - buffer);
}

// PDF operands come before their operator: {10, 20.5} with "m" gives "10 20.5 m" and a line end.
void numbers(QByteArray &out, std::initializer_list<double> values, const char *op)
{
    for (double value : values) {
        number(out, value);
        out.append(' ');
    }
    out.append(op);
    out.append('\n');
}

// Windows-1252 differs from Latin-1 in 0x80..0x9F, where it has these.
constexpr char16_t windows1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// The text as a PDF string in the fonts' encoding; false on a character it lacks.
bool literal(QByteArray &out, const QString &text)
{
    out.append('(');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        int byte = -1;
        if ((u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF))
            byte = u;
        else
            for (int i = 0; i < 32 && byte < 0; ++i)
                if (windows1252High[i] == u && u != 0)
                    byte = 0x80 + i;
        // Control characters, line breaks and both halves of a surrogate pair end here. What was
        // already appended stays in out, so the caller has to drop the whole buffer.
        if (byte < 0)
            return false;
        if (byte == '(' || byte == ')' || byte == '\\') {
            out.append('\\');
            out.append(char(byte));
        } else if (byte < 0x80) {
            out.append(char(byte));
        } else {
            // Three octal digits keep the stream ASCII: é is 0xE9, written \351, and the euro
            // sign, first in the table, is 0x80, written \200.
            const char octal[] = {'\\', char('0' + (byte >> 6)), char('0' + ((byte >> 3) & 7)), char('0' + (byte & 7))};
            out.append(octal, 4);
        }
    }
    out.append(')');
    return true;
}

QByteArray deflated(const QByteArray &bytes)
{
    // qCompress puts the length in four bytes before the zlib stream.
    return qCompress(bytes, 6).mid(4);
}

// Hexadecimal UTF-16 with its byte order mark, so a title can hold characters the page fonts lack:
// ñ becomes 00F1.
QByteArray textString(const QString &text)
{
    QByteArray out("<FEFF");
    for (const QChar c : text)
        out.append(QByteArray::number(c.unicode(), 16).rightJustified(4, '0'));
    return out.append('>');
}

} // namespace

std::optional<PdfDocument::PreparedPage> PdfDocument::prepare(const Page &page, TypeSetter &types)
{
    PreparedPage prepared;
    prepared.size = page.size;
    const double height = page.size.height() * 72.0;
    const auto x = [](double units) { return units * pointsPerUnit; };
    // PDF measures up from the bottom edge, the layout down from the top. On an 11 inch page, 792
    // points high, something one inch down lands at 720.
    const auto y = [height](double units) { return height - units * pointsPerUnit; };
    QByteArray out;
    out.reserve(32 * 1024);
    numbers(out, {PageRenderer::lineWidth * pointsPerUnit}, "w");
    out.append("2 J 0 G 0 g\n");   // square ends, as the screen's pen draws them
    bool inText = false;
    int font = -1;
    double size = 0;
    // Paths and images may not be drawn between BT and ET, so every other kind of item calls this
    // before drawing. Consecutive texts share one block.
    const auto endText = [&] {
        if (inText)
            out.append("ET\n");
        inText = false;
    };
    for (const PageItem &item : page.items) {
        const QRectF rect = inUnits(item.rect);
        switch (item.kind) {
        case PageItem::Kind::Text: {
            if (item.text.isEmpty())
                break;
            const TypeSetter::SetText set = types.set(item, TypeSetter::Glyphs::Skipped);
            if (!inText) {
                out.append("BT\n");
                inText = true;
                font = -1;
            }
            const int face = (item.font.bold ? 1 : 0) + (item.font.italic ? 2 : 0);
            const double points = set.font->pixelSize() * pointsPerUnit;
            // The font is named only when face or size changes; resetting font to -1 at each BT
            // makes every block name its own.
            if (face != font || points != size) {
                out.append("/F").append(char('1' + face)).append(' ');
                numbers(out, {points}, "Tf");
                font = face;
                size = points;
            }
            // Tm replaces the text matrix instead of adding to it, so each text is placed
            // independently of the one before.
            out.append("1 0 0 1 ");
            numbers(out, {x(set.baseline.x()), y(set.baseline.y())}, "Tm");
            if (!literal(out, item.text))
                return std::nullopt;
            out.append(" Tj\n");
            if (!set.underline.isEmpty()) {
                endText();
                // A PDF rectangle starts at its lower left corner, hence bottom rather than top,
                // with the height growing upward.
                numbers(out, {x(set.underline.left()), y(set.underline.bottom()), x(set.underline.width()),
                              set.underline.height() * pointsPerUnit},
                        "re f");
            }
            break;
        }
        case PageItem::Kind::Rule:
            endText();
            numbers(out, {x(rect.left()), y(rect.top())}, "m");
            numbers(out, {x(rect.right()), y(rect.bottom())}, "l S");
            break;
        case PageItem::Kind::Box: {
            const bool fill = item.fill.isValid();
            if (!fill && !item.frame)
                break;
            endText();
            if (fill)
                numbers(out, {item.fill.redF(), item.fill.greenF(), item.fill.blueF()}, "rg");
            numbers(out, {x(rect.left()), y(rect.bottom()), x(rect.width()), rect.height() * pointsPerUnit},
                    fill && item.frame ? "re B" : fill ? "re f" : "re S");
            // Text is painted with the fill color as well, so without the return to black the
            // texts after a box would take its color.
            if (fill)
                out.append("0 g\n");
            break;
        }
        case PageItem::Kind::Image: {
            endText();
            // A file shown twice on a page keeps one entry. Its index makes the /Im name, which
            // add rebuilds from the same list, so the list's order must not change in between.
            int index = int(prepared.images.indexOf(item.text));
            if (index < 0) {
                index = int(prepared.images.size());
                prepared.images.push_back(item.text);
            }
            out.append("q ");
            // An image fills a one by one square; this matrix stretches it to the rectangle and
            // moves it there. The q and Q around it keep the matrix from reaching later items.
            numbers(out, {x(rect.width()), 0, 0, rect.height() * pointsPerUnit, x(rect.left()), y(rect.bottom())},
                    "cm");
            out.append("/Im").append(QByteArray::number(index)).append(" Do Q\n");
            break;
        }
        }
    }
    endText();
    prepared.content = deflated(out);
    return prepared;
}

PdfDocument::PdfDocument(QIODevice &out, const QString &title) : m_out(out), m_offsets(fixedObjects, 0)
{
    // The four bytes above 0x7F in the comment line mark the file as binary for programs that
    // transfer it.
    write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    beginObject(catalogObject);
    write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    beginObject(infoObject);
    write("<< /Title " + textString(title) + " /Creator (Dorvika Sellado) /Producer (Dorvika Sellado) /CreationDate (D:"
          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + ") >>\nendobj\n");
    for (int i = 0; i < 4; ++i) {
        beginObject(firstFontObject + i);
        write(QByteArray("<< /Type /Font /Subtype /Type1 /BaseFont /") + fontNames[i]
              + " /Encoding /WinAnsiEncoding >>\nendobj\n");
    }
}

bool PdfDocument::write(const QByteArray &bytes)
{
    // Failure is sticky, so callers may ignore the results in between and check only their last
    // write.
    if (m_failed)
        return false;
    if (m_out.write(bytes) != bytes.size()) {
        m_failed = true;
        return false;
    }
    // Offsets count from the document's own first byte, not from the device's position, so the
    // document has to start where the file does.
    m_written += bytes.size();
    return true;
}

int PdfDocument::reserveObject()
{
    m_offsets.push_back(0);
    return int(m_offsets.size()) - 1;
}

void PdfDocument::beginObject(int number)
{
    // Noted before the header goes out, since the table must point at the first digit of "8 0
    // obj".
    m_offsets[number] = m_written;
    write(QByteArray::number(number) + " 0 obj\n");
}

int PdfDocument::beginObject()
{
    const int number = reserveObject();
    beginObject(number);
    return number;
}

// Writes one complete object, or two when there is transparency. The 0 for failure cannot be
// mistaken for an image, as object 0 is the free entry.
int PdfDocument::writeImage(const QString &file)
{
    const QImage image = PageRenderer::imageOf(file);
    if (image.isNull())
        return 0;
    const int width = image.width();
    const int height = image.height();
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    QByteArray colors;
    QByteArray alpha;
    colors.reserve(width * height * 3);
    alpha.reserve(width * height);
    bool opaque = true;
    for (int row = 0; row < height; ++row) {
        const uchar *pixel = rgba.constScanLine(row);
        for (int column = 0; column < width; ++column, pixel += 4) {
            // RGBA8888 keeps its bytes in red, green, blue, alpha order on any machine, so the
            // first three are the color.
            colors.append(reinterpret_cast<const char *>(pixel), 3);
            alpha.append(char(pixel[3]));
            opaque = opaque && pixel[3] == 255;
        }
    }
    const auto header = [&](const char *space) {
        return "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(width) + " /Height "
               + QByteArray::number(height) + " /ColorSpace /" + space + " /BitsPerComponent 8 /Filter /FlateDecode";
    };
    int mask = 0;
    // PDF keeps transparency in a separate gray image. It is finished before the color image
    // begins because objects cannot nest, and its number is then known for /SMask.
    if (!opaque) {
        const QByteArray data = deflated(alpha);
        mask = beginObject();
        write(header("DeviceGray") + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n");
        write(data);
        write("\nendstream\nendobj\n");
    }
    const QByteArray data = deflated(colors);
    const int object = beginObject();
    write(header("DeviceRGB") + (mask ? " /SMask " + QByteArray::number(mask) + " 0 R" : QByteArray()) + " /Length "
          + QByteArray::number(data.size()) + " >>\nstream\n");
    write(data);
    write("\nendstream\nendobj\n");
    return object;
}

// Image objects come first because the page's resources need their numbers. Each file is written
// once per document, and a failed read is remembered as 0 too, so it is neither retried nor
// listed.
bool PdfDocument::add(const PreparedPage &page)
{
    QByteArray images;
    for (int i = 0; i < page.images.size(); ++i) {
        auto known = m_images.constFind(page.images[i]);
        if (known == m_images.constEnd())
            known = m_images.insert(page.images[i], writeImage(page.images[i]));
        if (*known)
            images += "/Im" + QByteArray::number(i) + ' ' + QByteArray::number(*known) + " 0 R ";
    }
    const int content = beginObject();
    write("<< /Length " + QByteArray::number(page.content.size()) + " /Filter /FlateDecode >>\nstream\n");
    write(page.content);
    write("\nendstream\nendobj\n");
    const int object = beginObject();
    QByteArray dictionary = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
    // The closing bracket stands in for an operator: a letter page gives "612 792 ]".
    numbers(dictionary, {page.size.width() * 72.0, page.size.height() * 72.0}, "]");
    dictionary += "/Resources << /Font << /F1 4 0 R /F2 5 0 R /F3 6 0 R /F4 7 0 R >>";
    if (!images.isEmpty())
        dictionary += " /XObject << " + images + ">>";
    dictionary += " >> /Contents " + QByteArray::number(content) + " 0 R >>\nendobj\n";
    m_pageObjects.push_back(object);
    return write(dictionary);
}

// Call it once, after the last page: only now are all the tree's children known.
bool PdfDocument::finish()
{
    beginObject(pagesObject);
    QByteArray tree = "<< /Type /Pages /Kids [";
    for (int object : m_pageObjects)
        tree += QByteArray::number(object) + " 0 R ";
    tree += "] /Count " + QByteArray::number(qsizetype(m_pageObjects.size())) + " >>\nendobj\n";
    write(tree);
    // Taken before the table is written, as startxref must give the position of the word xref.
    const qint64 table = m_written;
    QByteArray xref = "xref\n0 " + QByteArray::number(qsizetype(m_offsets.size())) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, so the offset is padded to ten digits and a space
    // precedes the line end.
    for (std::size_t i = 1; i < m_offsets.size(); ++i)
        xref += QByteArray::number(m_offsets[i]).rightJustified(10, '0') + " 00000 n \n";
    xref += "trailer\n<< /Size " + QByteArray::number(qsizetype(m_offsets.size()))
            + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    return write(xref);
}

} // namespace dvk
