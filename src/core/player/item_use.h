// The right mouse button: one click decides, in a fixed order, whether it
// interacts with the entity under the crosshair, lets the block in view
// answer, or uses the held item on that block. While connected the client
// only tells the server what was clicked.
#pragma once

#include "core/entity/combat.h"
#include "core/player/player_actions.h"
#include "core/player/use_result.h"

namespace quarrow {

// A right click. Handled: the caller swings the arm. Not handled in single
// player: the caller tries the held item in the air.
UseResult useItemOnTarget(PlayerActions& actions);

// A right click on the entity: boats and plain carts are ridden, a storage
// cart's screen opens, a furnace cart takes coal and a push, and pigs,
// sheep, cows and wolves answer the held item. Also a server's road for a
// client's click on an entity.
UseResult useOnEntity(PlayerActions& actions, EntityTarget target);

} // namespace quarrow
