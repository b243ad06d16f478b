/*
 * Applies a block change to the loaded world and carries its consequences to the neighbours.
 * setBlockAndMetadata writes the chunk, runs the effects of the outgoing and incoming blocks and
 * ends in finishChange, which records the position and calls notifyNeighbors; that reaches
 * onNeighborChanged, which may write blocks again, so these calls are mutually recursive.
 * Follow-up work goes through scheduleBlockTick, either into the tick queue or, in instant mode,
 * straight to runBlockTick. Depth counters and deferred lists in World bound the recursion, and
 * because a nested call can replace the block being handled, several steps read its id from the
 * world again.
 */
#include "core/blocks/block_update.h"

#include "core/blocks/block_drops.h"
#include "core/blocks/fluids.h"
#include "core/blocks/mechanisms.h"
#include "core/blocks/neighbor_dispatch.h"
#include "core/blocks/tile_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr int32_t kTntFuse = 80;
// Deeper chains are queued for the outermost call, so that a flood or a
// long chain of reactions cannot exhaust the stack.
constexpr uint32_t kMaxInstantTickDepth = 64;
constexpr uint32_t kMaxNotifyDepth = 128;

bool isOpaqueAt(World& world, BlockPos p) { return isOpaqueCube(blockIdAt(world, p)); }

// Every chunk overlapping x0..x1 by z0..z1 is held. 64-bit, so a reach past
// the ends of the coordinate range cannot overflow; chunk coordinates of such
// sums still fit in 32 bits.
bool areaLoaded(World& world, int64_t x0, int64_t z0, int64_t x1, int64_t z1) {
    // The shift rounds down for negative coordinates too: x from -3 to 13 covers chunks -1 and 0,
    // where a division by 16 would miss chunk -1.
    for (int64_t cx = x0 >> 4; cx <= x1 >> 4; ++cx) {
        for (int64_t cz = z0 >> 4; cz <= z1 >> 4; ++cz) {
            if (getChunk(world, static_cast<int32_t>(cx), static_cast<int32_t>(cz)) == nullptr) return false;
        }
    }
    return true;
}

// Ticks run only where the world around them is loaded.
bool tickAreaLoaded(World& world, BlockPos p) {
    return p.y >= -kTickReach && p.y < kWorldHeight + kTickReach &&
           areaLoaded(world, int64_t{p.x} - kTickReach, int64_t{p.z} - kTickReach, int64_t{p.x} + kTickReach,
                      int64_t{p.z} + kTickReach);
}

// The position is recorded before the hook is called, so a failing hook still leaves it in
// changedPositions.
Result<void> recordAndAnnounce(World& world, BlockPos p) {
    world.changedPositions.push_back(p);
    if (world.renderHook.present()) TRY(world.renderHook.blockChanged(p));
    return kOk;
}

Result<void> primeTnt(World& world, BlockPos p) {
    world.pendingTnt.push_back({p, kTntFuse});
    if (world.soundHook.present()) {
        world.soundHook.playSound("random.fuse", {p.x + 0.5, p.y + 0.5, p.z + 0.5}, 1.0f, 1.0f);
    }
    // Removing the block goes through the full change path, so the neighbours hear of it and a
    // caller that goes on afterwards finds air at p.
    return setBlockAndMetadata(world, p, block::kAir, 0);
}

// Runs when the chunk already holds the new id at p but still the old metadata; oldId and m
// describe the block that went.
Result<void> removalBehaviour(World& world, BlockPos p, uint8_t oldId, uint8_t m) {
    switch (oldId) {
    case block::kPistonHead: return breakExtendedBase(world, p, m);
    case block::kRedstoneWire:
        // finishChange tells just the six neighbours of p, so the blocks around the positions
        // above and below are told here.
        TRY(notifyNeighbors(world, above(p), block::kRedstoneWire));
        TRY(notifyNeighbors(world, below(p), block::kRedstoneWire));
        TRY(updateWire(world, p));
        return notifyWireNeighbors(world, p);
    case block::kLever:
    case block::kButton:
        // Without bit 8 the removal needs no extra notice. With it the low three bits name the
        // attachment: metadata 13 gives 13 & 7 = 5.
        if (m & 8) return notifyAttachedBlock(world, p, oldId, static_cast<uint8_t>(m & 7));
        return kOk;
    case block::kStonePlate:
    case block::kWoodPlate:
        if (m != 0) {
            TRY(notifyNeighbors(world, p, oldId));
            return notifyNeighbors(world, below(p), oldId);
        }
        return kOk;
    case block::kRedstoneTorchOn: return notifyNeighborsAround(world, p, oldId);
    default: return kOk;
    }
}

