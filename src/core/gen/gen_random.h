// Draws the generators share: nextInt for a bound fixed at compile time, and
// the scatter that throws plants, fire and patches around a point.
#pragma once

#include <cstdint>
#include <limits>

#include "core/random.h"
#include "core/types.h"

namespace quarrow {

// The same draws and results as GameRandom::nextInt, but inline, so the
// modulo by a constant becomes a multiply. The surface pass draws 32768 of
// these per chunk.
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

// A point up to 7 blocks away along x and z and 3 along y, nearer the
// centre more often: six draws, each axis the difference of two, the added
// one drawn first.
inline BlockPos scatterAround(GameRandom& random, BlockPos centre) {
    int32_t dx = random.nextInt(8);
    dx -= random.nextInt(8);
    int32_t dy = random.nextInt(4);
    dy -= random.nextInt(4);
    int32_t dz = random.nextInt(8);
    dz -= random.nextInt(8);
    return centre.offset(dx, dy, dz);
}

} // namespace quarrow
