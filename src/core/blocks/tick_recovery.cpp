// Rebuilding the pending ticks of a loaded chunk from its blocks.
#include "core/blocks/tick_recovery.h"

#include <array>
#include <utility>

#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/blocks/block_update.h"
#include "core/blocks/redstone.h"
#include "core/blocks/redstone_components.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

bool fallsOnto(uint8_t below) {
    const Material m = blockInfo(below).material;
    return below == block::kAir || m == Material::Water || m == Material::Lava;
}

// The delay of the tick the block at p is waiting for, or 0 when it waits
// for none. below is the id under it (air under y 0).
uint32_t pendingDelay(World& world, BlockPos p, uint8_t id, uint8_t m, uint8_t below) {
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
        return blockInfo(id).falls && fallsOnto(below) ? blockInfo(id).tickRate : 0;
    }
}

// Ids pendingDelay can answer non-zero for; every other cell is skipped
// without a lookup.
std::array<bool, 256> candidateIds() {
    std::array<bool, 256> table{};
    for (uint8_t id : {block::kButton, block::kDetectorRail, block::kStonePlate, block::kWoodPlate,
                       block::kFlowingWater, block::kFlowingLava, block::kGlowingRedstoneOre,
                       block::kRedstoneTorchOff, block::kRedstoneTorchOn, block::kRepeaterOff, block::kRepeaterOn}) {
        table[id] = true;
    }
    for (int id = 0; id < 256; ++id) {
        if (blockInfo(static_cast<uint8_t>(id)).falls) table[static_cast<size_t>(id)] = true;
    }
    return table;
}

// Local columns lo..hi on each axis, both ends included.
struct ColumnRange {
    int loX, hiX, loZ, hiZ;
};

// The first y at or above from whose id is a candidate; kWorldHeight when none.
int nextCandidate(const uint8_t* column, int from, const std::array<bool, 256>& candidate) {
    while (from < kWorldHeight && !candidate[column[from]]) ++from;
    return from;
}

Result<void> rescheduleColumns(World& world, const Chunk& chunk, ColumnRange r) {
    static const std::array<bool, 256> kCandidate = candidateIds();
    for (int lx = r.loX; lx <= r.hiX; ++lx) {
        for (int lz = r.loZ; lz <= r.hiZ; ++lz) {
            const int column = blockIndex(lx, 0, lz);
            const uint8_t* ids = chunk.blocks.data() + column;
            for (int y = nextCandidate(ids, 0, kCandidate); y < kWorldHeight; y = nextCandidate(ids, y + 1, kCandidate)) {
                const BlockPos p{chunk.cx * 16 + lx, y, chunk.cz * 16 + lz};
                const uint8_t below = y > 0 ? ids[y - 1] : block::kAir;
                const uint32_t delay = pendingDelay(world, p, ids[y], chunk.metadataAt(column + y), below);
                if (delay == 0 || !blockTickAreaLoaded(world, p)) continue;
                if (auto res = scheduleBlockTick(world, p, ids[y], delay); !res) return res;
            }
        }
    }
    return kOk;
}

// The local columns on one axis of a neighbour at offset d whose tick area
// reaches into the chunk at offset 0.
constexpr std::pair<int, int> reachingColumns(int d) {
    if (d < 0) return {16 - kTickReach, 15};
    if (d > 0) return {0, kTickReach - 1};
    return {0, 15};
}

} // namespace

Result<void> rescheduleLoadedChunkTicks(World& world, Chunk& chunk) {
    // A neighbour's border blocks may have waited for this chunk to complete their area.
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dz = -1; dz <= 1; ++dz) {
            const Chunk* c = getChunk(world, chunk.cx + dx, chunk.cz + dz);
            if (c == nullptr) continue;
            const auto [loX, hiX] = reachingColumns(dx);
            const auto [loZ, hiZ] = reachingColumns(dz);
            if (auto r = rescheduleColumns(world, *c, {loX, hiX, loZ, hiZ}); !r) return r;
        }
    }
    return kOk;
}

} // namespace quarrow
