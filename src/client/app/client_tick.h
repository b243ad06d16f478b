// One tick of the 20-per-second game clock in a single-player world: the
// frame runs it for every due tick while the game is in play and not paused.
// It owns the order in which the player, its statistics, the digging, the
// world, the particles, the chunk loading and the autosave advance.
#pragma once

#include "core/error.h"

namespace quarrow {

struct AppState;

// An error of any step comes back at once and unchanged, the steps before it
// staying done; the frame ends the program with it.
Result<void> clientTick(AppState& app);

} // namespace quarrow
