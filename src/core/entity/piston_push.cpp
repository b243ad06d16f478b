/*
 * Shoves players, mobs and dropped items that overlap a block in mid-move along the piston's
 * facing. pushEntitiesByPiston places the block's shape at its current offset and tests each
 * entity's box against it, and moveEntity carries those that overlap. Mobs and items go through
 * shove, which sets their own motion aside; players move with theirs added in.
 */
#include "core/entity/piston_push.h"

#include "core/blocks/pistons.h"
#include "core/entity/movement.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/world/collision.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

// Blocks that carry nothing along: nothing to stand on or be shoved by.
bool pushesEntities(uint8_t id) {
    switch (id) {
    case block::kLadder: return true;
    case block::kAir:
    case block::kWeb:
    case block::kMovingPiston:
    case block::kStonePlate:
    case block::kWoodPlate:
    case block::kSignPost:
    case block::kWallSign: return false;
    default: return isSolidMaterial(blockInfo(id).material);
    }
}

// Moves the entity by v alone, its own motion set aside.
void shove(EntityBase& e, World& world, Vec3 v) {
    // Put back whole afterwards, so whatever moveEntity does to the motion during the shove is
    // dropped.
    const Vec3 own = e.motion;
    e.motion = v;
    moveEntity(e, world);
    e.motion = own;
}

} // namespace

void pushEntitiesByPiston(World& world, BlockPos pos, const PistonMove& move, float progress, float amount) {
    if (!pushesEntities(move.blockId)) return;
    // The offset shrinks to 0 as progress reaches 1. At progress 0.25 an extending block sits 0.75
    // behind pos, and a retracting one 0.75 ahead of it along the facing.
    const float f = move.extending ? progress - 1.0f : 1.0f - progress;
    const BlockPos step = facingStep(move.facing);
    const ShapeBox s = blockShapeBounds(move.blockId, move.metadata);
    const double ox = pos.x + double{f} * step.x, oy = pos.y + double{f} * step.y, oz = pos.z + double{f} * step.z;
    const Box pusher{ox + s.minX, oy + s.minY, oz + s.minZ, ox + s.maxX, oy + s.maxY, oz + s.maxZ};
    const Vec3 v{static_cast<double>(step.x) * amount, static_cast<double>(step.y) * amount,
                 static_cast<double>(step.z) * amount};

    for (PlayerEntity* player : world.playerEntities) {
        EntityBase& b = player->base;
        if (!b.box().intersects(pusher)) continue;
        // The player moves by its own motion plus v, and v is then taken off what moveEntity left,
        // so changes made by the move are kept.
        b.motion = {b.motion.x + v.x, b.motion.y + v.y, b.motion.z + v.z};
        moveEntity(b, world);
        b.motion = {b.motion.x - v.x, b.motion.y - v.y, b.motion.z - v.z};
    }
    // Indexed: moving an entity never changes the lists, but the walk stays valid if it did.
    for (size_t i = 0; i < world.entities.mobs.size(); ++i) {
        EntityBase& b = world.entities.mobs[i].mob->base;
        if (b.box().intersects(pusher)) shove(b, world, v);
    }
    for (size_t i = 0; i < world.entities.items.size(); ++i) {
        EntityBase& b = world.entities.items[i].base;
        if (b.box().intersects(pusher)) shove(b, world, v);
    }
}

} // namespace quarrow
