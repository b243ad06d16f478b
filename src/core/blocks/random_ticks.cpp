/*
 * Carries out random block changes: runRandomTick looks up the operation in the block's table row
 * and hands the position to the matching function. Those functions read light, neighbours and
 * metadata, gate the rarer changes with draws from world.random, and write the outcome back
 * through the block setters, so growth stages, moisture and column counters live in block
 * metadata. Saplings and crops first get the chance to drop when unsupported, and go on only if
 * they are still there. Since the draws share one generator, adding, removing or reordering one
 * shifts the results of later ticks.
 */
#include "core/blocks/random_ticks.h"

#include <cmath>

#include "core/blocks/block_drops.h"
#include "core/blocks/block_update.h"
#include "core/blocks/mechanisms.h"
#include "core/blocks/support.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/world/light.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr uint8_t kGrowthLight = 9;  // saplings and crops grow in this light or more
constexpr uint8_t kSaplingReady = 8; // a sapling's second successful draw grows the tree
constexpr uint8_t kMoistFarmland = 7;
constexpr int kFarmlandWaterReach = 4;
constexpr int kMaxColumnBelow = 2; // cactus and reed columns stop at three blocks
constexpr float kMinRainStrength = 0.2f;

// Above the world the block counts as air, opacity 0.
uint8_t opacityAt(World& world, BlockPos p) { return blockLightOpacity(blockIdAt(world, p)); }

uint8_t lightAbove(World& world, BlockPos p) { return effectiveLightValueAt(world, above(p)); }

// Reads the stored block light of the cell itself, not the effective light the growth rules use.
// Without a chunk it is 0, which keeps snow and ice from melting.
uint8_t storedBlockLight(World& world, BlockPos p) {
    Chunk* c = chunkAt(world, p);
    return c ? c->blockLightAt(blockIndexOf(p)) : 0;
}

bool isWater(uint8_t id) { return id == block::kFlowingWater || id == block::kStillWater; }

// Covers a 9 by 9 square centred on the farmland, on its own level and the one above, and stops at
// the first water found.
bool waterNearFarmland(World& world, BlockPos p) {
    for (int x = p.x - kFarmlandWaterReach; x <= p.x + kFarmlandWaterReach; ++x) {
        for (int z = p.z - kFarmlandWaterReach; z <= p.z + kFarmlandWaterReach; ++z) {
            if (isWater(blockIdAt(world, {x, p.y, z}))) return true;
            if (inHeightRange(p.y + 1) && isWater(blockIdAt(world, {x, p.y + 1, z}))) return true;
        }
    }
    return false;
}

// Climate in steps of 1/63, as the column's rain rule reads it.
float quantised(float v) { return std::floor(v * 63.0f) / 63.0f; }

// With humidity at most 1, a temperature below 0.5 is dry, as w then stays under 0.5 and one of
// the two w tests catches it. From 0.95 up, rain needs w of at least 0.2: temperature 0.97 with
// humidity 0.1 gives 0.097 and stays dry.
bool climateRains(float t, float h) {
    const float w = t * h;
    if (t < 0.1f) return false;
    if (w < 0.2f && (t < 0.5f || t >= 0.95f)) return false;
    if (w >= 0.2f && w <= 0.5f && t < 0.5f) return false;
    return true;
}

} // namespace

int topSolidOrLiquidY(const Chunk& c, int lx, int lz) {
    for (int y = kWorldHeight - 1; y >= 1; --y) {
        Material m = blockInfo(c.blockAt(blockIndex(lx, y, lz))).material;
        if (isSolidMaterial(m) || isLiquidMaterial(m)) return y;
    }
    return -1;
}

bool isRainingAt(World& world, BlockPos p) {
    if (!(rainStrengthNow(world) > kMinRainStrength)) return false;
    Chunk* c = chunkAt(world, p);
    if (c == nullptr) return false;
    const int column = columnIndex(p.x, p.z);
    if (p.y < c->heightMap[static_cast<size_t>(column)]) return false;
    if (p.y <= topSolidOrLiquidY(*c, p.x & 15, p.z & 15)) return false; // rain stops on that block
    // Rounding down can carry a value across a threshold: a stored temperature of 0.5 becomes
    // floor(31.5) / 63, about 0.492, and is judged as below 0.5.
    return climateRains(quantised(c->temperature[static_cast<size_t>(column)]),
                        quantised(c->humidity[static_cast<size_t>(column)]));
}

