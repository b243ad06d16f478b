// Rain and thunder: two on/off states, each flipped when its countdown runs
// out and then given a fresh random duration, and two strengths that follow
// the flags by 0.01 a tick, so rain fades in and out over about 100 ticks.
// Everything else reads the strengths, not the flags.
#pragma once

#include "core/error.h"

namespace quarrow {

struct World;

// One tick of the weather; a world without sky keeps its weather as it is.
Result<void> tickWeather(World& world);

} // namespace quarrow