// Leaves near a removed log or leaf are marked so the random leaf check tests them.
void markLeavesForDecay(World& world, BlockPos p, uint8_t oldId) {
    int r = 0;
    if (oldId == block::kLeaves) r = 1;
    else if (oldId == block::kLog) r = 4;
    else return;
    // Gives up when the cube and its one-block margin lie wholly outside the world's height: for a
    // log, y below -5 or from 133 up.
    if (p.y + r + 1 < 0 || p.y - r - 1 >= kWorldHeight) return;
    // The loaded area must be one block wider than the marked cube, so a log needs x - 5 to x + 5
    // although it marks x - 4 to x + 4.
    if (!areaLoaded(world, int64_t{p.x} - r - 1, int64_t{p.z} - r - 1, int64_t{p.x} + r + 1, int64_t{p.z} + r + 1)) {
        return;
    }
    for (int dx = -r; dx <= r; ++dx) {
        for (int dy = -r; dy <= r; ++dy) {
            for (int dz = -r; dz <= r; ++dz) {
                const BlockPos q = p.offset(dx, dy, dz);
                Chunk* chunk = chunkAt(world, q);
                if (chunk == nullptr) continue;
                const int index = blockIndexOf(q);
                if (chunk->blockAt(index) != block::kLeaves) continue;
                // Bit 8 is set directly in the chunk rather than with setBlockMetadata, so marking
                // up to 729 cells around a log sends no notifications. The other metadata bits are
                // kept.
                setNibble(chunk->metadata, index, static_cast<uint8_t>(chunk->metadataAt(index) | 8));
                chunk->markModified();
            }
        }
    }
}

bool isAirOrFire(uint8_t id) { return id == block::kAir || id == block::kFire; }

// Fire at p inside an obsidian frame with a 2 by 3 opening becomes a portal.
Result<void> tryLightPortal(World& world, BlockPos p) {
    const auto obsidian = [&](BlockPos q) { return blockIdAt(world, q) == block::kObsidian; };
    // The frame's direction is taken from obsidian beside the fire. Obsidian along both axes, or
    // along neither, leaves bx equal to bz and lights nothing.
    const int bx = obsidian(p.offset(-1, 0, 0)) || obsidian(p.offset(1, 0, 0)) ? 1 : 0;
    const int bz = obsidian(p.offset(0, 0, -1)) || obsidian(p.offset(0, 0, 1)) ? 1 : 0;
    if (bx == bz) return kOk;
    BlockPos base = p;
    // Moves base to the opening's lower-coordinate column. With frame columns at x 9 and 12 and
    // fire at x 11, the air at x 10 becomes the base, so i = -1 and i = 2 land on the frame. Fire
    // at x 10 stays the base.
    if (blockIdAt(world, p.offset(-bx, 0, -bz)) == block::kAir) base = p.offset(-bx, 0, -bz);
    // Edge columns need three obsidian blocks, and inner ones need obsidian below and above three
    // cells of air or fire. The frame's four corners are not tested.
    for (int i = -1; i <= 2; ++i) {
        const BlockPos column = base.offset(i * bx, 0, i * bz);
        const bool edge = i == -1 || i == 2;
        if (edge) {
            if (column.y + 2 >= kWorldHeight) return kOk;
            for (int dy = 0; dy <= 2; ++dy) {
                if (!obsidian(column.offset(0, dy, 0))) return kOk;
            }
        } else {
            if (!obsidian(below(column))) return kOk;
            for (int dy = 0; dy <= 2; ++dy) {
                if (!isAirOrFire(blockIdAt(world, column.offset(0, dy, 0)))) return kOk;
            }
            if (column.y + 3 >= kWorldHeight || !obsidian(column.offset(0, 3, 0))) return kOk;
        }
    }
    // A half-filled opening fails portalStillFramed, so notifying during the fill would make the
    // first portal blocks remove themselves.
    world.suppressNeighborUpdates = true;
    Result<void> result = kOk;
    // The loops stop on a failed result instead of returning through TRY, so the flag below is
    // cleared on failure as well.
    for (int i = 0; i <= 1 && result; ++i) {
        for (int dy = 0; dy <= 2 && result; ++dy) {
            result = setBlockAndMetadata(world, base.offset(i * bx, dy, i * bz), block::kPortal, 0);
        }
    }
    world.suppressNeighborUpdates = false;
    return result;
}