Result<void> tickGrass(World& world, BlockPos p, uint8_t) {
    const uint8_t light = lightAbove(world, p);
    if (light <= kGrassDarkLight) {
        if (opacityAt(world, above(p)) >= 3 && world.random.nextInt(4) == 0) {
            return setBlockAndMetadata(world, p, block::kDirt, 0);
        }
        return kOk;
    }
    if (light < kGrassSpreadLight) return kOk;
    // The offsets are drawn in separate statements because C++ does not fix the order in which
    // function arguments are evaluated. The target lies at most one block sideways and from three
    // below (dy 0) to one above (dy 4).
    const int dx = world.random.nextInt(3);
    const int dy = world.random.nextInt(5);
    const int dz = world.random.nextInt(3);
    const BlockPos t = p.offset(dx - 1, dy - 3, dz - 1);
    if (!inHeightRange(t.y) || blockIdAt(world, t) != block::kDirt) return kOk;
    if (lightAbove(world, t) < 4 || opacityAt(world, above(t)) > 2) return kOk;
    return setBlockAndMetadata(world, t, block::kGrass, 0);
}

Result<void> tickSapling(World& world, BlockPos p, uint8_t id, GrowTree growTree) {
    if (auto e = dropIfCannotStay(world, p, id); !e) return e;
    // The call above may have removed the sapling; going on would change the metadata of whatever
    // is there now.
    if (blockIdAt(world, p) != id) return kOk;
    if (lightAbove(world, p) < kGrowthLight) return kOk;
    if (world.random.nextInt(30) != 0) return kOk;
    const uint8_t m = blockMetadataAt(world, p);
    if ((m & kSaplingReady) == 0) return setBlockMetadata(world, p, m | kSaplingReady);
    return growTree(world, p);
}

Result<void> spreadMushroom(World& world, BlockPos p, uint8_t id) {
    if (world.random.nextInt(100) != 0) return kOk;
    const int dx = world.random.nextInt(3);
    const int a = world.random.nextInt(2);
    const int b = world.random.nextInt(2);
    const int dz = world.random.nextInt(3);
    // a - b gives -1, 0 or 1 with chances 1/4, 1/2 and 1/4, so half the tries stay level.
    const BlockPos t = p.offset(dx - 1, a - b, dz - 1);
    if (blockIdAt(world, t) != 0) return kOk;
    if (!canStay(world, t, id)) return kOk;
    world.random.nextInt(3); // two draws the spread makes and does not use
    world.random.nextInt(3);
    return setBlockAndMetadata(world, t, id, 0);
}

// Moist farmland in all nine cells gives 1 + 3 + 8 * 0.75 = 10; dry farmland gives 1 + 1 + 8 *
// 0.25 = 4.
float cropGrowthRate(World& world, BlockPos p) {
    float rate = 1.0f;
    for (int x = p.x - 1; x <= p.x + 1; ++x) {
        for (int z = p.z - 1; z <= p.z + 1; ++z) {
            const BlockPos below{x, p.y - 1, z};
            float gain = 0;
            if (blockIdAt(world, below) == block::kFarmland) gain = blockMetadataAt(world, below) != 0 ? 3.0f : 1.0f;
            if (x != p.x || z != p.z) gain *= 0.25f;
            rate += gain;
        }
    }
    auto crop = [&](int dx, int dz) { return blockIdAt(world, p.offset(dx, 0, dz)) == block::kCrops; };
    const bool diagonal = crop(-1, -1) || crop(1, -1) || crop(1, 1) || crop(-1, 1);
    const bool rows = (crop(-1, 0) || crop(1, 0)) && (crop(0, -1) || crop(0, 1));
    // Neighbours along a single axis cost nothing, so crops in separated rows keep the full rate.
    if (diagonal || rows) rate /= 2;
    return rate;
}

Result<void> tickCrops(World& world, BlockPos p, uint8_t id) {
    if (auto e = dropIfCannotStay(world, p, id); !e) return e;
    if (blockIdAt(world, p) != id) return kOk;
    if (lightAbove(world, p) < kGrowthLight) return kOk;
    const uint8_t stage = blockMetadataAt(world, p);
    if (stage >= 7) return kOk;
    // The rate lies between 0.5 and 10, so chance runs from 200 down to 10 and nextInt is never
    // given 0.
    const int chance = static_cast<int>(100.0f / cropGrowthRate(world, p));
    if (world.random.nextInt(chance) != 0) return kOk;
    return setBlockMetadata(world, p, static_cast<uint8_t>(stage + 1));
}

