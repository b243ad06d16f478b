// The game's 48-bit linear congruential generator. World generation depends
// on every draw bit for bit, so the arithmetic is done in unsigned 64-bit
// (wrapping) and converted to signed only where the result is signed.
#pragma once

#include <cstdint>

#include "core/error.h"

namespace quarrow {

class GameRandom {
public:
    static constexpr uint64_t kMultiplier = 0x5DEECE66Dull;
    static constexpr uint64_t kAddend = 11;
    static constexpr uint64_t kMask = (1ull << 48) - 1;

    GameRandom() = default;
    explicit GameRandom(int64_t seed) { setSeed(seed); }

    // Also forgets a saved Gaussian.
    void setSeed(int64_t seed) {
        state = (static_cast<uint64_t>(seed) ^ kMultiplier) & kMask;
        haveNextGaussian = false;
    }

    int32_t next(int bits) {
        state = (state * kMultiplier + kAddend) & kMask;
        return static_cast<int32_t>(static_cast<uint32_t>(state >> (48 - bits)));
    }

    // Uniform in [0, bound); bound must be positive. Inline: generation draws
    // this millions of times per chunk.
    int32_t nextInt(int32_t bound) {
        QUARROW_CHECK(bound > 0, "nextInt bound must be positive");
        if ((bound & -bound) == bound) {
            return static_cast<int32_t>((static_cast<int64_t>(bound) * next(31)) >> 31);
        }
        int32_t bits, value;
        do {
            bits = next(31);
            value = bits % bound;
            // Reject the top partial range, where bits - value + (bound - 1) overflows.
        } while (static_cast<int64_t>(bits) - value + (bound - 1) > INT32_MAX);
        return value;
    }
    int32_t nextInt() { return next(32); }
    int64_t nextLong() {
        uint64_t hi = static_cast<uint64_t>(static_cast<int64_t>(next(32)));
        uint64_t lo = static_cast<uint64_t>(static_cast<int64_t>(next(32)));
        return static_cast<int64_t>((hi << 32) + lo);
    }
    bool nextBool() { return next(1) != 0; }
    float nextFloat() { return static_cast<float>(next(24)) / static_cast<float>(1 << 24); }
    double nextDouble() {
        uint64_t v = (static_cast<uint64_t>(static_cast<uint32_t>(next(26))) << 27) + static_cast<uint32_t>(next(27));
        return static_cast<double>(v) * 0x1.0p-53;
    }
    // Polar method; the second value of each pair is kept for the next call.
    double nextGaussian();

    // The raw state, for saving and restoring the world's random.
    uint64_t state = 0;
    double nextGaussianValue = 0.0;
    bool haveNextGaussian = false;
};

} // namespace quarrow
