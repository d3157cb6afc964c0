/*
 * Shows one report page by painting it into an image and copying that image to the widget on each
 * paint event. The setters only mark the image stale and ask for an update, so several changes
 * before the next paint cost one rendering.
 */
#include "PageView.h"

#include "PageRenderer.h"
#include "PageStore.h"

#include <QPainter>

namespace dvk {

PageView::PageView(std::shared_ptr<const PageStore> pages, QWidget *parent) : QWidget(parent), m_pages(std::move(pages))
{
    setObjectName(QStringLiteral("pageView"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    const Page first = m_pages->page(0);
    if (first.size.isValid() && !first.size.isEmpty())
        m_paper = first.size;
    setFixedSize(sizeHint());
}

void PageView::setPage(int index)
{
    if (index == m_page)
        return;
    m_page = index;
    m_stale = true;
    update();
}

void PageView::setPixelsPerInch(double pixels)
{
    if (qFuzzyCompare(pixels, m_pixelsPerInch))
        return;
    m_pixelsPerInch = pixels;
    m_stale = true;
    setFixedSize(sizeHint());
    update();
}

QSizeF PageView::paperSize() const
{
    return m_paper;
}

QSize PageView::sizeHint() const
{
    // Inches times pixels per inch: 8.5 by 11 at 96 gives 816 by 1056.
    return QSize(int(m_paper.width() * m_pixelsPerInch), int(m_paper.height() * m_pixelsPerInch));
}

void PageView::render()
{
    const qreal ratio = devicePixelRatioF();
    // The image is made in device pixels, so a ratio of 2 doubles both sides; setting the ratio on
    // it lets the painting go on in widget coordinates.
    m_image = QImage(sizeHint() * ratio, QImage::Format_RGB32);
    m_image.setDevicePixelRatio(ratio);
    m_image.fill(Qt::white);
    const Page page = m_pages->page(m_page);
    if (page.size.isValid() && !page.size.isEmpty())
        m_paper = page.size;
    QPainter painter(&m_image);
    PageRenderer::paint(painter, page, m_pixelsPerInch);
    ++m_pagesPainted;
    m_stale = false;
}

void PageView::paintEvent(QPaintEvent *)
{
    if (m_stale)
        render();
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_image);
}

} // namespace dvk
