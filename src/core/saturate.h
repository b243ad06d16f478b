// Float-to-int conversion that is defined for every input: an out-of-range
// cast is undefined behaviour in C++, while the game's arithmetic expects
// saturation (NaN gives 0).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace quarrow {

template <typename Int = int32_t, typename Float> constexpr Int saturatingCast(Float v) {
    static_assert(std::numeric_limits<Int>::is_integer);
    if (v != v) return 0;
    constexpr Float lo = static_cast<Float>(std::numeric_limits<Int>::min());
    constexpr Float hi = static_cast<Float>(std::numeric_limits<Int>::max());
    if (v <= lo) return std::numeric_limits<Int>::min();
    if (v >= hi) return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

// Floor to int, saturating (NaN gives 0). Inside the range the cast's
// truncation, one lower for a negative fraction, is the floor: without
// SSE4.1 std::floor is a long sequence, and entities take six a box.
template <typename Int = int32_t, typename Float> inline Int floorToInt(Float v) {
    static_assert(std::numeric_limits<Int>::is_integer);
    constexpr Float lo = static_cast<Float>(std::numeric_limits<Int>::min());
    constexpr Float hi = static_cast<Float>(std::numeric_limits<Int>::max());
    if (v > lo && v < hi) [[likely]] {
        const auto t = static_cast<Int>(v);
        return static_cast<Int>(t - (v < static_cast<Float>(t) ? 1 : 0));
    }
    if (v != v) return 0;
    return v <= lo ? std::numeric_limits<Int>::min() : std::numeric_limits<Int>::max();
}

// Floor division and modulo for negative coordinates.
constexpr int32_t floorDiv(int32_t a, int32_t b) {
    int32_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
constexpr int32_t floorMod(int32_t a, int32_t b) { return a - floorDiv(a, b) * b; }

} // namespace quarrow
