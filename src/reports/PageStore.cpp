#include "PageStore.h"

#include <QDataStream>
#include <QIODevice>

namespace dvk {
namespace {

constexpr quint8 packVersion = 1;

void write(QDataStream &out, const PageItem &item)
{
    out << quint8(item.kind) << item.rect << item.text << item.font.points << item.font.bold << item.font.italic
        << item.font.underline << quint8(item.align) << item.fill << item.frame << item.shrinkToFit;
}

PageItem read(QDataStream &in)
{
    PageItem item;
    quint8 kind = 0;
    quint8 align = 0;
    in >> kind >> item.rect >> item.text >> item.font.points >> item.font.bold >> item.font.italic
        >> item.font.underline >> align >> item.fill >> item.frame >> item.shrinkToFit;
    item.kind = PageItem::Kind(kind);
    item.align = PageItem::Align(align);
    return item;
}

} // namespace

QByteArray PageStore::pack(const Page &page)
{
    QByteArray raw;
    {
        QDataStream out(&raw, QIODevice::WriteOnly);
        out << packVersion << page.size << quint32(page.items.size());
        for (const PageItem &item : page.items)
            write(out, item);
    }
    // The fastest level: a page of repeated fonts and rules packs well enough.
    return qCompress(raw, 1);
}

Page PageStore::unpack(const QByteArray &packed)
{
    Page page;
    const QByteArray raw = qUncompress(packed);
    QDataStream in(raw);
    quint8 version = 0;
    quint32 items = 0;
    in >> version >> page.size >> items;
    if (version != packVersion)
        return {};
    page.items.reserve(items);
    for (quint32 i = 0; i < items && in.status() == QDataStream::Ok; ++i)
        page.items.push_back(read(in));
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
