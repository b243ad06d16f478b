#include "core/random.h"

#include <cassert>
#include <cmath>
#include <limits>

namespace quarrow {

int32_t GameRandom::nextInt(int32_t bound) {
    assert(bound > 0);
    if ((bound & -bound) == bound) {
        return static_cast<int32_t>((static_cast<int64_t>(bound) * next(31)) >> 31);
    }
    int32_t bits, value;
    do {
        bits = next(31);
        value = bits % bound;
        // Reject the top partial range: bits - value + (bound - 1) overflows.
    } while (static_cast<int64_t>(bits) - value + (bound - 1) > std::numeric_limits<int32_t>::max());
    return value;
}

double GameRandom::nextGaussian() {
    if (haveNextGaussian) {
        haveNextGaussian = false;
        return nextGaussianValue;
    }
    double v1, v2, s;
    do {
        v1 = 2 * nextDouble() - 1;
        v2 = 2 * nextDouble() - 1;
        s = v1 * v1 + v2 * v2;
    } while (s >= 1 || s == 0);
    double multiplier = std::sqrt(-2 * std::log(s) / s);
    nextGaussianValue = v2 * multiplier;
    haveNextGaussian = true;
    return v1 * multiplier;
}

} // namespace quarrow