// A portal block stays only inside a complete frame.
bool portalStillFramed(World& world, BlockPos p) {
    const auto idAt = [&](BlockPos q) { return blockIdAt(world, q); };
    const bool portalX = idAt(p.offset(-1, 0, 0)) == block::kPortal || idAt(p.offset(1, 0, 0)) == block::kPortal;
    const bool portalZ = idAt(p.offset(0, 0, -1)) == block::kPortal || idAt(p.offset(0, 0, 1)) == block::kPortal;
    // Without a portal block beside p this picks the z axis, and the last test then fails because
    // it needs a portal on one side.
    const int bx = portalX ? 1 : 0;
    const int bz = portalX ? 0 : 1;
    // Walks down to the lowest portal block of the column. For portal blocks at y 65 to 67, l ends
    // at 65 from whichever of them is tested, and obsidian is required at 64 and 68.
    int l = p.y;
    while (idAt({p.x, l - 1, p.z}) == block::kPortal) --l;
    if (l - 1 < 0 || idAt({p.x, l - 1, p.z}) != block::kObsidian) return false;
    if (idAt({p.x, l + 1, p.z}) != block::kPortal || idAt({p.x, l + 2, p.z}) != block::kPortal) return false;
    if (l + 3 >= kWorldHeight || idAt({p.x, l + 3, p.z}) != block::kObsidian) return false;
    if (portalX && portalZ) return false;
    // The opening is two wide, so p must have the frame on one side and the other portal column on
    // the opposite side.
    const uint8_t ahead = idAt(p.offset(bx, 0, bz));
    const uint8_t behind = idAt(p.offset(-bx, 0, -bz));
    return (ahead == block::kObsidian && behind == block::kPortal) ||
           (behind == block::kObsidian && ahead == block::kPortal);
}

// Faces away from a lone opaque neighbour; the x test wins over z.
uint8_t dispenserFacing(World& world, BlockPos p) {
    // With opaque blocks on both x sides, or on neither, x decides nothing and z is tried. The
    // fallback 3 also serves when z is just as undecided.
    const bool xPlus = isOpaqueAt(world, p.offset(1, 0, 0));
    const bool xMinus = isOpaqueAt(world, p.offset(-1, 0, 0));
    const bool zPlus = isOpaqueAt(world, p.offset(0, 0, 1));
    const bool zMinus = isOpaqueAt(world, p.offset(0, 0, -1));
    if (xPlus && !xMinus) return 4;
    if (xMinus && !xPlus) return 5;
    if (zPlus && !zMinus) return 2;
    return 3;
}

Result<void> placementBehaviour(World& world, BlockPos p, uint8_t newId) {
    switch (newId) {
    // Replaces the metadata the caller passed. setBlockMetadata runs finishChange itself, so the
    // neighbours are notified here and again when the placement ends.
    case block::kDispenser: return setBlockMetadata(world, p, dispenserFacing(world, p));
    case block::kPoweredRail:
    case block::kDetectorRail:
    case block::kRail: return refreshRailShape(world, p, JustPlaced::Yes);
    case block::kTnt:
        // Powered TNT turns back into air before the placement finishes, and the closing
        // notification then carries air.
        if (isBlockPowered(world, p)) return primeTnt(world, p);
        return kOk;
    case block::kStickyPiston:
    case block::kPiston:
        if (findPistonMove(world, p) == nullptr) return updatePiston(world, p);
        return kOk;
    case block::kRedstoneWire:
        // Wire settles its own power before the blocks above and below hear of it; on removal
        // those two notifications come first.
        TRY(updateWire(world, p));
        TRY(notifyNeighbors(world, above(p), block::kRedstoneWire));
        TRY(notifyNeighbors(world, below(p), block::kRedstoneWire));
        return notifyWireNeighbors(world, p);
    case block::kRedstoneTorchOn:
    case block::kRepeaterOff:
    case block::kRepeaterOn: return notifyNeighborsAround(world, p, newId);
    default: return kOk;
    }
}

