/*
 * Makes the items a page is built of, each function setting just the fields its kind uses, and
 * reads a page's texts back in reading order.
 */
#include "PageModel.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace dvk {

PageItem PageItem::textAt(QRectF rect, QString text, TypeFace font, Align align)
{
    PageItem item;
    item.kind = Kind::Text;
    item.rect = rect;
    item.text = std::move(text);
    item.font = font;
    item.align = align;
    return item;
}

// A level rule has a rectangle of zero height; it still prints because it is drawn corner to
// corner.
PageItem PageItem::rule(QPointF from, QPointF to)
{
    PageItem item;
    item.kind = Kind::Rule;
    item.rect = QRectF(from, to);
    return item;
}

PageItem PageItem::box(QRectF rect, QColor fill, bool frame)
{
    PageItem item;
    item.kind = Kind::Box;
    item.rect = rect;
    item.fill = fill;
    item.frame = frame;
    return item;
}

// The path travels in `text`, which is why Page::texts checks the kind.
PageItem PageItem::image(QRectF rect, QString file)
{
    PageItem item;
    item.kind = Kind::Image;
    item.rect = rect;
    item.text = std::move(file);
    return item;
}

QStringList Page::texts() const
{
    std::vector<const PageItem *> texts;
    for (const PageItem &item : items)
        if (item.kind == PageItem::Kind::Text && !item.text.isEmpty())
            texts.push_back(&item);
    // Items of one line share their top to the fiftieth of an inch.
    const auto line = [](const PageItem *i) { return std::lround(i->rect.top() * 50); };
    std::stable_sort(texts.begin(), texts.end(), [&](const PageItem *a, const PageItem *b) {
        if (line(a) != line(b))
            return line(a) < line(b);
        return a->rect.left() < b->rect.left();
    });
    QStringList out;
    for (const PageItem *item : texts)
        out << item->text;
    return out;
}

} // namespace dvk
