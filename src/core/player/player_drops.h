// Items leaving the player: one of the held stack thrown by the drop key,
// and a whole slot scattered around the player, as on death.
#pragma once

#include "core/error.h"

namespace quarrow {

class GameRandom;
struct PlayerEntity;
struct World;

// One item of the selected stack; nothing for an empty slot.
Result<void> dropSelectedItem(World& world, PlayerEntity& player);

// The whole stack of the slot (0..39), then the slot empties.
Result<void> dropSlot(World& world, PlayerEntity& player, int slot);

} // namespace quarrow
