/*
 * Walks a table record by record over pages of up to 64 that the caller's function reads. Setting
 * a position only notes key and origin and drops the cache; step() then serves cached records or
 * reads on, so a position must be set first.
 */
#include "TableCursor.h"

namespace dvk {
namespace {
constexpr int pageSize = 64;
}

void TableCursor::set(const KeyDef &key, Origin origin)
{
    m_key = &key;
    m_origin = origin;
    m_keyValues.reset();
    m_current.reset();
    m_cacheDirection = Direction::Forward;
    m_cache.clear();
    m_cachePos = 0;
    m_cacheComplete = false;
}

void TableCursor::setToStart(const KeyDef &key)
{
    set(key, Origin::Start);
}

void TableCursor::setToEnd(const KeyDef &key)
{
    set(key, Origin::End);
}

void TableCursor::setAt(const KeyDef &key, const Record &keyValues)
{
    set(key, Origin::Key);
    m_keyValues = keyValues;
}

Result TableCursor::step(Direction direction, const PageReader &readPage)
{
    if (m_cacheDirection == direction && m_cachePos < m_cache.size()) {
        m_current = m_cache[m_cachePos++];
        return Result::done();
    }
    // A page of fewer than 64 was the last: after 10 records, the eleventh step answers without
    // reading.
    if (m_cacheDirection == direction && m_cacheComplete && m_current)
        return Result::missing();

    Bound bound;
    if (m_current) {
        // Starting from the record last returned, not from the page's end, lets a scan turn round
        // in mid-page.
        bound = Bound::row(*m_current, false);
    } else {
        switch (m_origin) {
        case Origin::Start:
            // Nothing lies before the start, so no page is read.
            if (direction == Direction::Backward)
                return Result::missing();
            break;
        case Origin::End:
            if (direction == Direction::Forward)
                return Result::missing();
            break;
        case Origin::Key: bound = Bound::key(*m_keyValues, direction == Direction::Forward); break;
        }
    }
    Result error = Result::done();
    m_cache = readPage(*m_key, direction, bound, pageSize, &error);
    m_cacheDirection = direction;
    m_cachePos = 0;
    m_cacheComplete = int(m_cache.size()) < pageSize;
    if (error.isFailed())
        return error;
    if (m_cache.empty()) {
        m_cacheComplete = true;
        return Result::missing();
    }
    m_current = m_cache[m_cachePos++];
    return Result::done();
}

} // namespace dvk
