#pragma once

#include "PageModel.h"

#include <functional>

namespace dvk {

class PageStore;

// Where a column of a report lies across the page, in inches.
struct Column {
    double left;
    double width;
};

// A strip of a report: a detail line, a group header or footer, a totals
// block. Items are placed from the band's top; across, from the page's left.
struct Band {
    double height = 0;
    std::vector<PageItem> items;

    Band &text(double left, double width, QString text, TypeFace font = {},
               PageItem::Align align = PageItem::Align::Left, double top = 0, double height = 0);
    // An amount: right-aligned and never cut.
    Band &amount(double left, double width, QString text, TypeFace font = {}, double top = 0);
    Band &rule(double left, double right, double top);
    Band &box(QRectF rect, QColor fill, bool frame);
    Band &image(QRectF rect, QString file);
};

// Where a report's bands go on its pages.
struct PageGeometry {
    QSizeF paper{8.5, 11};
    double bodyTop = 1;       // the first body band starts here
    double bodyBottom = 10;   // body bands end above this: the page footer's place
};

// Lays bands out on pages: the page header and footer on each page, the body
// bands one under the other, a new page when the next band does not fit.
// Each page goes to the store as soon as it is full, so what a report reads
// is laid out as it is read. A report states its bands, never its pages.
class BandedLayout {
public:
    // Header and footer items are placed from the page's top; they are given the page number.
    using PageBand = std::function<Band(int pageNumber)>;

    BandedLayout(PageGeometry geometry, PageStore &pages);

    void setPageHeader(PageBand header) { m_header = std::move(header); }
    void setPageFooter(PageBand footer) { m_footer = std::move(footer); }

    void add(const Band &band);
    // Closes the last page. A report that added no band still prints one page
    // with its header and footer.
    void finish();

    int pagesDone() const { return m_pagesDone; }
    int pageNumber() const { return m_pageNumber; }

private:
    void startPage();
    void closePage();
    void place(const Band &band, double top);

    PageGeometry m_geometry;
    PageStore &m_pages;
    PageBand m_header;
    PageBand m_footer;
    Page m_page;
    bool m_open = false;
    bool m_bodyEmpty = true;
    double m_cursor = 0;
    int m_pageNumber = 0;
    int m_pagesDone = 0;
};

} // namespace dvk
