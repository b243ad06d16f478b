#include "core/tick/weather.h"

#include <algorithm>

#include "core/random.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr int32_t kThunderBase = 3600; // thunder lasts and pauses at least this long
constexpr int32_t kRainBase = 12000;   // so do rain and clear skies
constexpr int32_t kOnSpread = 12000;   // a spell of rain or thunder lasts up to this much longer
constexpr int32_t kOffSpread = 168000; // a clear spell up to this much longer
constexpr double kStrengthStep = 0.01;

// A timer at 0 or below (a new world, a night skipped, a command) draws a
// fresh duration and leaves the flag alone.
void countDown(int32_t& timer, bool& flag, int32_t base, GameRandom& random) {
    if (timer > 0) {
        --timer;
        if (timer == 0) flag = !flag;
        return;
    }
    timer = random.nextInt(flag ? kOnSpread : kOffSpread) + base;
}

// The step is taken in 64-bit floats and rounded to 32 bits before the clamp.
void follow(float& strength, float& previous, bool flag) {
    previous = strength;
    const auto moved = static_cast<float>(double{strength} + (flag ? kStrengthStep : -kStrengthStep));
    strength = std::clamp(moved, 0.0f, 1.0f);
}

} // namespace

Result<void> tickWeather(World& world) {
    if (world.dimension != Dimension::Overworld) return kOk;
    countDown(world.thunderTimer, world.thundering, kThunderBase, world.random);
    countDown(world.rainTimer, world.raining, kRainBase, world.random);
    if (world.lightningFlash > 0) --world.lightningFlash;
    follow(world.rainStrength, world.previousRainStrength, world.raining);
    follow(world.thunderStrength, world.previousThunderStrength, world.thundering);
    return kOk;
}

} // namespace quarrow
