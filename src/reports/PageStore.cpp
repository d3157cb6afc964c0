#include "PageStore.h"

#include <algorithm>
#include <cstring>

namespace dvk {
namespace {

// A page packs as: version, paper size, item count, then each item as kind,
// alignment, flags, type size, box (floats: a thousandth of an inch is far
// above their precision), fill when there is one, and its text in Latin-1
// when it fits, else UTF-16. Written straight into the buffer: no stream per
// field, since a year of daily detail packs some 1.5 million items.
constexpr quint8 packVersion = 2;

enum Flag : quint8 {
    Bold = 1, Italic = 2, Underline = 4, Frame = 8, Shrink = 16, Fill = 32, Wide = 64,
};

template <class T> void put(QByteArray &out, T value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

class Reader {
public:
    explicit Reader(const QByteArray &data) : m_at(data.constData()), m_end(data.constData() + data.size()) {}
    template <class T> T get()
    {
        T value{};
        if (m_end - m_at < qptrdiff(sizeof value)) {
            m_failed = true;
            return value;
        }
        std::memcpy(&value, m_at, sizeof value);
        m_at += sizeof value;
        return value;
    }
    const char *take(qsizetype bytes)
    {
        if (m_end - m_at < bytes) {
            m_failed = true;
            return nullptr;
        }
        const char *at = m_at;
        m_at += bytes;
        return at;
    }
    bool failed() const { return m_failed; }

private:
    const char *m_at;
    const char *m_end;
    bool m_failed = false;
};

bool latin1(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

} // namespace

QByteArray PageStore::pack(const Page &page)
{
    QByteArray raw;
    raw.reserve(qsizetype(page.items.size()) * 40 + 32);
    put(raw, packVersion);
    put(raw, float(page.size.width()));
    put(raw, float(page.size.height()));
    put(raw, quint32(page.items.size()));
    for (const PageItem &item : page.items) {
        const bool wide = !latin1(item.text);
        const quint8 flags = (item.font.bold ? Bold : 0) | (item.font.italic ? Italic : 0)
                             | (item.font.underline ? Underline : 0) | (item.frame ? Frame : 0)
                             | (item.shrinkToFit ? Shrink : 0) | (item.fill.isValid() ? Fill : 0) | (wide ? Wide : 0);
        put(raw, quint8(item.kind));
        put(raw, quint8(item.align));
        put(raw, flags);
        put(raw, float(item.font.points));
        for (double v : {item.rect.x(), item.rect.y(), item.rect.width(), item.rect.height()})
            put(raw, float(v));
        if (item.fill.isValid())
            put(raw, quint32(item.fill.rgba()));
        put(raw, quint16(item.text.size()));
        if (wide)
            raw.append(reinterpret_cast<const char *>(item.text.utf16()), item.text.size() * 2);
        else
            raw.append(item.text.toLatin1());
    }
    // The fastest level: a page of repeated fonts and rules packs well enough.
    return qCompress(raw, 1);
}

Page PageStore::unpack(const QByteArray &packed)
{
    const QByteArray raw = qUncompress(packed);
    Reader in(raw);
    if (in.get<quint8>() != packVersion)
        return {};
    Page page;
    const float width = in.get<float>();
    page.size = QSizeF(width, in.get<float>());
    const quint32 count = in.get<quint32>();
    page.items.reserve(std::min<quint32>(count, 100000));
    for (quint32 i = 0; i < count && !in.failed(); ++i) {
        PageItem item;
        item.kind = PageItem::Kind(in.get<quint8>());
        item.align = PageItem::Align(in.get<quint8>());
        const quint8 flags = in.get<quint8>();
        item.font.points = in.get<float>();
        item.font.bold = flags & Bold;
        item.font.italic = flags & Italic;
        item.font.underline = flags & Underline;
        item.frame = flags & Frame;
        item.shrinkToFit = flags & Shrink;
        const float x = in.get<float>();
        const float y = in.get<float>();
        const float w = in.get<float>();
        item.rect = QRectF(x, y, w, in.get<float>());
        if (flags & Fill)
            item.fill = QColor::fromRgba(in.get<quint32>());
        const quint16 length = in.get<quint16>();
        if (flags & Wide) {
            if (const char *text = in.take(qsizetype(length) * 2))
                item.text = QString(reinterpret_cast<const QChar *>(text), length);
        } else if (const char *text = in.take(length)) {
            item.text = QString::fromLatin1(text, length);
        }
        if (!in.failed())
            page.items.push_back(std::move(item));
    }
    return page;
}

void PageStore::append(const Page &page)
{
    QByteArray packed = pack(page);
    // qCompress keeps the room of the unpacked page: give it back.
    packed.squeeze();
    std::lock_guard lock(m_mutex);
    m_bytes += packed.size();
    m_pages.push_back(std::move(packed));
}

Page PageStore::page(int index) const
{
    QByteArray packed;
    {
        std::lock_guard lock(m_mutex);
        if (index < 0 || index >= int(m_pages.size()))
            return {};
        packed = m_pages[size_t(index)];   // shared, not copied
    }
    return unpack(packed);
}

int PageStore::count() const
{
    std::lock_guard lock(m_mutex);
    return int(m_pages.size());
}

qint64 PageStore::packedBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

} // namespace dvk
