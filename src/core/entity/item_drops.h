// How items leave a block or a mob as dropped items: where each starts,
// how it first moves, its pickup delay and the draws it takes from the
// world's random, in their order. Also the smoke puff a dispenser shot
// leaves in front of the dispenser.
#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/registry/item_stack.h"
#include "core/types.h"

namespace quarrow {

class GameRandom;
struct EntityStore;

// An item at pos with the default scatter (two floats), a bob phase (a
// double) and pickup delay 10: mob loot, fallen paintings, shorn wool.
Result<void> dropItemAt(EntityStore& store, Vec3 pos, const ItemStack& stack, GameRandom& random);

// A block's drop somewhere inside the block (three floats first).
Result<void> dropBlockItem(EntityStore& store, BlockPos pos, const ItemStack& stack, GameRandom& random);

// A record leaving a jukebox: as a block drop, 0.51 higher.
Result<void> ejectRecordItem(EntityStore& store, BlockPos pos, const ItemStack& stack, GameRandom& random);

// Ten smoke particles drifting out of the dispenser face centred at point,
// which faces (dx, dz).
Result<void> spawnDispenserSmoke(EntityStore& store, Vec3 point, int32_t dx, int32_t dz, GameRandom& random);

} // namespace quarrow