uint32_t tickRateOf(uint8_t id) { return blockInfo(id).tickRate; }

// A freshly written liquid hardens against water or starts flowing.
Result<void> startLiquid(World& world, BlockPos p) {
    // Clearing the lowest bit maps the still id to the flowing one: 9 becomes 8 and 11 becomes 10.
    const auto family = static_cast<uint8_t>(blockIdAt(world, p) & ~1);
    if (family != block::kFlowingWater && family != block::kFlowingLava) return kOk;
    TRY(hardenLava(world, p, family == block::kFlowingLava));
    // The id is read again because hardenLava may have left obsidian or cobblestone. A liquid
    // written in its still form fails this test too and gets no tick.
    if (blockIdAt(world, p) == family) return scheduleBlockTick(world, p, family, tickRateOf(family));
    return kOk;
}

// Steps shared by every change: record for relighting, announce, notify.
Result<void> finishChange(World& world, BlockPos p) {
    TRY(recordAndAnnounce(world, p));
    // Sends the id now in the world, not the one requested, since earlier steps may have turned
    // fire into a portal or lava into obsidian.
    return notifyNeighbors(world, p, blockIdAt(world, p));
}

// A neighbour's change turns a still liquid into its flowing form.
Result<void> stirLiquid(World& world, BlockPos p, uint8_t id) {
    const auto family = static_cast<uint8_t>(id & ~1);
    if (family != block::kFlowingWater && family != block::kFlowingLava) return kOk;
    TRY(hardenLava(world, p, family == block::kFlowingLava));
    Chunk* chunk = chunkAt(world, p);
    if (chunk == nullptr) return kOk;
    const int index = blockIndexOf(p);
    // Goes on just for the still form, which is the flowing id plus one. Hardened lava and liquid
    // that already flows are left alone.
    if (chunk->blockAt(index) != family + 1) return kOk;
    // Written straight into the chunk with its level kept. Going through setBlockAndMetadata would
    // notify the neighbours and stir adjoining still liquid in a chain.
    chunk->setBlockId(index, family);
    chunk->markModified();
    TRY(recordAndAnnounce(world, p));
    return scheduleBlockTick(world, p, family, tickRateOf(family));
}

Result<void> notifySix(World& world, BlockPos p, uint8_t id) {
    constexpr BlockPos kOrder[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (const BlockPos& d : kOrder) TRY(onNeighborChanged(world, p.offset(d.x, d.y, d.z), id));
    return kOk;
}

// Runs one instant-mode tick, and at the outermost level every tick that was
// queued because the chain grew too deep.
Result<void> runInstantTick(World& world, BlockPos p, uint8_t id) {
    // With 64 ticks already nested, the next one is queued and reported as a success, though it
    // has not run yet.
    if (world.instantTickDepth >= kMaxInstantTickDepth) {
        world.deferredInstantTicks.push_back({0, p, id});
        return kOk;
    }
    ++world.instantTickDepth;
    Result<void> result = runBlockTick(world, p, id);
    if (world.instantTickDepth == 1) {
        // The depth stays at 1 while the queue drains, so ticks started from here cannot begin a
        // second drain. They may append to the vector, hence the index loop and the copied entry.
        for (size_t i = 0; result && i < world.deferredInstantTicks.size(); ++i) {
            const ScheduledTick tick = world.deferredInstantTicks[i];
            // A queued tick can be stale by now, so it runs just if its block is still in place.
            if (blockIdAt(world, tick.pos) == tick.blockId) result = runBlockTick(world, tick.pos, tick.blockId);
        }
        // After an error the ticks that were not reached are dropped along with the finished ones.
        world.deferredInstantTicks.clear();
    }
    --world.instantTickDepth;
    return result;
}

} // namespace

// Liquids and falling blocks are absent because runBlockTick recognises them by material and by
// the falls flag.
bool isTimedTickBlock(uint8_t id) {
    switch (id) {
    case block::kDispenser:
    case block::kDetectorRail:
    case block::kStonePlate:
    case block::kWoodPlate:
    case block::kGlowingRedstoneOre:
    case block::kRedstoneTorchOff:
    case block::kRedstoneTorchOn:
    case block::kButton:
    case block::kRepeaterOff:
    case block::kRepeaterOn: return true;
    default: return false;
    }
}

