/*
 * Turns bands into pages. Band methods collect items measured from the band's top; the layout
 * shifts them down to its cursor and changes page when a band would pass the body's end. A page
 * reaches the store when it closes, so finish must follow the last band.
 */
#include "BandedLayout.h"

#include "PageStore.h"

namespace dvk {
namespace {

// A text's box when the band gives no height: the line its type needs.
double lineHeight(const TypeFace &font)
{
    // Points to inches, plus a quarter: 8 points give 8 / 72 * 1.25, about 0.139 inch.
    return font.points / 72.0 * 1.25;
}

} // namespace

Band &Band::text(double left, double width, QString text, TypeFace font, PageItem::Align align, double top,
                 double height)
{
    items.push_back(PageItem::textAt(QRectF(left, top, width, height > 0 ? height : lineHeight(font)), std::move(text),
                                     font, align));
    return *this;
}

Band &Band::amount(double left, double width, QString text, TypeFace font, double top)
{
    this->text(left, width, std::move(text), font, PageItem::Align::Right, top);
    // Relies on text having just appended exactly one item.
    items.back().shrinkToFit = true;
    return *this;
}

Band &Band::rule(double left, double right, double top)
{
    items.push_back(PageItem::rule(QPointF(left, top), QPointF(right, top)));
    return *this;
}

Band &Band::box(QRectF rect, QColor fill, bool frame)
{
    items.push_back(PageItem::box(rect, fill, frame));
    return *this;
}

Band &Band::image(QRectF rect, QString file)
{
    items.push_back(PageItem::image(rect, std::move(file)));
    return *this;
}

BandedLayout::BandedLayout(PageGeometry geometry, PageStore &pages) : m_geometry(geometry), m_pages(pages) {}

void BandedLayout::add(const Band &band)
{
    if (!m_open)
        startPage();
    // A band taller than the body still goes on an empty page, which a page change could not
    // improve. The tiny margin keeps rounding in the summed heights from pushing out a band that
    // just fits.
    if (!m_bodyEmpty && m_cursor + band.height > m_geometry.bodyBottom + 1e-9) {
        closePage();
        startPage();
    }
    place(band, m_cursor);
    m_cursor += band.height;
    m_bodyEmpty = false;
}

void BandedLayout::finish()
{
    if (!m_open && m_pagesDone == 0)
        startPage();
    if (m_open)
        closePage();
}

void BandedLayout::startPage()
{
    m_page = Page{m_geometry.paper, {}};
    // Counted before the header is made, so the first page is number 1.
    ++m_pageNumber;
    if (m_header)
        place(m_header(m_pageNumber), 0);
    m_cursor = m_geometry.bodyTop;
    m_bodyEmpty = true;
    m_open = true;
}

void BandedLayout::closePage()
{
    if (m_footer)
        place(m_footer(m_pageNumber), 0);
    m_pages.append(m_page);
    m_page = Page{};
    m_open = false;
    ++m_pagesDone;
}

void BandedLayout::place(const Band &band, double top)
{
    // Items are copied, so the caller's band keeps its own positions.
    for (PageItem item : band.items) {
        item.rect.translate(0, top);
        m_page.items.push_back(std::move(item));
    }
}

} // namespace dvk
