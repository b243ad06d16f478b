// The right mouse button: one click decides, in a fixed order, whether it
// interacts with the entity under the crosshair, lets the block in view
// answer, or uses the held item on that block. While connected the client
// only tells the server what was clicked.
#pragma once

#include "core/player/player_actions.h"
#include "core/player/use_result.h"

namespace quarrow {

// A right click. Handled: the caller swings the arm. Not handled in single
// player: the caller tries the held item in the air.
UseResult useItemOnTarget(PlayerActions& actions);

} // namespace quarrow
