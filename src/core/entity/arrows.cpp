// Arrows: in flight they pass through everything but the blocks that stop
// a projectile and the mobs and players in their way; stuck, they wait for
// their block to change, for a player to take them back, or for time.
#include <cmath>
#include <vector>

#include "core/blocks/inventory.h"
#include "core/entity/combat.h"
#include "core/entity/projectile_flight.h"
#include "core/entity/projectiles.h"
#include "core/random.h"
#include "core/records/damage.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/registry/block_table.h"
#include "core/registry/item_ids.h"
#include "core/world/collision.h"
#include "core/world/ray_trace.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr int32_t kArrowDamage = 4;
constexpr int32_t kImpactShake = 7;
constexpr int32_t kCountedUnderResistance = 11; // a player this fresh from a hit still feels an arrow
constexpr int32_t kCountedBelowLastDamage = 4;
constexpr float kBounceFactor = -0.1f;
constexpr float kBackOff = 0.05f; // a stuck arrow sits this far back from where it struck
constexpr uint16_t kPickedUpDelay = 10;

// Arrow damage to a player by difficulty: none in peaceful.
constexpr int32_t kPlayerArrowDamage[4] = {0, 2, 4, 6};

// An arrow sticks only in solid materials: not in air, fire, portals,
// plants, snow layers, redstone parts or liquids.
bool holdsArrow(Material m) { return isSolidMaterial(m); }

bool isInsideShape(const ArrowEntity& a, uint8_t id, uint8_t metadata) {
    const ShapeBox s = blockShapeBounds(id, metadata);
    const Vec3 p = a.base.pos;
    const BlockPos t = a.tile;
    return p.x > t.x + double{s.minX} && p.x < t.x + double{s.maxX} && p.y > t.y + double{s.minY} &&
           p.y < t.y + double{s.maxY} && p.z > t.z + double{s.minZ} && p.z < t.z + double{s.maxZ};
}

// An arrow whose position lies inside the shape of its tile block is stuck,
// however it got there.
void testStuck(ArrowEntity& a, World& world) {
    const uint8_t id = blockIdAt(world, a.tile);
    if (holdsArrow(blockInfo(id).material) && isInsideShape(a, id, blockMetadataAt(world, a.tile))) {
        a.inGround = true;
    }
}

// A stuck arrow counts its time while its block stays as it struck it and
// falls out with a little of its old motion when the block changes.
void stayOrComeLoose(ArrowEntity& a, World& world, GameRandom& random) {
    if (blockIdAt(world, a.tile) == a.inTile && (blockMetadataAt(world, a.tile) & 15) == a.inData) {
        if (++a.ticksInGround >= kArrowStuckLife) a.dead = true;
        return;
    }
    a.inGround = false;
    comeLoose(a.base.motion, random);
    a.ticksInGround = 0;
    a.ticksInAir = 0;
}

void bounce(ArrowEntity& a) {
    const double f = kBounceFactor;
    a.base.motion = {a.base.motion.x * f, a.base.motion.y * f, a.base.motion.z * f};
    a.yaw += 180.0f;
    a.prevYaw += 180.0f;
    a.ticksInAir = 0;
}

bool playerFeelsIt(const PlayerEntity& p) {
    return p.health > 0 && (p.hurtResistance < kCountedUnderResistance || p.lastDamage < kCountedBelowLastDamage);
}

// A hit player's tamed wolves turn on the shooter; the arrow itself deals
// no knockback, only its difficulty's damage.
bool hitPlayer(ArrowEntity& a, PlayerEntity& player, World& world, const DamageSource& shooter) {
    if (a.fromPlayer && !playersMayFight(world)) return false;
    const bool counted = playerFeelsIt(player);
    if (world.difficulty != 0 && shooter.hasPosition) {
        const WolfTarget target = shooter.attackerId != 0 ? WolfTarget{shooter.attackerId, std::nullopt}
                                                          : WolfTarget{shooter.attackerMobId, shooter.attackerKind};
        alertWolves(world.entities, player.base.pos, player.base.entityId, target, playersMayFight(world),
                    SittingWolves::Join);
    }
    damagePlayer(player, world, kPlayerArrowDamage[world.difficulty & 3], std::nullopt);
    return counted;
}