Result<void> tickFarmland(World& world, BlockPos p, uint8_t) {
    if (world.random.nextInt(5) != 0) return kOk;
    // Rain is asked for the cell above, because isRainingAt refuses cells at or below the column's
    // top solid or liquid block.
    if (waterNearFarmland(world, p) || isRainingAt(world, above(p))) {
        return setBlockMetadata(world, p, kMoistFarmland);
    }
    const uint8_t m = blockMetadataAt(world, p);
    // Without water, moisture 7 takes seven successful draws to reach 0, and an eighth makes dirt
    // unless crops stand on top.
    if (m != 0) return setBlockMetadata(world, p, static_cast<uint8_t>(m - 1));
    if (blockIdAt(world, above(p)) == block::kCrops) return kOk;
    return setBlockAndMetadata(world, p, block::kDirt, 0);
}

Result<void> farmlandNeighborChanged(World& world, BlockPos p, uint8_t) {
    if (!isSolidMaterial(blockInfo(blockIdAt(world, above(p))).material)) return kOk;
    return setBlockAndMetadata(world, p, block::kDirt, 0);
}

Result<void> meltBlock(World& world, BlockPos p, uint8_t id, uint8_t newId) {
    // The drop must be worked out before the write below, which replaces the metadata it depends
    // on.
    ItemStack drop = blockDrops(id, blockMetadataAt(world, p), world.random);
    if (drop.present) world.pendingDrops.push_back({p, drop});
    return setBlockAndMetadata(world, p, newId, 0);
}

Result<void> tickSnow(World& world, BlockPos p, uint8_t id) {
    if (storedBlockLight(world, p) < 12) return kOk;
    return meltBlock(world, p, id, 0);
}

Result<void> tickIce(World& world, BlockPos p, uint8_t id) {
    if (storedBlockLight(world, p) <= 8) return kOk;
    return meltBlock(world, p, id, block::kStillWater);
}

Result<void> growCactusOrReed(World& world, BlockPos p, uint8_t id) {
    const BlockPos top = above(p);
    if (inHeightRange(top.y) && blockIdAt(world, top) != 0) return kOk;
    int below = 0;
    while (below < kMaxColumnBelow && blockIdAt(world, p.offset(0, -1 - below, 0)) == id) ++below;
    if (below >= kMaxColumnBelow) return kOk;
    // Metadata counts ticks on the column's top block: fifteen raise it from 0 to 15 and the
    // sixteenth grows a new block.
    const uint8_t m = blockMetadataAt(world, p);
    if (m != 15) return setBlockMetadata(world, p, static_cast<uint8_t>(m + 1));
    // The new block is written before the counter is cleared, so a failed write leaves the counter
    // at 15 and a later tick can try again.
    if (auto e = setBlockAndMetadata(world, top, id, 0); !e) return e;
    return setBlockMetadata(world, p, 0);
}

Result<void> tickLockedChest(World& world, BlockPos p, uint8_t) { return setBlockAndMetadata(world, p, 0, 0); }

Result<void> runRandomTick(World& world, BlockPos p, uint8_t id, GrowTree growTree) {
    switch (blockInfo(id).randomTickOp) {
    case RandomTickOp::None: return kOk;
    case RandomTickOp::TickGrass: return tickGrass(world, p, id);
    case RandomTickOp::TickSapling: return tickSapling(world, p, id, growTree);
    case RandomTickOp::SpreadMushroom: return spreadMushroom(world, p, id);
    case RandomTickOp::TickCrops: return tickCrops(world, p, id);
    case RandomTickOp::TickFarmland: return tickFarmland(world, p, id);
    case RandomTickOp::TickSnow: return tickSnow(world, p, id);
    case RandomTickOp::TickIce: return tickIce(world, p, id);
    case RandomTickOp::GrowCactusOrReed: return growCactusOrReed(world, p, id);
    case RandomTickOp::TickLockedChest: return tickLockedChest(world, p, id);
    case RandomTickOp::DropIfCannotStay: return dropIfCannotStay(world, p, id);
    }
    return kOk;
}

} // namespace quarrow
