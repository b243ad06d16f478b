// The scheduled tick of blocks that fall.
#include "core/blocks/falling.h"

#include "core/blocks/block_update.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

// Air and liquids let a block fall through; outside the world counts as air.
bool canFallInto(World& world, BlockPos p) {
    const uint8_t id = blockIdAt(world, p);
    if (id == block::kAir) return true;
    const Material m = blockInfo(id).material;
    return m == Material::Water || m == Material::Lava;
}

// Checks the square of chunks within kFallingEntityReach of the block. With a reach of 32 and x =
// 5, the chunk range is -27 >> 4 = -2 to 37 >> 4 = 2, so one missing chunk out of 25 rules the
// entity out.
bool entityReachLoaded(World& world, BlockPos p) {
    for (int32_t cx = (p.x - kFallingEntityReach) >> 4; cx <= (p.x + kFallingEntityReach) >> 4; ++cx) {
        for (int32_t cz = (p.z - kFallingEntityReach) >> 4; cz <= (p.z + kFallingEntityReach) >> 4; ++cz) {
            if (getChunk(world, cx, cz) == nullptr) return false;
        }
    }
    return true;
}

Result<void> fallAtOnce(World& world, BlockPos p, uint8_t id) {
    if (auto r = setBlockAndMetadata(world, p, block::kAir, 0); !r) return r;
    // Looks one cell ahead and stops at the last open one: from y = 10 with a solid block at y =
    // 6, the block is written at y = 7.
    for (int32_t y = p.y; y > 0; --y) {
        if (!canFallInto(world, {p.x, y - 1, p.z})) return setBlockAndMetadata(world, {p.x, y, p.z}, id, 0);
    }
    return kOk; // fell out of the world
}

} // namespace

Result<void> startFallingBlock(World& world, BlockPos p) {
    if (p.y < 0) return kOk;
    if (!canFallInto(world, below(p))) return kOk;
    // The id must be read before either path clears the cell, since both need it to put the block
    // down again.
    const uint8_t id = blockIdAt(world, p);
    if (world.instantUpdates || !entityReachLoaded(world, p)) return fallAtOnce(world, p, id);
    world.pendingFallingBlocks.push_back({p, id});
    return setBlockAndMetadata(world, p, block::kAir, 0);
}

} // namespace quarrow
