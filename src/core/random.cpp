/*
 * Draws Gaussian values in pairs, so a call that finds a saved one leaves the generator's state
 * untouched.
 */
#include "core/random.h"

#include <cmath>

namespace quarrow {

double GameRandom::nextGaussian() {
    if (haveNextGaussian) {
        haveNextGaussian = false;
        return nextGaussianValue;
    }
    double v1, v2, s;
    // Redraws points outside the unit circle, and s == 0, which the division below cannot take.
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
