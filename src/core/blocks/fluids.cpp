/*
 * Runs the scheduled tick of one liquid cell. tickFluid first settles a source or recomputes a
 * flowing level from the neighbours, then uses that result to flow down or, failing that, to
 * spread sideways; one tick never does both. The sideways step asks a depth-limited search which
 * directions lead soonest to a drop and floods only the cheapest. The level lives in the block
 * metadata, so the recompute has to come before the spread that depends on it.
 */
#include "core/blocks/fluids.h"

#include <algorithm>
#include <limits>

#include "core/blocks/block_update.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

// Directions 0 x-1, 1 x+1, 2 z-1, 3 z+1; the opposite of d is d ^ 1.
constexpr int kDirDx[4] = {-1, 1, 0, 0};
constexpr int kDirDz[4] = {0, 0, -1, 1};

BlockPos step(BlockPos p, int d) { return p.offset(kDirDx[d], 0, kDirDz[d]); }

Material materialOf(Liquid liquid) { return liquid == Liquid::Water ? Material::Water : Material::Lava; }
uint8_t flowingId(Liquid liquid) { return liquid == Liquid::Water ? block::kFlowingWater : block::kFlowingLava; }
uint8_t stillId(Liquid liquid) { return liquid == Liquid::Water ? block::kStillWater : block::kStillLava; }

// Lava in the overworld thins twice as fast and so reaches half as far.
int levelStep(const World& world, Liquid liquid) {
    return liquid == Liquid::Lava && world.dimension == Dimension::Overworld ? 2 : 1;
}

Material materialAt(World& world, BlockPos p) { return blockInfo(blockIdAt(world, p)).material; }

// Reed stops a liquid whatever its material says.
bool blocksFlow(uint8_t id) { return id == block::kReed || isSolidMaterial(blockInfo(id).material); }
bool blocksFlowAt(World& world, BlockPos p) { return blocksFlow(blockIdAt(world, p)); }

// Either id of the liquid counts, flowing or still, as long as its level is 0.
bool isSourceOf(World& world, BlockPos p, Liquid liquid) {
    return materialAt(world, p) == materialOf(liquid) && blockMetadataAt(world, p) == 0;
}

// What the four side neighbours offer a cell. When any is false, smallestLevel still holds the int
// maximum and must not be added to.
struct Neighbourhood {
    int smallestLevel = std::numeric_limits<int>::max(); // falling neighbours count as 0
    int sources = 0;
    bool any = false;
};

Neighbourhood surveyNeighbours(World& world, BlockPos p, Liquid liquid) {
    Neighbourhood n;
    for (int d = 0; d < 4; ++d) {
        const BlockPos q = step(p, d);
        if (materialAt(world, q) != materialOf(liquid)) continue;
        int level = blockMetadataAt(world, q);
        // Counted before falling levels are mapped to 0, so a falling neighbour feeds the cell
        // like a source but does not help form a new one.
        if (level == 0) ++n.sources;
        if (level >= 8) level = 0;
        n.smallestLevel = std::min(n.smallestLevel, level);
        n.any = true;
    }
    return n;
}

// The level a flowing block should have now; -1 when it dries up.
int renewedLevel(World& world, BlockPos p, Liquid liquid, int levelStepSize) {
    const Neighbourhood n = surveyNeighbours(world, p, liquid);
    // Water beside levels 2 and 5 gets 2 + 1 = 3. Overworld lava beside level 6 gets 6 + 2 = 8,
    // which is past the thinnest level and so dries up.
    int level = n.any ? n.smallestLevel + levelStepSize : -1;
    if (level >= 8) level = -1;
    // The same liquid above overrides the sides: level 3 above gives 11 here, while 11 above is
    // passed on unchanged.
    if (p.y < kWorldHeight - 1 && materialAt(world, above(p)) == materialOf(liquid)) {
        const int aboveLevel = blockMetadataAt(world, above(p));
        level = aboveLevel >= 8 ? aboveLevel : aboveLevel + 8;
    }
    // Two water sources at the sides turn the cell into a source when it rests on solid ground or
    // on another water source. This comes last and so wins over the falling level from above.
    if (liquid == Liquid::Water && n.sources >= 2) {
        const BlockPos under = below(p);
        const uint8_t underId = blockIdAt(world, under);
        const bool restsOnSource =
            (underId == block::kFlowingWater || underId == block::kStillWater) && blockMetadataAt(world, under) == 0;
        if (isSolidMaterial(blockInfo(underId).material) || restsOnSource) level = 0;
    }
    return level;
}

// A flowing block's new level from its neighbours: it drains, is held back
// (lava, at random) or settles still; returns the level the spreading uses.
Result<int> updateFlowingLevel(World& world, BlockPos p, Liquid liquid, int level) {
    const int stepSize = levelStep(world, liquid);
    int next = renewedLevel(world, p, liquid, stepSize);
    bool heldBack = false;
    // Lava about to get thinner does so in one tick out of four on average. Drying up (-1) and
    // turning into falling lava (8 and up) do not wait.
    if (liquid == Liquid::Lava && level < 8 && next > level && next <= 7 && world.random.nextInt(4) != 0) {
        next = level;
        heldBack = true;
    }
    const uint8_t flowing = flowingId(liquid);
    const uint32_t rate = blockInfo(flowing).tickRate;
    if (next != level) {
        // The cell becomes air, but -1 is still returned so that tickFluid can feed the cell below
        // once more.
        if (next < 0) {
            TRY(setBlockAndMetadata(world, p, block::kAir, 0));
        } else {
            TRY(setBlockMetadata(world, p, static_cast<uint8_t>(next)));
            // The level moved, so the cell stays flowing and looks again after its tick rate; it
            // settles once a tick leaves the level unchanged.
            TRY(scheduleBlockTick(world, p, flowing, rate));
            TRY(notifyNeighbors(world, p, flowing));
        }
    } else if (heldBack) {
        // Held lava tries again later; without a tick it would stay flowing and never recede.
        TRY(scheduleBlockTick(world, p, flowing, rate));
    } else {
        TRY(settleFluid(world, p, liquid));
    }
    return next;
}

