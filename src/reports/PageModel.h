#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

namespace dvk {

// Type as a report states it; the family is the renderer's (Arial, or its
// metric twin Liberation Sans).
struct TypeFace {
    double points = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    static TypeFace regular(double points) { return {points}; }
    TypeFace withBold() const { TypeFace f = *this; f.bold = true; return f; }
    TypeFace withItalic() const { TypeFace f = *this; f.italic = true; return f; }
    TypeFace withUnderline() const { TypeFace f = *this; f.underline = true; return f; }
    friend bool operator==(const TypeFace &, const TypeFace &) = default;
};

// One thing printed on a page, placed in inches from the page's top left
// corner (inside a band: from the band's top left).
struct PageItem {
    enum class Kind : quint8 { Text, Rule, Box, Image };
    enum class Align : quint8 { Left, Center, Right };

    Kind kind = Kind::Text;
    QRectF rect;              // inches; a rule is drawn from the top left to the bottom right
    QString text;             // the text, or the image's file
    TypeFace font;
    Align align = Align::Left;
    QColor fill;              // boxes: invalid for none
    bool frame = false;       // boxes: a border
    // Texts that must never print cut (amounts): the renderer sets them in
    // smaller type when they are wider than their room.
    bool shrinkToFit = false;

    static PageItem textAt(QRectF rect, QString text, TypeFace font = {}, Align align = Align::Left);
    static PageItem rule(QPointF from, QPointF to);
    static PageItem box(QRectF rect, QColor fill, bool frame);
    static PageItem image(QRectF rect, QString file);
};

// A finished page of a report.
struct Page {
    QSizeF size;              // inches
    std::vector<PageItem> items;

    // The texts of the page, top to bottom then left to right: what a reader
    // of the page meets, for tests and searches.
    QStringList texts() const;
};

} // namespace dvk