void hitEntity(ArrowEntity& a, const PathHit& hit, World& world, std::span<PlayerEntity* const> players,
               GameRandom& random) {
    const DamageSource shooter = shooterSource(world, players, a.shooterId, a.fromPlayer);
    bool struck = false;
    if (hit.kind == PathHitKind::Mob) {
        const EntityId id = world.entities.mobs[hit.index].mob->base.entityId;
        struck = attackEntity(world, {id, TargetKind::Mob}, kArrowDamage, shooter, random);
    } else {
        struck = hitPlayer(a, *players[hit.index], world, shooter);
    }
    if (!struck) {
        bounce(a);
        return;
    }
    playStrikeSound(world, a.base.pos, random);
    a.dead = true;
}

// The arrow sticks where it struck, backed off a little along its flight.
void strikeBlock(ArrowEntity& a, const BlockHit& hit, World& world, GameRandom& random) {
    a.tile = hit.pos;
    a.inTile = blockIdAt(world, hit.pos);
    a.inData = blockMetadataAt(world, hit.pos) & 15;
    Vec3& m = a.base.motion;
    m = {static_cast<float>(hit.distance * m.x), static_cast<float>(hit.distance * m.y),
         static_cast<float>(hit.distance * m.z)};
    const auto length = static_cast<float>(std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z));
    Vec3& p = a.base.pos;
    p = {p.x - m.x / length * kBackOff, p.y - m.y / length * kBackOff, p.z - m.z / length * kBackOff};
    a.inGround = true;
    a.shake = kImpactShake;
    playStrikeSound(world, a.base.pos, random);
}

void fly(ArrowEntity& a, World& world, std::span<PlayerEntity* const> players, GameRandom& random) {
    ++a.ticksInAir;
    const BlockHit block =
        rayTraceBlocks(world, a.base.pos, a.base.motion, 1.0, RayBlocks::Collidable, RayLiquids::PassThrough);
    const double t = block.present ? block.distance : 1.0;
    std::optional<PathHit> hit;
    if (!a.base.remote) {
        const bool shielded = a.ticksInAir <= kArrowShooterGrace;
        hit =
            findPathHit(world, players, a.base, t, {a.shooterId, shielded && !a.fromPlayer, shielded && a.fromPlayer});
    }
    if (hit) {
        hitEntity(a, *hit, world, players, random);
    } else if (block.present) {
        strikeBlock(a, block, world, random);
    }
    flyOn(a, world.entities, random);
}

// The player's box grown by 1 along x and z.
Box pickupBox(const PlayerEntity& p) {
    const Box b = p.base.box();
    return {b.minX - 1, b.minY, b.minZ - 1, b.maxX + 1, b.maxY, b.maxZ + 1};
}

// A player's arrow at rest goes back to the first player in reach with room
// for it; a player without room stops the offer for this tick.
void offerPickup(ArrowEntity& a, World& world, std::span<PlayerEntity* const> players, GameRandom& random) {
    if (!a.fromPlayer || !a.inGround || a.shake > 0) return;
    const ItemStack arrow = ItemStack::of(item::kArrow, 1);
    for (PlayerEntity* player : players) {
        if (player == nullptr || player->health <= 0 || !a.base.box().intersects(pickupBox(*player))) continue;
        if (addToPlayerInventory(player->inventory, arrow) != 0) return;
        const float f1 = random.nextFloat(), f2 = random.nextFloat();
        playSound(world, "random.pop", a.base.pos, 0.2f, ((f1 - f2) * 0.7f + 1.0f) * 2.0f);
        world.entities.pickupEffects.push_back({newItemEntity(a.base.pos, arrow, {}, 0, kPickedUpDelay), 0});
        a.dead = true;
        return;
    }
}

void updateArrow(ArrowEntity& a, World& world, std::span<PlayerEntity* const> players, GameRandom& random) {
    a.base.prevPos = a.base.pos;
    a.prevYaw = a.yaw;
    a.prevPitch = a.pitch;
    pushProjectileByWater(a.base, world);
    if (a.base.pos.y < kProjectileVoidDepth) a.dead = true;
    testStuck(a, world);
    if (a.shake > 0) --a.shake;
    if (a.inGround) {
        stayOrComeLoose(a, world, random);
    } else {
        fly(a, world, players, random);
    }
    offerPickup(a, world, players, random);
}

} // namespace

// Nothing an arrow's update calls adds an arrow, so the record it works on
// stays in place while it runs.
Result<void> tickArrows(World& world, std::span<PlayerEntity* const> players, GameRandom& random) {
    return updateEach(world.entities.arrows, [&](ArrowEntity& a) -> Result<void> {
        updateArrow(a, world, players, random);
        return kOk;
    });
}

} // namespace quarrow