bool isPowerSourceChange(uint8_t id) {
    // Wire does not count as a source while wirePowerSuppressed is set, so TNT beside it ignores
    // the change.
    if (id == block::kRedstoneWire) return !wirePowerSuppressed;
    return isPowerSource(id);
}

Result<void> setBlockAndMetadata(World& world, BlockPos p, uint8_t newId, uint8_t newMeta) {
    Chunk* chunk = chunkAt(world, p);
    if (chunk == nullptr) return kOk;
    const int index = blockIndexOf(p);
    const uint8_t oldMeta = chunk->metadataAt(index);
    const uint8_t oldId = chunk->blockAt(index);
    // The id goes in before the removal behaviour so that blocks notified by it already see the
    // new block at p.
    chunk->setBlockId(index, newId);
    chunk->markModified();
    // Rewriting the same id skips removal and leaf marking, but placement and notification still
    // run.
    if (newId != oldId) TRY(removalBehaviour(world, p, oldId, oldMeta));
    setNibble(chunk->metadata, index, newMeta);
    chunk->markModified();
    // Comes after the metadata write, which would otherwise erase the mark on a leaf block that
    // replaces a log.
    if (newId != oldId) markLeavesForDecay(world, p, oldId);

    if (newId == block::kFire && blockIdAt(world, below(p)) == block::kObsidian) TRY(tryLightPortal(world, p));
    if (isLiquidMaterial(blockInfo(newId).material)) TRY(startLiquid(world, p));
    if (blockInfo(newId).falls) TRY(scheduleBlockTick(world, p, newId, tickRateOf(newId)));
    TRY(placementBehaviour(world, p, newId));
    return finishChange(world, p);
}

Result<void> setBlockMetadata(World& world, BlockPos p, uint8_t metadata) {
    Chunk* chunk = chunkAt(world, p);
    if (chunk == nullptr) return kOk;
    setNibble(chunk->metadata, blockIndexOf(p), metadata);
    chunk->markModified();
    return finishChange(world, p);
}

Result<void> notifyBlockChanged(World& world, BlockPos p) { return finishChange(world, p); }

Result<void> notifyNeighbors(World& world, BlockPos p, uint8_t id) {
    // Suppressed notifications are discarded, not queued, so they are not made up for once the
    // flag is cleared.
    if (world.suppressNeighborUpdates) return kOk;
    if (world.notifyDepth >= kMaxNotifyDepth) {
        world.deferredNotifications.push_back({p, id});
        return kOk;
    }
    ++world.notifyDepth;
    // The result is held instead of returned through TRY, because the counter must come down on
    // failure too.
    Result<void> result = notifySix(world, p, id);
    if (world.notifyDepth == 1) {
        for (size_t i = 0; result && i < world.deferredNotifications.size(); ++i) {
            const PendingFallingBlock next = world.deferredNotifications[i];
            // Replays through notifySix so that the depth stays at 1 and this loop remains the
            // single drain. Notifications queued meanwhile are picked up by the growing index
            // range.
            result = notifySix(world, next.pos, next.blockId);
        }
        world.deferredNotifications.clear();
    }
    --world.notifyDepth;
    return result;
}

Result<void> onNeighborChanged(World& world, BlockPos p, uint8_t changedId) {
    const uint8_t c = blockIdAt(world, p);
    if (isLiquidMaterial(blockInfo(c).material)) TRY(stirLiquid(world, p, c));
    if (blockInfo(c).falls) TRY(scheduleBlockTick(world, p, c, tickRateOf(c)));
    // TNT reacts just when the changed neighbour is a power source, even if p is already powered
    // from elsewhere.
    if (c == block::kTnt && isPowerSourceChange(changedId) && isBlockPowered(world, p)) TRY(primeTnt(world, p));

    // The steps above may have hardened or stirred a liquid, run an instant tick or primed TNT, so
    // the rules below need the current id.
    const uint8_t c2 = blockIdAt(world, p);
    bool supportRule = true;
    if (c2 == block::kPortal) {
        if (!portalStillFramed(world, p)) TRY(setBlockAndMetadata(world, p, block::kAir, 0));
        // A portal answers to its frame alone and skips the support check. Farmland takes that
        // check only if its own reaction left it as farmland.
        supportRule = false;
    } else if (c2 == block::kFarmland) {
        TRY(farmlandNeighborChanged(world, p, block::kFarmland));
        supportRule = blockIdAt(world, p) == block::kFarmland;
    }
    if (supportRule) TRY(dropIfCannotStay(world, p, c2));
    return neighborChangeById(world, p, changedId);
}

