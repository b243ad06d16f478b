// The world's decoration near the player, once a client tick after the
// particles have moved: a thousand random blocks around the player show
// their effect (torch smoke and flames, fire, lava sparks, flowing water,
// portals, redstone, lit furnaces), and while it rains in the overworld
// drops splash on the ground around the player with now and then the sound
// of the rain, quieter under cover. Every number comes from the world's
// random, drawn whether or not a sound engine plays the sounds.
#pragma once

#include "core/error.h"

namespace quarrow {

struct AppState;

inline constexpr int kDisplayTicksPerTick = 1000;

Result<void> tickAmbientEffects(AppState& app);

} // namespace quarrow
