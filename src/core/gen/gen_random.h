// nextInt for a bound fixed at compile time: the same draws and results as
// GameRandom::nextInt, but inline, so the modulo by a constant becomes a
// multiply. The surface pass draws 32768 of these per chunk.
#pragma once

#include <cstdint>
#include <limits>

#include "core/random.h"

namespace quarrow {

template <int32_t Bound>
inline int32_t nextIntBelow(GameRandom& random) {
    static_assert(Bound > 0);
    if constexpr ((Bound & -Bound) == Bound) {
        return static_cast<int32_t>((int64_t{Bound} * random.next(31)) >> 31);
    } else {
        for (;;) {
            int32_t bits = random.next(31);
            int32_t value = bits % Bound;
            // Reject the top partial range, where bits - value + (Bound - 1) overflows.
            if (int64_t{bits} - value + (Bound - 1) <= std::numeric_limits<int32_t>::max()) return value;
        }
    }
}

} // namespace quarrow
