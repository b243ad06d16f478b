// What the flights of arrows, fireballs and thrown snowballs and eggs have
// in common: the water test of their box, the first mob or player their
// path meets, the shooter a hit names, and the turn toward the flight with
// the bubbles, drag and gravity of a projectile that flies through blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/records/entity_base.h"
#include "core/records/mob_record.h"
#include "core/types.h"

namespace quarrow {

class GameRandom;
struct EntityStore;
struct PlayerEntity;
struct World;

inline constexpr double kProjectileVoidDepth = -64; // below this a projectile is gone

// Flowing water pushes the box from y + 0.4 to y + height - 0.4 (upside
// down for a projectile lower than 0.8, as it is) and sets the in-water flag.
void pushProjectileByWater(EntityBase& projectile, World& world);

// Who a path may pass through: the shooter, among the mobs, the players or both.
struct PathExclusion {
    EntityId id = 0;
    bool mobs = false;
    bool players = false;
};

enum class PathHitKind : uint8_t { Mob, Player };
struct PathHit {
    PathHitKind kind = PathHitKind::Mob;
    size_t index = 0; // into the mob list or the player span
};

// The first mob, then player, whose box grown by 0.3 the segment from the
// projectile's position along fraction 0..t of its motion enters; the
// earlier in list order on a tie. Only entities near the swept box count.
std::optional<PathHit> findPathHit(World& world, std::span<PlayerEntity* const> players, const EntityBase& projectile,
                                   double t, const PathExclusion& exclusion);

// The damage source naming the shooter, a player or a mob by id; empty
// (no position) when it is no longer in the world.
DamageSource shooterSource(World& world, std::span<PlayerEntity* const> players, EntityId shooterId,
                           bool shooterIsPlayer);

// The pitch of the sound of a projectile striking; the draw is made with
// or without a sound hook.
void playStrikeSound(World& world, Vec3 at, GameRandom& random);

// A projectile freed from the block it was stuck in falls out with at most
// a fifth of its old motion (three draws, x, y, z).
void comeLoose(Vec3& motion, GameRandom& random);

// Eases the rotation a fifth of the way toward the heading, first moving the
// previous angles by whole turns to within 180 degrees of it.
void turnToward(float& yaw, float& pitch, float& prevYaw, float& prevPitch, Vec3 motion);

// Four bubbles behind a projectile in water.
void addWakeBubbles(EntityStore& store, Vec3 pos, Vec3 motion, GameRandom& random);

// The free flight of an arrow or throwable after its hit tests: it moves by
// its motion through everything, turns, leaves bubbles in water, and slows
// (more in water) and falls.
template <typename Projectile> void flyOn(Projectile& p, EntityStore& store, GameRandom& random) {
    EntityBase& b = p.base;
    b.pos = {b.pos.x + b.motion.x, b.pos.y + b.motion.y, b.pos.z + b.motion.z};
    turnToward(p.yaw, p.pitch, p.prevYaw, p.prevPitch, b.motion);
    if (b.inWater) addWakeBubbles(store, b.pos, b.motion, random);
    const double drag = b.inWater ? double{0.8f} : double{0.99f};
    b.motion = {b.motion.x * drag, b.motion.y * drag - double{0.03f}, b.motion.z * drag};
}

} // namespace quarrow
