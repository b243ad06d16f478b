// Rebuilding the pending ticks of a loaded chunk from its blocks.
#include "core/blocks/tick_recovery.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/blocks/block_update.h"
#include "core/blocks/redstone.h"
#include "core/blocks/redstone_components.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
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
    case block::kDetectorRail: return (m & 8) ? kPressedTicks : 0;
    case block::kStonePlate:
    case block::kWoodPlate: return m != 0 ? kPressedTicks : 0;
    case block::kFlowingWater:
    case block::kFlowingLava:
    case block::kGlowingRedstoneOre:
    case block::kRedstoneTorchOff:
    case block::kRedstoneTorchOn: return blockInfo(id).tickRate; // each tick re-reads the state it acts on
    case block::kRepeaterOff:
    case block::kRepeaterOn:
        // An unlit repeater's tick lights it unconditionally: only one whose
        // input disagrees with its state was waiting.
        return (id == block::kRepeaterOn) != isRepeaterInputPowered(world, p, m) ? repeaterDelay(m) : 0;
    default: return blockInfo(id).falls && fallsOnto(below) ? blockInfo(id).tickRate : 0;
    }
}

// Ids pendingDelay can answer non-zero for; every other cell is skipped
// without a lookup. Up to kListed of them are also kept as a list, so that
// sixteen cells at a time are told apart from all of them at once.
constexpr size_t kListed = 16;
using Cells = uint8_t __attribute__((vector_size(16)));
static_assert(kWorldHeight % sizeof(Cells) == 0);

struct Candidates {
    std::array<bool, 256> table{};
    std::array<Cells, kListed> listed{}; // each id in all sixteen lanes
    size_t count = 0;                    // listed ids; more than kListed: none listed
};

std::array<bool, 256> candidateIds() {
    std::array<bool, 256> table{};
    for (uint8_t id : {block::kButton, block::kDetectorRail, block::kStonePlate, block::kWoodPlate,
                       block::kFlowingWater, block::kFlowingLava, block::kGlowingRedstoneOre, block::kRedstoneTorchOff,
                       block::kRedstoneTorchOn, block::kRepeaterOff, block::kRepeaterOn}) {
        table[id] = true;
    }
    for (int id = 0; id < 256; ++id) {
        if (blockInfo(static_cast<uint8_t>(id)).falls) table[static_cast<size_t>(id)] = true;
    }
    return table;
}

Candidates makeCandidates() {
    Candidates c;
    c.table = candidateIds();
    for (int id = 0; id < 256; ++id) {
        if (!c.table[static_cast<size_t>(id)]) continue;
        if (c.count < kListed) c.listed[c.count] = Cells{} + static_cast<uint8_t>(id);
        ++c.count;
    }
    // The list is always tested whole: its unused places repeat the first id.
    for (size_t i = c.count; i < kListed && c.count > 0; ++i) c.listed[i] = c.listed[0];
    return c;
}

// True when one of the sixteen cells from `cells` may hold a candidate.
bool anyCandidate(const uint8_t* cells, const Candidates& c) {
    if (c.count > kListed || c.count == 0) return c.count != 0;
    Cells v;
    std::memcpy(&v, cells, sizeof v);
    Cells hit{};
    for (size_t i = 0; i < kListed; ++i) hit |= static_cast<Cells>(v == c.listed[i]);
    uint64_t halves[2];
    std::memcpy(halves, &hit, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// Local columns lo..hi on each axis, both ends included.
struct ColumnRange {
    int loX, hiX, loZ, hiZ;
};

// Cells bottom to top, as the ticks were first scheduled.
Result<void> rescheduleColumns(World& world, const Chunk& chunk, ColumnRange r) {
    static const Candidates kCandidates = makeCandidates();
    for (int lx = r.loX; lx <= r.hiX; ++lx) {
        for (int lz = r.loZ; lz <= r.hiZ; ++lz) {
            const int column = blockIndex(lx, 0, lz);
            const uint8_t* ids = chunk.blocks.data() + column;
            for (int run = 0; run < kWorldHeight; run += static_cast<int>(sizeof(Cells))) {
                if (!anyCandidate(ids + run, kCandidates)) continue;
                for (int y = run; y < run + static_cast<int>(sizeof(Cells)); ++y) {
                    if (!kCandidates.table[ids[y]]) continue;
                    const BlockPos p{chunk.cx * 16 + lx, y, chunk.cz * 16 + lz};
                    const uint8_t below = y > 0 ? ids[y - 1] : block::kAir;
                    const uint32_t delay = pendingDelay(world, p, ids[y], chunk.metadataAt(column + y), below);
                    if (delay == 0 || !blockTickAreaLoaded(world, p)) continue;
                    if (auto res = scheduleBlockTick(world, p, ids[y], delay); !res) return res;
                }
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
