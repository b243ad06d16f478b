// Entry points of redstone, pistons, doors, rails, support and falling
// blocks, and of the farmland neighbour rule, as the block-update code calls
// them. Each mechanism's own file defines them.
#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct World;

// Process-wide: set while a wire recomputes its own power (wire then gives
// no power), and while a piston moves blocks (pistons ignore neighbours).
extern bool wirePowerSuppressed;
extern bool pistonBusy;

// Redstone power and wire. The power sources give power by their own
// state: lever, button, both pressure plates, both torches and the
// detector rail; wire only carries it.
bool isPowerSource(uint8_t id);
bool isBlockPowered(World& world, BlockPos p);
bool isStronglyPowered(World& world, BlockPos p);
bool isRepeaterInputPowered(World& world, BlockPos p, uint8_t metadata);
Result<void> updateWire(World& world, BlockPos p);
Result<void> notifyWireNeighbors(World& world, BlockPos p);
Result<void> notifyNeighborsAround(World& world, BlockPos p, uint8_t id);

// Redstone components.
Result<void> notifyAttachedBlock(World& world, BlockPos p, uint8_t id, uint8_t metadata);
Result<void> runTimedBlockTick(World& world, BlockPos p, uint8_t id);

// Pistons.
Result<void> updatePiston(World& world, BlockPos p);

// Doors, trapdoors and note blocks.
Result<void> setDoorPowered(World& world, BlockPos p, bool powered);
Result<void> toggleTrapdoor(World& world, BlockPos p);
void playNoteBlock(World& world, BlockPos p);

// Rails. A rail just placed writes its shape and turns its neighbours even
// when the shape is unchanged.
enum class JustPlaced : bool { No, Yes };
Result<void> refreshRailShape(World& world, BlockPos p, JustPlaced justPlaced);
// Whether powered rails along the chain, searched one way from p, feed it.
enum class ChainDirection : bool { Backward, Forward };
bool isPoweredRailChainPowered(World& world, BlockPos p, uint8_t metadata, ChainDirection direction, int depth);
// countAdjacentRails of the rail logic at p.
int countAdjacentRailsAt(World& world, BlockPos p);

// Support rules and falling blocks.
bool canRailStay(World& world, BlockPos p);
Result<void> dropIfCannotStay(World& world, BlockPos p, uint8_t id);
Result<void> startFallingBlock(World& world, BlockPos p);

// Farmland's neighbour rule (random block ticks).
Result<void> farmlandNeighborChanged(World& world, BlockPos p, uint8_t id);

} // namespace quarrow
