// Floors of generator coordinates. The baseline x86-64 has no rounding
// instruction, so std::floor is a library call; inside the integer range a
// truncation and a compare give the same value, and the saturated cases
// keep floorToInt's answers.
#pragma once

#include <cstdint>
#include <limits>

#include "core/saturate.h"

namespace quarrow::gen {

template <typename Int = int32_t> inline Int fastFloor(double v) {
    constexpr double kLow = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double kHigh = static_cast<double>(std::numeric_limits<Int>::max());
    if (v > kLow && v < kHigh) {
        const Int t = static_cast<Int>(v);
        return static_cast<double>(t) > v ? t - 1 : t;
    }
    return floorToInt<Int>(v);
}

} // namespace quarrow::gen
