/*
 * Binds one field value to a prepared statement's parameter, the variant's current type choosing
 * the SQLite form.
 */
#include "SqliteValue.h"

#include <SQLiteCpp/Statement.h>

#include <type_traits>
#include <variant>

namespace dvk {

// Positions count from 1, as in SQLite; SQLiteCpp throws on one the statement lacks.
void bindValue(SQLite::Statement &st, int position, const FieldValue &value)
{
    std::visit(
        [&](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            // A Decimal goes in as whole cents, 12.34 as 1234, so no binary rounding occurs. The
            // last branch takes every other type, so a new one without toUtf8() fails to compile.
            if constexpr (std::is_same_v<T, std::int64_t>)
                st.bind(position, static_cast<std::int64_t>(v));
            else if constexpr (std::is_same_v<T, double>)
                st.bind(position, v);
            else if constexpr (std::is_same_v<T, Decimal>)
                st.bind(position, static_cast<std::int64_t>(v.cents()));
            else if constexpr (std::is_same_v<T, Date>)
                st.bind(position, v.dayNumber());
            else
                st.bind(position, v.toUtf8().toStdString());
        },
        value);
}

} // namespace dvk
