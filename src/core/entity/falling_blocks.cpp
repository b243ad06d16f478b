/*
 * Moves each falling block by one tick and hands it to settle once it has landed or run out of
 * time. settle turns it back into a block or drops it as an item, and after that succeeds the
 * entity leaves the list.
 */
#include "core/entity/falling_blocks.h"

#include <vector>

#include "core/blocks/block_update.h"
#include "core/entity/item_drops.h"
#include "core/entity/movement.h"
#include "core/records/entity_store.h"
#include "core/registry/block_table.h"
#include "core/saturate.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr double kGravity = 0.04;
constexpr double kDrag = 0.98;

// Air, fire, portals, plants, snow layers and redstone parts give way to a
// landing block, and so do the liquids.
bool givesWay(uint8_t id) {
    const Material m = blockInfo(id).material;
    return !isSolidMaterial(m);
}

// A floor that is missing, air or liquid holds nothing up.
bool holdsUp(World& world, BlockPos p) {
    if (chunkAt(world, p) == nullptr) return false;
    const uint8_t id = blockIdAt(world, p);
    return id != 0 && !isLiquidMaterial(blockInfo(id).material);
}

Result<void> settle(World& world, const FallingBlock& f, bool timedOut) {
    const BlockPos at{floorToInt(f.base.pos.x), floorToInt(f.base.pos.y), floorToInt(f.base.pos.z)};
    if (!timedOut && givesWay(blockIdAt(world, at)) && holdsUp(world, below(at))) {
        return setBlockAndMetadata(world, at, f.blockId, 0);
    }
    return dropBlockItem(world.entities, at, ItemStack::of(f.blockId, 1), world.random);
}

} // namespace

Result<void> tickFallingBlocks(World& world) {
    std::vector<FallingBlock>& list = world.entities.fallingBlocks;
    for (size_t i = 0; i < list.size();) {
        FallingBlock& f = list[i];
        EntityBase& b = f.base;
        b.prevPos = b.pos;
        ++f.age;
        b.motion.y -= kGravity;
        moveEntity(b, world);
        b.motion = {b.motion.x * kDrag, b.motion.y * kDrag, b.motion.z * kDrag};
        // The age has been raised already, so a block still in the air gives up on the tick that
        // makes it 101.
        if (!b.onGround && f.age <= kFallingBlockMaxAge) {
            ++i;
            continue;
        }
        // The flag is true just for a block still in the air, so one that lands in the tick its
        // time runs out can still be placed. An error also ends the tick for the blocks after it.
        if (auto r = settle(world, f, !b.onGround); !r) return r;
        swapRemove(list, i);
    }
    return kOk;
}

} // namespace quarrow
