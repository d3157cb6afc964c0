#pragma once

#include "PageModel.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace dvk {

// Where the letters of a text go: the one measure of type that the screen,
// the printer and a PDF share, so all three show the same positions. Works
// in the renderer's units, 1200 to the inch, the PDF's own resolution. One
// per painting thread: a report uses a handful of types on thousands of
// pages, and each is resolved once.
class TypeSetter {
public:
    static constexpr double units = 1200.0;

    struct SetText {
        const QFont *font = nullptr;     // the item's type, or smaller when shrunk to fit; the setter's
        std::optional<QGlyphRun> glyphs; // empty when the font lacks a glyph: drawn as text
        QPointF baseline;                // where the first letter starts
        double width = 0;
        QRectF underline;                // empty unless underlined
    };

    // Arial where installed, else Liberation Sans, whose letters are as wide.
    static QString fontFamily();

    // Glyphs are what a painter draws; a PDF in the standard fonts needs only the measures.
    enum class Glyphs { Wanted, Skipped };
    SetText set(const PageItem &item, Glyphs glyphs = Glyphs::Wanted);

private:
    // Report texts are Latin-1 letters and digits: their glyphs and advances
    // are looked up once per type in the program's run, not per text.
    struct Latin1 {
        std::array<quint32, 256> glyph{};   // 0: not in the font
        std::array<double, 256> advance{};
    };
    // Measures asked of QFontMetricsF go through the font cache's lock each time: kept here.
    struct Type {
        QFont font;
        QRawFont raw;
        const Latin1 *latin1;
        double ascent;
        double underlinePos;
        double lineWidth;
        QFontMetricsF metrics;
    };
    static QFont fontOf(const TypeFace &face);
    static const Latin1 *latin1Of(const QFont &font, const QRawFont &raw);
    static Type typeOf(const QFont &font);
    static bool measure(const Type &type, const QString &text, Glyphs glyphs, SetText &out);
    const Type &of(const TypeFace &face, int pixelSize = 0);

    std::vector<std::pair<std::pair<TypeFace, int>, std::unique_ptr<Type>>> m_types;
};

// Inches to the renderer's units.
inline QRectF inUnits(const QRectF &inches)
{
    const double u = TypeSetter::units;
    return QRectF(inches.x() * u, inches.y() * u, inches.width() * u, inches.height() * u);
}

} // namespace dvk
