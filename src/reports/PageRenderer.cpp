/*
 * Paints stored pages item by item, in their order, so later items cover earlier ones. The painter
 * is scaled once per page from the type setter's units to the device's dots, and rules, boxes,
 * pictures and texts are then all placed in those units.
 */
#include "PageRenderer.h"

#include "PageStore.h"
#include "TypeSetter.h"

#include <QCache>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <mutex>

namespace dvk {

// Holds up to 16 pictures behind a lock and returns them by value, since a cached one may be
// dropped later. A file that fails to load is kept as a null image and not tried again while it
// stays there.
QImage PageRenderer::imageOf(const QString &file)
{
    static std::mutex mutex;
    static QCache<QString, QImage> cache(16);
    std::lock_guard lock(mutex);
    if (QImage *cached = cache.object(file))
        return *cached;
    auto *image = new QImage(file);
    // Taken before the insert, which hands the pointer to the cache.
    const QImage copy = *image;
    cache.insert(file, image);
    return copy;
}

namespace {

void paintText(QPainter &painter, TypeSetter &types, const PageItem &item)
{
    const TypeSetter::SetText set = types.set(item);
    if (set.glyphs) {
        painter.drawGlyphRun(set.baseline, *set.glyphs);
        // A glyph run places its own underline wrongly under a scaled painter: drawn here.
        if (!set.underline.isEmpty())
            painter.fillRect(set.underline, Qt::black);
        return;
    }
    painter.setFont(*set.font);
    painter.drawText(set.baseline, item.text);
}

} // namespace

void PageRenderer::paint(QPainter &painter, const Page &page, double dotsPerInch)
{
    // Saved and restored so that the scale doesn't build up from page to page.
    painter.save();
    painter.scale(dotsPerInch / TypeSetter::units, dotsPerInch / TypeSetter::units);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QPen line(Qt::black, lineWidth);
    TypeSetter types;
    for (const PageItem &item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Box:
            // Pen and brush persist between items, so each kind sets what it needs.
            painter.setPen(item.frame ? line : QPen(Qt::NoPen));
            painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(inUnits(item.rect));
            break;
        case PageItem::Kind::Rule:
            painter.setPen(line);
            painter.drawLine(inUnits(item.rect).topLeft(), inUnits(item.rect).bottomRight());
            break;
        case PageItem::Kind::Image: {
            const QImage image = PageRenderer::imageOf(item.text);
            if (!image.isNull())
                painter.drawImage(inUnits(item.rect), image);
            break;
        }
        case PageItem::Kind::Text:
            painter.setPen(Qt::black);
            paintText(painter, types, item);
            break;
        }
    }
    painter.restore();
}

bool PageRenderer::paintPages(QPainter &painter, QPagedPaintDevice &device, const PageStore &pages, int first,
                              int last, double dotsPerInch, const std::function<bool(int)> &goOn)
{
    for (int i = first; i <= last; ++i) {
        // The device already stands on its first page: pages 4 to 6 ask for a new one twice, and
        // `goOn` gets 1, 2 and 3.
        if (i > first && !device.newPage())
            return false;
        paint(painter, pages.page(i), dotsPerInch);
        if (goOn && !goOn(i - first + 1))
            return false;
    }
    return true;
}

} // namespace dvk
