#pragma once

namespace dvk {

// How the numbers of the agency file are written: with a point as built, or
// with every point of a line turned into a comma.
enum class DecimalSeparator { Point, Comma };

} // namespace dvk