Result<void> hardenLava(World& world, BlockPos p, bool isLava) {
    if (!isLava) return kOk;
    const auto isWater = [&](BlockPos q) {
        const uint8_t id = blockIdAt(world, q);
        return id == block::kFlowingWater || id == block::kStillWater;
    };
    const bool touchesWater = isWater(p.offset(0, 0, -1)) || isWater(p.offset(0, 0, 1)) ||
                              isWater(p.offset(-1, 0, 0)) || isWater(p.offset(1, 0, 0)) ||
                              (p.y + 1 < kWorldHeight && isWater(above(p)));
    if (!touchesWater) return kOk;
    // Read before the writes below, which reset it to 0. Level 0 gives obsidian and level 3
    // cobblestone, while level 6 stays lava and still fizzes.
    const uint8_t level = blockMetadataAt(world, p);
    if (level == 0) {
        TRY(setBlockAndMetadata(world, p, block::kObsidian, 0));
    } else if (level <= 4) {
        TRY(setBlockAndMetadata(world, p, block::kCobblestone, 0));
    }
    // Both numbers are drawn even without a sound hook, so the world's random sequence does not
    // depend on whether sound is present.
    const float f1 = world.random.nextFloat();
    const float f2 = world.random.nextFloat();
    if (world.soundHook.present()) {
        // Draws of 0.75 and 0.25 give a pitch of 2.6 + 0.5 * 0.8 = 3.0.
        world.soundHook.playSound("random.fizz", {p.x + 0.5, p.y + 0.5, p.z + 0.5}, 0.5f, 2.6f + (f1 - f2) * 0.8f);
    }
    return kOk;
}

Result<void> breakExtendedBase(World& world, BlockPos head, uint8_t headMetadata) {
    // The head lies one step from its base in the facing direction, so stepping back from the head
    // finds the base.
    const BlockPos base = head - facingStep(headMetadata & 7);
    if (!inHeightRange(base.y)) return kOk;
    // Bit 8 marks the base as extended. Without it, or with another block there, the head goes
    // alone.
    if (!blockInfo(blockIdAt(world, base)).pistonBase || (blockMetadataAt(world, base) & 8) == 0) return kOk;
    // Must precede the removal, since the drop is worked out from the block and metadata still in
    // the world.
    queueBlockDrops(world, base);
    return setBlockAndMetadata(world, base, block::kAir, 0);
}

void queueBlockDrops(World& world, BlockPos p) {
    const uint8_t id = blockIdAt(world, p);
    if (id == block::kAir) return; // the drop table would hand out an item of air
    const ItemStack drop = blockDrops(id, blockMetadataAt(world, p), world.random);
    if (drop.present) world.pendingDrops.push_back({p, drop});
}

Result<void> scheduleBlockTick(World& world, BlockPos p, uint8_t id, uint32_t delay) {
    // A request too close to unloaded chunks is dropped with success and is not kept for later.
    if (!tickAreaLoaded(world, p)) return kOk;
    if (world.instantUpdates) {
        if (blockIdAt(world, p) != id) return kOk;
        return runInstantTick(world, p, id);
    }
    // A second request for the same position and id is ignored, so the earlier due time stands
    // even if the new delay is shorter.
    if (!world.scheduledTickSet.insert({p, id}).second) return kOk;
    // The due time is absolute: delay 30 at time 1000 gives 1030.
    world.scheduledTicks.push({world.time + static_cast<int64_t>(delay), p, id});
    return kOk;
}

Result<void> runBlockTick(World& world, BlockPos p, uint8_t id) {
    // The three tests go by the id passed in and do not look at the world again between steps.
    const BlockInfo& info = blockInfo(id);
    if (isLiquidMaterial(info.material)) TRY(tickFluid(world, p));
    if (info.falls) TRY(startFallingBlock(world, p));
    if (isTimedTickBlock(id)) TRY(runTimedBlockTick(world, p, id));
    return kOk;
}

bool blockTickAreaLoaded(World& world, BlockPos p) { return tickAreaLoaded(world, p); }

} // namespace quarrow
