/*
 * Finds what the player looks at by casting one ray from the eye, first through the blocks and
 * then against entity boxes. The block hit is needed first, because its distance shortens the
 * entity ray and so keeps entities behind a wall out of the result. Best carries the winner across
 * the lists, so their order decides ties.
 */
#include "core/player/target_picking.h"

#include <algorithm>

#include "core/player/player.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

Box grown(const EntityBase& b) {
    const double hw = b.width / 2 + kPickMargin;
    return {b.pos.x - hw, b.pos.y - kPickMargin, b.pos.z - hw, b.pos.x + hw, b.pos.y + b.height + kPickMargin,
            b.pos.z + hw};
}

struct Best {
    std::optional<EntityTarget> target;
    double distance = 0;
    // The strict comparison keeps the earlier of two equal non-zero distances. A stored 0 yields
    // even to a farther hit: offers of 0, 2.5 and 1.5 end at 1.5.
    void offer(std::optional<double> d, EntityTarget t) {
        if (!d) return;
        if (!target || distance == 0 || *d < distance) {
            target = t;
            distance = *d;
        }
    }
};

bool inside(Vec3 p, const Box& b) {
    return p.x >= b.minX && p.x <= b.maxX && p.y >= b.minY && p.y <= b.maxY && p.z >= b.minZ && p.z <= b.maxZ;
}

// One axis of the slab test; false when the ray misses the slab.
bool clipAxis(double eye, double dir, double min, double max, double& lo, double& hi) {
    // A ray parallel to the slab would divide by zero, so the eye's position alone decides.
    // Otherwise the result is true even if lo has passed hi, which the caller tests after all
    // three axes.
    if (dir == 0) return eye >= min && eye <= max;
    double t1 = (min - eye) / dir, t2 = (max - eye) / dir;
    if (t1 > t2) std::swap(t1, t2);
    lo = std::max(lo, t1);
    hi = std::min(hi, t2);
    return true;
}

} // namespace

BlockHit pickBlock(World& world, const PlayerEntity& player) {
    return rayTraceBlocks(world, eyePoint(player), lookDirection(player), kBlockReach, RayBlocks::Visible,
                          RayLiquids::PassThrough);
}

std::optional<double> rayEntersBox(Vec3 eye, Vec3 d, const Box& b, double reach) {
    if (inside(eye, b)) return 0.0;
    // Starting lo at 0 rules out boxes behind the eye. Looking along +x from x 0 with reach 3, a
    // box from x 2 to 5 leaves lo 2 and hi 3, so the result is 2.
    double lo = 0, hi = reach;
    if (!clipAxis(eye.x, d.x, b.minX, b.maxX, lo, hi) || !clipAxis(eye.y, d.y, b.minY, b.maxY, lo, hi) ||
        !clipAxis(eye.z, d.z, b.minZ, b.maxZ, lo, hi)) {
        return std::nullopt;
    }
    if (lo > hi) return std::nullopt;
    return lo;
}

std::optional<EntityTarget> pickTarget(World& world, const PlayerEntity& player,
                                       std::span<PlayerEntity* const> otherPlayers) {
    const Vec3 eye = eyePoint(player);
    const Vec3 dir = lookDirection(player);
    const BlockHit block = pickBlock(world, player);
    // A block at distance 2 cuts the reach to 2; one at 4 leaves it at 3.
    const double reach = block.present && block.distance < kEntityReach ? block.distance : kEntityReach;
    const EntityStore& s = world.entities;
    Best best;
    for (const PaintingEntity& p : s.paintings) {
        best.offer(rayEntersBox(eye, dir, p.box, reach), {p.entityId, TargetKind::Painting});
    }
    for (const MinecartEntity& c : s.minecarts) {
        if (!c.dead) best.offer(rayEntersBox(eye, dir, grown(c.base), reach), {c.base.entityId, TargetKind::Minecart});
    }
    for (const BoatEntity& b : s.boats) {
        if (!b.dead) best.offer(rayEntersBox(eye, dir, grown(b.base), reach), {b.base.entityId, TargetKind::Boat});
    }
    for (const MobEntry& e : s.mobs) {
        const MobBase& m = *e.mob;
        if (!m.dead && m.health >= 1) {
            best.offer(rayEntersBox(eye, dir, grown(m.base), reach), {m.base.entityId, TargetKind::Mob});
        }
    }
    for (const PlayerEntity* p : otherPlayers) {
        if (p != nullptr && p->health >= 1) {
            best.offer(rayEntersBox(eye, dir, grown(p->base), reach), {p->base.entityId, TargetKind::Player});
        }
    }
    return best.target;
}

} // namespace quarrow
