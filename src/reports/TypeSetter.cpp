/*
 * Sets page items as positioned glyphs. set() gets a resolved type from of(), and measure() adds
 * up its width from a table of Latin-1 advances; where the table lacks a letter, QFontMetricsF
 * gives the width instead and no glyph run is made. Resolved types belong to one setter, while the
 * Latin-1 tables are shared by all setters behind a mutex and are kept until the program ends.
 */
#include "TypeSetter.h"

#include <QFontDatabase>
#include <cmath>
#include <map>
#include <mutex>

namespace dvk {

QString TypeSetter::fontFamily()
{
    // The installed families are searched once, on the first call; the static keeps the answer for
    // the rest of the run.
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const QString &candidate : {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")})
            if (families.contains(candidate, Qt::CaseInsensitive))
                return candidate;
        return QStringLiteral("Liberation Sans");
    }();
    return family;
}

QFont TypeSetter::fontOf(const TypeFace &face)
{
    QFont font(fontFamily());
    // A point is 1/72 inch, so 12 points give 12 * 1200 / 72 = 200 pixels. The lower bound of 1 is
    // there because setPixelSize does not take 0.
    font.setPixelSize(std::max(1, int(std::lround(face.points * units / 72.0))));
    font.setBold(face.bold);
    font.setItalic(face.italic);
    font.setUnderline(face.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Without kerning a letter's advance does not depend on its neighbour, which is what lets
    // measure() add letters up one by one.
    font.setKerning(false);
    return font;
}

const TypeSetter::Latin1 *TypeSetter::latin1Of(const QFont &font, const QRawFont &raw)
{
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<const Latin1>> known;
    // All glyphs are 0 here, so measure() turns down any text that has a letter in it.
    static const Latin1 none;
    if (!raw.isValid())
        return &none;
    const QString key = font.key();
    std::lock_guard lock(mutex);
    // The map holds pointers, and an entry is neither changed nor removed once filled, so the
    // table returned stays valid after the lock is released.
    auto &tables = known[key];
    if (!tables) {
        auto made = std::make_unique<Latin1>();
        // One character per code, so that glyph c belongs to character c. Codes below 32 keep
        // glyph 0 in the table, which sends a text with a tab or line break the usual way.
        QString letters(256, QChar(u' '));
        for (int c = 32; c < 256; ++c)
            letters[c] = QChar(char16_t(c));
        const QList<quint32> glyphs = raw.glyphIndexesForString(letters);
        if (glyphs.size() == 256) {
            const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
            for (int c = 32; c < 256; ++c) {
                made->glyph[c] = glyphs[c];
                made->advance[c] = advances[c].x();
            }
        }
        tables = std::move(made);
    }
    return tables.get();
}

TypeSetter::Type TypeSetter::typeOf(const QFont &font)
{
    QRawFont raw = QRawFont::fromFont(font);
    const Latin1 *latin1 = latin1Of(font, raw);
    const QFontMetricsF metrics(font);
    return Type{font, std::move(raw), latin1, metrics.ascent(), metrics.underlinePos(), metrics.lineWidth(), metrics};
}

// The glyphs of a line of text, set one after the other: report texts are
// short runs of Latin letters and digits that need no shaping, and skipping
// the text layout makes a PDF of thousands of pages several times faster.
// False when a letter is beyond the tables: the text is then set the usual way.
bool TypeSetter::measure(const Type &type, const QString &text, Glyphs glyphs, SetText &out)
{
    // The first pass only checks and adds up, so `out` is untouched when the answer is false.
    double width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 256 || type.latin1->glyph[u] == 0)
            return false;
        width += type.latin1->advance[u];
    }
    out.width = width;
    if (glyphs == Glyphs::Skipped)
        return true;
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(text.size());
    positions.reserve(text.size());
    // Each letter starts where the advances before it end: advances of 100 and 120 put two letters
    // at 0 and 100, in a width of 220.
    double at = 0;
    for (const QChar c : text) {
        indexes.push_back(type.latin1->glyph[c.unicode()]);
        positions.push_back(QPointF(at, 0));
        at += type.latin1->advance[c.unicode()];
    }
    QGlyphRun run;
    run.setRawFont(type.raw);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    out.glyphs = std::move(run);
    return true;
}

const TypeSetter::Type &TypeSetter::of(const TypeFace &face, int pixelSize)
{
    const std::pair key(face, pixelSize);
    for (const auto &[known, type] : m_types)
        if (known == key)
            return *type;
    QFont font = fontOf(face);
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    // Each type is allocated on its own, so references handed out earlier, and SetText::font,
    // survive the vector's growth.
    m_types.emplace_back(key, std::make_unique<Type>(typeOf(font)));
    return *m_types.back().second;
}

TypeSetter::SetText TypeSetter::set(const PageItem &item, Glyphs glyphs)
{
    const Type *type = &of(item.font);
    const QRectF rect = inUnits(item.rect);
    SetText out;
    if (!measure(*type, item.text, glyphs, out))
        out.width = type->metrics.horizontalAdvance(item.text);
    if (item.shrinkToFit && out.width > rect.width() && out.width > 0) {
        // Scales the size by the room there is: 200 pixels for a text 3000 wide in a rectangle of
        // 2400 gives 160. The cast rounds down, in favour of fitting.
        type = &of(item.font, std::max(1, int(type->font.pixelSize() * rect.width() / out.width)));
        // The run made at the full size must go, since measure() leaves `out` alone when it fails.
        out.glyphs.reset();
        if (!measure(*type, item.text, glyphs, out))
            out.width = type->metrics.horizontalAdvance(item.text);
    }
    double x = rect.left();
    if (item.align == PageItem::Align::Right)
        x = rect.right() - out.width;
    else if (item.align == PageItem::Align::Center)
        x = rect.left() + (rect.width() - out.width) / 2;
    out.font = &type->font;
    out.baseline = QPointF(x, rect.top() + type->ascent);
    if (item.font.underline)
        out.underline = QRectF(x, out.baseline.y() + type->underlinePos, out.width, type->lineWidth);
    return out;
}

} // namespace dvk