Result<void> spreadSideways(World& world, BlockPos p, Liquid liquid, int spreadLevel) {
    const std::array<uint32_t, 4> costs = fluidSpreadCosts(world, p, liquid);
    // Every direction that ties for the lowest cost is flooded. With no drop in reach all four
    // cost kNoFlowPath, so the liquid spreads evenly.
    const uint32_t best = *std::min_element(costs.begin(), costs.end());
    for (int d = 0; d < 4; ++d) {
        if (costs[static_cast<size_t>(d)] != best) continue;
        const BlockPos n = step(p, d);
        // Walls and sources also cost kNoFlowPath and can tie for best, so each target still needs
        // this test.
        if (!canFlowInto(world, n, liquid)) continue;
        // Water washes away what it floods; lava destroys it.
        if (liquid == Liquid::Water && blockIdAt(world, n) != block::kAir) queueBlockDrops(world, n);
        TRY(setBlockAndMetadata(world, n, flowingId(liquid), static_cast<uint8_t>(spreadLevel)));
    }
    return kOk;
}

} // namespace

bool canFlowInto(World& world, BlockPos p, Liquid liquid) {
    const uint8_t id = blockIdAt(world, p);
    if (id == block::kFlowingLava || id == block::kStillLava) return false;
    // A cell already holding this liquid is refused, so spreading never overwrites its level.
    if (blockInfo(id).material == materialOf(liquid)) return false;
    return !blocksFlow(id);
}

Result<void> settleFluid(World& world, BlockPos p, Liquid liquid) {
    Chunk* chunk = chunkAt(world, p);
    if (chunk == nullptr) return kOk;
    // Writing the id straight to the chunk leaves the metadata alone, so the modified mark, the
    // change list and the render hook have to be handled here too.
    chunk->setBlockId(blockIndexOf(p), stillId(liquid));
    chunk->markModified();
    world.changedPositions.push_back(p);
    if (world.renderHook.present()) return world.renderHook.blockChanged(p);
    return kOk;
}

// Recursive search that branches up to three ways per step. The first call has depth 1 and
// recursion stops after depth 4, which bounds the work.
uint32_t fluidFlowCost(World& world, BlockPos p, Liquid liquid, uint32_t depth, int fromDirection) {
    uint32_t result = kNoFlowPath;
    for (int d = 0; d < 4; ++d) {
        // Entered by stepping x+ (1), the search skips 1 ^ 1 = 0, the way back.
        if (d == (fromDirection ^ 1)) continue;
        const BlockPos n = step(p, d);
        if (blocksFlowAt(world, n) || isSourceOf(world, n, liquid) || chunkAt(world, n) == nullptr) continue;
        // Returning at once is enough, because a path found deeper would cost at least depth + 1.
        if (!blocksFlowAt(world, below(n))) return depth;
        if (depth <= 3) result = std::min(result, fluidFlowCost(world, n, liquid, depth + 1, d));
    }
    return result;
}

std::array<uint32_t, 4> fluidSpreadCosts(World& world, BlockPos p, Liquid liquid) {
    std::array<uint32_t, 4> costs{};
    for (int d = 0; d < 4; ++d) {
        const BlockPos n = step(p, d);
        uint32_t& cost = costs[static_cast<size_t>(d)];
        if (blocksFlowAt(world, n) || isSourceOf(world, n, liquid)) {
            cost = kNoFlowPath;
        } else if (!blocksFlowAt(world, below(n))) {
            // The drop is right beside p. If it lies one cell further on, fluidFlowCost returns 1,
            // so the nearer one wins.
            cost = 0;
        } else {
            cost = fluidFlowCost(world, n, liquid, 1, d);
        }
    }
    return costs;
}

Result<void> tickFluid(World& world, BlockPos p) {
    const uint8_t id = blockIdAt(world, p);
    if (id < block::kFlowingWater || id > block::kStillLava) return kOk;
    const Liquid liquid = id <= block::kStillWater ? Liquid::Water : Liquid::Lava;
    const int level = blockMetadataAt(world, p);
    int current = 0;
    // A source does not depend on its neighbours: it turns still and goes on with current at 0.
    if (level == 0) {
        TRY(settleFluid(world, p, liquid));
    } else {
        auto updated = updateFlowingLevel(world, p, liquid, level);
        if (!updated) return std::unexpected(updated.error());
        current = *updated;
    }

    const BlockPos under = below(p);
    if (canFlowInto(world, under, liquid)) {
        // A block that just dried up still feeds the cell below with level 7.
        const int fallLevel = current >= 8 ? current : current + 8;
        return setBlockAndMetadata(world, under, flowingId(liquid), static_cast<uint8_t>(fallLevel));
    }
    // A thinned or falling liquid spreads only once something blocks it from below, so a falling
    // column stays narrow until it lands. A source spreads regardless.
    if (current < 0 || (current != 0 && !blocksFlowAt(world, under))) return kOk;
    // A landed fall starts again at level 1, even for overworld lava. Otherwise the level grows by
    // one step, and the spread ends where it would pass 7, as with water at 7 or overworld lava at
    // 6.
    const int spreadLevel = current >= 8 ? 1 : current + levelStep(world, liquid);
    if (spreadLevel > 7) return kOk;
    return spreadSideways(world, p, liquid, spreadLevel);
}

} // namespace quarrow
