// Placeholders that keep the tree linking until each mechanism lands in its
// own file. They do nothing: delete each one as its real version arrives.
#include "core/blocks/mechanisms.h"

namespace quarrow {

bool wirePowerSuppressed = false;
bool pistonBusy = false;

bool isBlockPowered(World&, BlockPos) { return false; }
bool isStronglyPowered(World&, BlockPos) { return false; }
bool isRepeaterInputPowered(World&, BlockPos, uint8_t) { return false; }
Result<void> updateWire(World&, BlockPos) { return kOk; }
Result<void> notifyWireNeighbors(World&, BlockPos) { return kOk; }
Result<void> notifyNeighborsAround(World&, BlockPos, uint8_t) { return kOk; }

Result<void> notifyAttachedBlock(World&, BlockPos, uint8_t, uint8_t) { return kOk; }
Result<void> runTimedBlockTick(World&, BlockPos, uint8_t) { return kOk; }

Result<void> updatePiston(World&, BlockPos) { return kOk; }

Result<void> setDoorPowered(World&, BlockPos, bool) { return kOk; }
Result<void> toggleTrapdoor(World&, BlockPos) { return kOk; }
Result<void> playNoteBlock(World&, BlockPos) { return kOk; }

Result<void> refreshRailShape(World&, BlockPos, bool) { return kOk; }
bool isPoweredRailChainPowered(World&, BlockPos, uint8_t, bool, int) { return false; }
int countAdjacentRailsAt(World&, BlockPos) { return 0; }

bool canRailStay(World&, BlockPos) { return true; }
Result<void> dropIfCannotStay(World&, BlockPos, uint8_t) { return kOk; }
Result<void> startFallingBlock(World&, BlockPos) { return kOk; }

Result<void> farmlandNeighborChanged(World&, BlockPos, uint8_t) { return kOk; }

} // namespace quarrow
