#pragma once

#include "PageModel.h"

#include <QByteArray>
#include <mutex>
#include <vector>

namespace dvk {

// The pages of one report as they are laid out. Each page is kept packed
// (a few kilobytes) and unpacked only when it is painted, so a report of
// thousands of pages stays light. A worker appends while a window reads.
class PageStore {
public:
    void append(const Page &page);
    // The page, 0-based; an empty page past the end.
    Page page(int index) const;
    int count() const;
    // What the packed pages take, for the benchmark.
    qint64 packedBytes() const;

    static QByteArray pack(const Page &page);
    static Page unpack(const QByteArray &packed);

private:
    mutable std::mutex m_mutex;
    std::vector<QByteArray> m_pages;
    qint64 m_bytes = 0;
};

} // namespace dvk
