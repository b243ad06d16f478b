// The break of a block a player dug on the server: the single-player break
// (harvest rule, tool wear, primed TNT, the block's records and the drops),
// so that a tool wears and stone dug by hand drops nothing here too.
#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct PlayerEntity;
struct World;

// Breaks the block (id and metadata as they were) with the player's held
// stack. True when the held stack harvested it, which counts as mined.
Result<bool> breakDugBlock(World& world, PlayerEntity& player, BlockPos pos, uint8_t id, uint8_t metadata);

} // namespace quarrow
