#include "PageStore.h"

#include <algorithm>
#include <cstring>
#include <lz4.h>

namespace dvk {
namespace {

// A page packs as: version, paper size, item count, then each item as kind,
// alignment, flags, type size, box (floats: a thousandth of an inch is far
// above their precision), fill when there is one, and its text in Latin-1
// when it fits, else UTF-16. Written straight into the buffer: no stream per
// field, since a year of daily detail packs some 1.5 million items.
constexpr quint8 packVersion = 3;

enum Flag : quint8 {
    Bold = 1, Italic = 2, Underline = 4, Frame = 8, Shrink = 16, Fill = 32, Wide = 64,
};

// Writes into room made beforehand: appending field by field to a QByteArray costs more than the packing.
class Writer {
public:
    explicit Writer(char *at) : m_at(at) {}
    template <class T> void put(T value)
    {
        std::memcpy(m_at, &value, sizeof value);
        m_at += sizeof value;
    }
    char *at() const { return m_at; }

private:
    char *m_at;
};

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
    constexpr qsizetype itemRoom = 3 + 5 * sizeof(float) + sizeof(quint32) + sizeof(quint16);
    qsizetype room = 1 + 2 * sizeof(float) + sizeof(quint32);
    for (const PageItem &item : page.items)
        room += itemRoom + 2 * item.text.size();
    QByteArray raw(room, Qt::Uninitialized);
    Writer out(raw.data());
    out.put(packVersion);
    out.put(float(page.size.width()));
    out.put(float(page.size.height()));
    out.put(quint32(page.items.size()));
    for (const PageItem &item : page.items) {
        const bool wide = !latin1(item.text);
        const quint8 flags = (item.font.bold ? Bold : 0) | (item.font.italic ? Italic : 0)
                             | (item.font.underline ? Underline : 0) | (item.frame ? Frame : 0)
                             | (item.shrinkToFit ? Shrink : 0) | (item.fill.isValid() ? Fill : 0) | (wide ? Wide : 0);
        out.put(quint8(item.kind));
        out.put(quint8(item.align));
        out.put(flags);
        out.put(float(item.font.points));
        for (double v : {item.rect.x(), item.rect.y(), item.rect.width(), item.rect.height()})
            out.put(float(v));
        if (item.fill.isValid())
            out.put(quint32(item.fill.rgba()));
        const quint16 length = quint16(std::min<qsizetype>(item.text.size(), 0xFFFF));
        out.put(length);
        if (wide) {
            for (qsizetype i = 0; i < length; ++i)
                out.put(item.text[i].unicode());
        } else {
            for (qsizetype i = 0; i < length; ++i)
                out.put(char(item.text[i].unicode()));
        }
    }
    raw.resize(out.at() - raw.constData());
    // LZ4: a page of repeated fonts and rules packs to a third in a fraction
    // of the time deflate takes, and a year of daily detail packs 3,000 pages.
    QByteArray packed(qsizetype(sizeof(quint32)) + LZ4_compressBound(int(raw.size())), Qt::Uninitialized);
    const quint32 rawSize = quint32(raw.size());
    std::memcpy(packed.data(), &rawSize, sizeof rawSize);
    const int size = LZ4_compress_default(raw.constData(), packed.data() + sizeof rawSize, int(raw.size()),
                                          int(packed.size() - qsizetype(sizeof rawSize)));
    packed.resize(qsizetype(sizeof rawSize) + std::max(0, size));
    return packed;
}

Page PageStore::unpack(const QByteArray &packed)
{
    quint32 rawSize = 0;
    if (packed.size() < qsizetype(sizeof rawSize))
        return {};
    std::memcpy(&rawSize, packed.constData(), sizeof rawSize);
    QByteArray raw(qsizetype(std::min<quint32>(rawSize, 1u << 28)), Qt::Uninitialized);
    const int size = LZ4_decompress_safe(packed.constData() + sizeof rawSize, raw.data(),
                                         int(packed.size() - qsizetype(sizeof rawSize)), int(raw.size()));
    raw.resize(std::max(0, size));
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
    // The packed page keeps the room of the worst case: give it back.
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
