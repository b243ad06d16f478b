/*
 * Routes a neighbour's change to the reaction of the block at p. neighborChangeById reads the id
 * and metadata from the chunk and picks a case; the helpers compare the stored state with the
 * current power and act only on a difference. Several blocks ignore changes that do not come from
 * a power source. Reactions can notify further blocks or call back into the dispatch, so state
 * must be written before others are told.
 */
#include "core/blocks/neighbor_dispatch.h"

#include "core/blocks/block_update.h"
#include "core/blocks/mechanisms.h"
#include "core/blocks/tile_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

// Power reaching the cell above counts too, which is how dispensers, powered rails and doors are
// tested.
bool poweredHereOrAbove(World& world, BlockPos p) {
    return isBlockPowered(world, p) || isBlockPowered(world, above(p));
}

void noteBlockChanged(World& world, BlockPos p) {
    const bool powered = isStronglyPowered(world, p);
    NoteBlockTile& note = noteBlockAt(world, p);
    // The stored flag makes the note sound once when power arrives; repeated changes under steady
    // power stay silent, and losing power only clears the flag.
    if (note.powered == powered) return;
    note.powered = powered;
    if (powered) playNoteBlock(world, p);
}

// A powered rail re-evaluates its power on every change; slopes also tell the block above.
Result<void> poweredRailChanged(World& world, BlockPos p, uint8_t m) {
    if (!canRailStay(world, p)) return kOk;
    // The block's own power is tested first, and the chain searches, one each way from depth 0,
    // run only if it fails.
    const bool powered = poweredHereOrAbove(world, p) ||
                         isPoweredRailChainPowered(world, p, m, ChainDirection::Forward, 0) ||
                         isPoweredRailChainPowered(world, p, m, ChainDirection::Backward, 0);
    // Bit 8 holds the power and the low three bits the shape, so a powered rail of shape 3 has
    // metadata 11.
    const bool wasPowered = (m & 8) != 0;
    if (powered == wasPowered) return kOk;
    // Written before the notifications, so rails that react read the new state. The early return
    // for unchanged power is what ends the chain.
    if (auto r = setBlockMetadata(world, p, static_cast<uint8_t>(powered ? (m | 8) : (m & 7))); !r) return r;
    if (auto r = notifyNeighbors(world, below(p), block::kPoweredRail); !r) return r;
    const int shape = m & 7;
    if (shape >= 2 && shape <= 5) return notifyNeighbors(world, above(p), block::kPoweredRail);
    return kOk;
}

// The head's base sits behind it, against its facing (6 and 7 count as x+1).
Result<void> pistonHeadChanged(World& world, BlockPos p, uint8_t m) {
    const BlockPos base = p - facingStep(m & 7);
    // A head with no piston base behind it is removed.
    if (!blockInfo(blockIdAt(world, base)).pistonBase) return setBlockAndMetadata(world, p, block::kAir, 0);
    return pistonBusy ? kOk : updatePiston(world, base);
}

// The upper half forwards the change; the lower half alone decides.
Result<void> doorChanged(World& world, BlockPos p, uint8_t id, uint8_t m, uint8_t changedId) {
    if (m & 8) {
        // Forwarded only to a lower half of the same door id; the changed id goes along so the
        // power test passes again there.
        if (blockIdAt(world, below(p)) == id) return neighborChangeById(world, below(p), changedId);
        return kOk;
    }
    return setDoorPowered(world, p, poweredHereOrAbove(world, p));
}

Result<void> repeaterChanged(World& world, BlockPos p, uint8_t id, uint8_t m) {
    const bool powered = isRepeaterInputPowered(world, p, m);
    if ((id == block::kRepeaterOn) == powered) return kOk;
    // Bits 2 and 3 of the metadata select the delay: 0 gives 2 ticks, 4 gives 4, 8 gives 6 and 12
    // gives 8.
    return scheduleBlockTick(world, p, id, static_cast<uint32_t>(((m >> 1) & 6) + 2));
}

} // namespace

Result<void> neighborChangeById(World& world, BlockPos p, uint8_t changedId) {
    Chunk* chunk = chunkAt(world, p);
    if (chunk == nullptr) return kOk;
    const int index = blockIndexOf(p);
    const uint8_t id = chunk->blockAt(index);
    const uint8_t m = chunk->metadataAt(index);
    const bool powerChange = isPowerSourceChange(changedId);
    switch (id) {
    case block::kDispenser:
        // Only the presence of power schedules the tick; losing it does nothing.
        if (powerChange && poweredHereOrAbove(world, p)) return scheduleBlockTick(world, p, id, 4);
        return kOk;
    case block::kNoteBlock:
        if (powerChange) noteBlockChanged(world, p);
        return kOk;
    case block::kPoweredRail: return poweredRailChanged(world, p, m);
    case block::kDetectorRail: return kOk; // its power comes from its timed tick
    case block::kRail:
        // Power reshapes a plain rail only where exactly three rails meet, which makes it a
        // switch.
        if (canRailStay(world, p) && powerChange && countAdjacentRailsAt(world, p) == 3) {
            return refreshRailShape(world, p, JustPlaced::No);
        }
        return kOk;
    case block::kStickyPiston:
    // Moving blocks causes neighbour changes of its own, and the flag keeps those from starting
    // another piston move midway.
    case block::kPiston: return pistonBusy ? kOk : updatePiston(world, p);
    case block::kPistonHead: return pistonHeadChanged(world, p, m);
    case block::kRedstoneWire: return updateWire(world, p);
    case block::kWoodDoor:
    case block::kIronDoor: return powerChange ? doorChanged(world, p, id, m, changedId) : kOk;
    case block::kRedstoneTorchOff:
    // The torch decides nothing here; its tick does so later, after whatever change prompted it.
    case block::kRedstoneTorchOn: return scheduleBlockTick(world, p, id, blockInfo(id).tickRate);
    case block::kRepeaterOff:
    case block::kRepeaterOn: return repeaterChanged(world, p, id, m);
    case block::kTrapdoor:
        // Bit 4 is the trapdoor's open state, so it toggles only when that disagrees with the
        // power.
        if (powerChange && isBlockPowered(world, p) != ((m & 4) != 0)) return toggleTrapdoor(world, p);
        return kOk;
    default: return kOk;
    }
}

} // namespace quarrow
