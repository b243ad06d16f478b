// Pistons: a base pushes up to twelve blocks one step along its facing when
// it becomes powered and pulls back when the power goes; the sticky base also
// pulls the block in front of its head. Moved blocks become moving blocks
// (id 36) that carry the real block in a record of the world's pistonMoves
// map until the world tick places it.
#pragma once

#include <cstdint>
#include <functional>

#include "core/blocks/mechanisms.h"
#include "core/blocks/tile_entity.h"
#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct World;
enum class Material : uint8_t;

inline constexpr int kMaxPushedBlocks = 12;

// Materials that a push destroys (with drops) instead of moving.
bool breaksWhenPushed(Material material);

bool canExtendPiston(World& world, BlockPos p, uint8_t facing);
// With BreakAllowed::Yes a block that a push destroys counts as pushable.
enum class BreakAllowed : bool { No, Yes };
bool isPushable(World& world, BlockPos p, BreakAllowed breakAllowed);

// Removes the record at p; when p still holds a moving block, places the
// carried block there.
Result<void> finishPistonMoveAt(World& world, BlockPos p);

// Sets p to air with pistonBusy cleared for the change, so the pistons
// around hear it.
Result<void> clearBlockForPiston(World& world, BlockPos p);

// A request to push the entities in a moving block's way: the record after
// this tick's step, the progress to use and the distance. The entity code
// passes it in from the world tick.
using PistonPushRequest = std::function<void(BlockPos, const PistonMove&, float progress, float amount)>;

// The world tick's step over the moving blocks: each record advances by half
// a block per tick and is finished in the tick after it reaches 1, so a
// block is placed on the third tick after its move began. A record in a
// chunk that is not loaded is left as it is.
Result<void> advancePistonMoves(World& world, const PistonPushRequest& push = {});

} // namespace quarrow
