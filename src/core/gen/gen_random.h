// Draws the generators share: nextInt for a bound fixed at compile time, and
// the scatter that throws plants, fire and patches around a point.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "core/gen/gen_wide.h"
#include "core/gen/wide_forms.h"
#include "core/random.h"
#include "core/types.h"

namespace quarrow {

// The same draws and results as GameRandom::nextInt, but inline, so the
// modulo by a constant becomes a multiply. The surface pass draws 32768 of
// these per chunk.
template <int32_t Bound> inline int32_t nextIntBelow(GameRandom& random) {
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

namespace detail {

// The random k steps ahead is (kJumpMultipliers[k] * state + kJumpAddends[k])
// masked to 48 bits, so the states of a run of draws are independent
// products instead of one chain of dependent ones.
inline constexpr int kMaxJump = 256;
struct JumpTables {
    std::array<uint64_t, kMaxJump + 1> multipliers{}, addends{};
};
inline constexpr JumpTables kJump = [] {
    JumpTables t;
    t.multipliers[0] = 1;
    for (size_t k = 1; k <= kMaxJump; ++k) {
        t.multipliers[k] = (t.multipliers[k - 1] * GameRandom::kMultiplier) & GameRandom::kMask;
        t.addends[k] = (t.addends[k - 1] * GameRandom::kMultiplier + GameRandom::kAddend) & GameRandom::kMask;
    }
    return t;
}();

inline uint64_t stateAfter(uint64_t state, int steps) {
    const size_t k = static_cast<size_t>(steps);
    return (kJump.multipliers[k] * state + kJump.addends[k]) & GameRandom::kMask;
}

// The 31-bit draws from here up make nextInt(Bound) draw again.
template <int32_t Bound> constexpr int64_t firstRejectedBits() {
    constexpr int64_t top = std::numeric_limits<int32_t>::max() - (Bound - 1);
    return top / Bound * Bound + Bound;
}

// Whether one of the n states after start is at or above from; the wide
// form where the processor has it.
inline bool anyStateFrom(uint64_t start, int n, uint64_t from) {
    if (wideFormsOn()) return wide::anyStateFrom(start, kJump.multipliers.data(), kJump.addends.data(), n, from);
    bool found = false;
    for (int k = 1; k <= n; ++k) found |= stateAfter(start, k) >= from;
    return found;
}

} // namespace detail

// Advances the random exactly as count draws of nextIntBelow<Bound> would,
// when their values are not needed (the surface pass draws one per cell but
// reads only those near the bottom). A draw that nextInt rejects takes
// another step; such a draw is rare (about 1 in 10^9 for 5), so the states
// are checked in one pass and the rare run is replayed draw by draw.
template <int32_t Bound> inline void skipIntsBelow(GameRandom& random, int count) {
    static_assert(Bound > 0);
    while (count > 0) {
        const int n = count < detail::kMaxJump ? count : detail::kMaxJump;
        count -= n;
        if constexpr ((Bound & -Bound) != Bound) {
            constexpr uint64_t kRejectFrom = static_cast<uint64_t>(detail::firstRejectedBits<Bound>()) << 17;
            if (detail::anyStateFrom(random.state, n, kRejectFrom)) {
                for (int k = 0; k < n; ++k) (void)nextIntBelow<Bound>(random);
                continue;
            }
        }
        random.state = detail::stateAfter(random.state, n);
    }
}

// The next N nextFloat draws at once, in order. Each state is its own jump
// from the current one instead of a link in a chain of dependent steps, so
// the draws overlap in the pipeline; the values are the same.
template <int N> inline void nextFloats(GameRandom& random, float (&out)[N]) {
    static_assert(N > 0 && N <= detail::kMaxJump);
    const uint64_t start = random.state;
    uint64_t state = start;
    for (int k = 0; k < N; ++k) {
        state = detail::stateAfter(start, k + 1);
        out[k] = static_cast<float>(static_cast<int32_t>(state >> 24)) / static_cast<float>(1 << 24);
    }
    random.state = state;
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
