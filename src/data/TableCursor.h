#pragma once

#include "Result.h"
#include "TableDef.h"
#include "TableTypes.h"

#include <functional>
#include <optional>
#include <vector>

namespace dvk {

// A positioned scan over a key, read a page at a time: set it at the start,
// the end or a key value, then step forwards or backwards until Missing.
class TableCursor {
public:
    using PageReader = std::function<std::vector<Record>(const KeyDef &, Direction, const Bound &, int, Result *)>;

    void setToStart(const KeyDef &key);
    void setToEnd(const KeyDef &key);
    void setAt(const KeyDef &key, const Record &keyValues);
    void reset() { m_key = nullptr; }
    bool isSet() const { return m_key != nullptr; }

    // The next record in `direction`, read through `readPage` when the page
    // in hand is used up.
    Result step(Direction direction, const PageReader &readPage);
    const Record &current() const { return *m_current; }

private:
    enum class Origin { Start, End, Key };
    void set(const KeyDef &key, Origin origin);

    const KeyDef *m_key = nullptr;
    Origin m_origin = Origin::Start;
    std::optional<Record> m_keyValues;
    std::optional<Record> m_current;
    Direction m_cacheDirection = Direction::Forward;
    std::vector<Record> m_cache;
    size_t m_cachePos = 0;
    bool m_cacheComplete = false;   // the page ended before its limit
};

} // namespace dvk
