// Rebuilding the pending ticks of a loaded chunk from its blocks.
#include "core/blocks/tick_recovery.h"

#include "core/blocks/block_table.h"
#include "core/blocks/block_update.h"
#include "core/blocks/redstone.h"
#include "core/blocks/redstone_components.h"
#include "core/blocks/block_ids.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

bool fallsFrom(World& world, BlockPos p) {
    const uint8_t below = blockIdAt(world, p.offset(0, -1, 0));
    const Material m = blockInfo(below).material;
    return below == block::kAir || m == Material::Water || m == Material::Lava;
}

// The delay of the tick the block at p is waiting for, or 0 when it waits for none.
uint32_t pendingDelay(World& world, BlockPos p, uint8_t id, uint8_t m) {
    switch (id) {
    case block::kButton:
    case block::kDetectorRail:
        return (m & 8) ? kPressedTicks : 0;
    case block::kStonePlate:
    case block::kWoodPlate:
        return m != 0 ? kPressedTicks : 0;
    case block::kFlowingWater:
    case block::kFlowingLava:
    case block::kGlowingRedstoneOre:
    case block::kRedstoneTorchOff:
    case block::kRedstoneTorchOn:
        return blockInfo(id).tickRate; // each tick re-reads the state it acts on
    case block::kRepeaterOff:
    case block::kRepeaterOn:
        // An unlit repeater's tick lights it unconditionally: only one whose
        // input disagrees with its state was waiting.
        return (id == block::kRepeaterOn) != isRepeaterInputPowered(world, p, m) ? repeaterDelay(m) : 0;
    default:
        return blockInfo(id).falls && fallsFrom(world, p) ? blockInfo(id).tickRate : 0;
    }
}

Result<void> rescheduleChunk(World& world, const Chunk& chunk) {
    for (int lx = 0; lx < 16; ++lx) {
        for (int lz = 0; lz < 16; ++lz) {
            for (int y = 0; y < kWorldHeight; ++y) {
                const int index = blockIndex(lx, y, lz);
                const uint8_t id = chunk.blockAt(index);
                if (id == block::kAir) continue;
                const BlockPos p{chunk.cx * 16 + lx, y, chunk.cz * 16 + lz};
                const uint32_t delay = pendingDelay(world, p, id, chunk.metadataAt(index));
                if (delay == 0 || !blockTickAreaLoaded(world, p)) continue;
                if (auto r = scheduleBlockTick(world, p, id, delay); !r) return r;
            }
        }
    }
    return kOk;
}

} // namespace

Result<void> rescheduleLoadedChunkTicks(World& world, Chunk& chunk) {
    // A neighbour's border blocks may have waited for this chunk to complete their area.
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dz = -1; dz <= 1; ++dz) {
            const Chunk* c = getChunk(world, chunk.cx + dx, chunk.cz + dz);
            if (c == nullptr) continue;
            if (auto r = rescheduleChunk(world, *c); !r) return r;
        }
    }
    return kOk;
}

} // namespace quarrow
