#include "PageRenderer.h"

#include "PageStore.h"

#include <QCache>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <memory>
#include <mutex>
#include <optional>

namespace dvk {
namespace {

// Everything is drawn at 1200 units to the inch, the PDF's own
// resolution, so type and lines are laid out the same on every device.
constexpr double units = 1200.0;

QFont fontOf(const TypeFace &face)
{
    QFont font(PageRenderer::fontFamily());
    font.setPixelSize(std::max(1, int(std::lround(face.points * units / 72.0))));
    font.setBold(face.bold);
    font.setItalic(face.italic);
    font.setUnderline(face.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

// A report uses a handful of types on thousands of pages: each is resolved once per painting.
class Fonts {
public:
    struct Entry {
        QFont font;
        QFontMetricsF metrics;
        QRawFont raw;
    };
    const Entry &of(const TypeFace &face)
    {
        for (const auto &[key, entry] : m_entries)
            if (key == face)
                return *entry;
        const QFont font = fontOf(face);
        m_entries.emplace_back(face, std::make_unique<Entry>(Entry{font, QFontMetricsF(font), QRawFont::fromFont(font)}));
        return *m_entries.back().second;
    }

private:
    std::vector<std::pair<TypeFace, std::unique_ptr<Entry>>> m_entries;
};

QRectF scaled(const QRectF &inches)
{
    return QRectF(inches.x() * units, inches.y() * units, inches.width() * units, inches.height() * units);
}

// Images are read once per program run; pages of a listing repeat them.
QImage imageOf(const QString &file)
{
    static std::mutex mutex;
    static QCache<QString, QImage> cache(16);
    std::lock_guard lock(mutex);
    if (QImage *cached = cache.object(file))
        return *cached;
    auto *image = new QImage(file);
    const QImage copy = *image;
    cache.insert(file, image);
    return copy;
}

// The glyphs of a line of text, set one after the other: report texts are
// short runs of Latin letters and digits that need no shaping, and skipping
// the text layout makes a PDF of thousands of pages several times faster.
// Empty when the font lacks a glyph: the text is then drawn the usual way.
std::optional<QGlyphRun> glyphsOf(const QRawFont &raw, const QString &text, double &width)
{
    if (!raw.isValid())
        return std::nullopt;
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    if (glyphs.size() != text.size() || glyphs.contains(0u))
        return std::nullopt;
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    QPointF at;
    for (const QPointF &advance : advances) {
        positions.push_back(at);
        at += advance;
    }
    width = at.x();
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    return run;
}

void paintText(QPainter &painter, Fonts &fonts, const PageItem &item)
{
    const Fonts::Entry *type = &fonts.of(item.font);
    const QRectF rect = scaled(item.rect);
    double wide = 0;
    std::optional<QGlyphRun> run = glyphsOf(type->raw, item.text, wide);
    if (!run)
        wide = type->metrics.horizontalAdvance(item.text);
    std::optional<Fonts::Entry> smaller;
    if (item.shrinkToFit && wide > rect.width() && wide > 0) {
        QFont font = type->font;
        font.setPixelSize(std::max(1, int(font.pixelSize() * rect.width() / wide)));
        smaller.emplace(Fonts::Entry{font, QFontMetricsF(font), QRawFont::fromFont(font)});
        type = &*smaller;
        run = glyphsOf(type->raw, item.text, wide);
        if (!run)
            wide = type->metrics.horizontalAdvance(item.text);
    }
    double x = rect.left();
    if (item.align == PageItem::Align::Right)
        x = rect.right() - wide;
    else if (item.align == PageItem::Align::Center)
        x = rect.left() + (rect.width() - wide) / 2;
    const QPointF baseline(x, rect.top() + type->metrics.ascent());
    if (run) {
        painter.drawGlyphRun(baseline, *run);
        // A glyph run places its own underline wrongly under a scaled painter: drawn here.
        if (item.font.underline)
            painter.fillRect(QRectF(x, baseline.y() + type->metrics.underlinePos(), wide, type->metrics.lineWidth()),
                             Qt::black);
        return;
    }
    painter.setFont(type->font);
    painter.drawText(baseline, item.text);
}

} // namespace

QString PageRenderer::fontFamily()
{
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const QString &candidate : {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")})
            if (families.contains(candidate, Qt::CaseInsensitive))
                return candidate;
        return QStringLiteral("Liberation Sans");
    }();
    return family;
}

void PageRenderer::paint(QPainter &painter, const Page &page, double dotsPerInch)
{
    painter.save();
    painter.scale(dotsPerInch / units, dotsPerInch / units);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QPen line(Qt::black, units / 100.0);
    Fonts fonts;
    for (const PageItem &item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Box:
            painter.setPen(item.frame ? line : QPen(Qt::NoPen));
            painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(scaled(item.rect));
            break;
        case PageItem::Kind::Rule:
            painter.setPen(line);
            painter.drawLine(scaled(item.rect).topLeft(), scaled(item.rect).bottomRight());
            break;
        case PageItem::Kind::Image: {
            const QImage image = imageOf(item.text);
            if (!image.isNull())
                painter.drawImage(scaled(item.rect), image);
            break;
        }
        case PageItem::Kind::Text:
            painter.setPen(Qt::black);
            paintText(painter, fonts, item);
            break;
        }
    }
    painter.restore();
}

bool PageRenderer::paintPages(QPainter &painter, QPagedPaintDevice &device, const PageStore &pages, int first,
                              int last, double dotsPerInch, const std::function<bool(int)> &goOn)
{
    for (int i = first; i <= last; ++i) {
        if (i > first && !device.newPage())
            return false;
        paint(painter, pages.page(i), dotsPerInch);
        if (goOn && !goOn(i - first + 1))
            return false;
    }
    return true;
}

} // namespace dvk
