/*
 * Steers walking mobs one call at a time. driveCreatureAi first lets keepOrPickTarget hold or
 * choose a player and run the matching reaction, then replans or wanders, and finally hands over
 * to walkOrIdle; animalAi does only the wandering and the walk. The parts communicate through the
 * mob's path, movement inputs and jump flag, and through the reaction's target and hasAttacked
 * fields. All random choices draw from the one generator passed in, so adding, removing or
 * reordering a draw changes every later result.
 */
#include "core/entity/creature_ai.h"

#include <algorithm>
#include <cmath>

#include "core/entity/path_finding.h"
#include "core/random.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/saturate.h"
#include "core/sine_table.h"
#include "core/world/light.h"
#include "core/world/ray_trace.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr float kPi = 3.1415927f;
constexpr double kDegPerRad = 180.0 / 3.141592653589793;
constexpr float kDaylight = 0.5f; // brighter than this ages monsters twice as fast
constexpr int32_t kWanderTries = 10;
constexpr float kWanderRange = 10;
constexpr float kNoWeight = -99999.0f;
constexpr float kPathTurnStep = 30;

// Yaw 0 faces +z and -90 faces +x: for dx 0 and dz 1, atan2 gives 90 degrees, less 90 is 0. The
// result is not wrapped, so callers wrap the difference they take from it.
float yawToward(double dx, double dz) { return static_cast<float>(std::atan2(dz, dx) * kDegPerRad) - 90.0f; }

Vec3 eyeOf(const MobBase& mob) {
    return {mob.base.pos.x, mob.base.pos.y + mob.base.height * mob.eyeHeightFactor, mob.base.pos.z};
}

Vec3 eyeOf(const PlayerView& v) { return {v.pos.x, v.pos.y + v.eyeHeight, v.pos.z}; }

// Sight alone selects the operation, and a null one is skipped. The operation receives the plain
// distance, not the squared one used for picking targets.
void react(TargetReaction& reaction, MobBase& mob, World& world, const PlayerView& target, GameRandom& random) {
    const double d = std::sqrt(distanceSq(mob.base.pos, target.pos));
    const TargetReactionOp op = canSee(world, mob, eyeOf(target)) ? reaction.reaction : reaction.noTargetReaction;
    if (op != nullptr) op(reaction, mob, world, target, d, random);
}

// Returns the target player when it was found among the views.
const PlayerView* keepOrPickTarget(TargetReaction& reaction, MobBase& mob, World& world,
                                   std::span<const PlayerView> players, GameRandom& random, Hostile hostile) {
    if (reaction.hasTarget) {
        const PlayerView* target = findPlayerView(players, reaction.targetId);
        // A target missing from the views stays remembered, so the mob takes it up again if that
        // player reappears.
        if (target == nullptr) return nullptr;
        // The view of a dead target is still returned; the caller must also test hasTarget, which
        // is now false.
        if (!target->alive) {
            reaction.targetId = 0;
            reaction.hasTarget = false;
            return target;
        }
        react(reaction, mob, world, *target, random);
        return target;
    }
    if (hostile == Hostile::No || players.empty()) return nullptr;
    double d = 0;
    const PlayerView* nearest = nearestPlayer(players, mob.base.pos, &d);
    if (nearest == nullptr || !(d < kTargetRangeSq)) return nullptr;
    if (reaction.needsSight && !canSee(world, mob, eyeOf(*nearest))) return nullptr;
    // A new target gets a path at once but no reaction until the next call.
    reaction.targetId = nearest->entityId;
    reaction.hasTarget = true;
    findPathToTarget(reaction, mob, world, players);
    return nearest;
}

// (no path and 1 in 80) or 1 in 80, the second draw only when the first failed.
bool wantsToWander(const MobBase& mob, GameRandom& random) {
    // Without a path the chance is 1/80 + 79/80 * 1/80, about 2.5 percent; with one it is 1.25
    // percent, from a single draw.
    if (!mob.path && random.nextInt(80) == 0) return true;
    return random.nextInt(80) == 0;
}

// Walks the path, or idles and forgets it, 1 time in 100 even with one.
void walkOrIdle(MobBase& mob, std::span<const PlayerView> players, GameRandom& random, const FollowTarget& target) {
    if (mob.path && random.nextInt(100) != 0) {
        followPath(mob, random, target);
        return;
    }
    idleStep(mob, players, random);
    mob.path.reset();
}

Vec3 goalOf(const PathPoint& p, double e) { return {p.x + e, static_cast<double>(p.y), p.z + e}; }

// Advances past the points already reached; none when the path ran out.
std::optional<PathPoint> nextPoint(MobBase& mob) {
    // A point counts as reached within twice the mob's width, measured horizontally only: a mob
    // 0.6 wide passes it at less than 1.2 blocks, whatever its height.
    const double r = 2.0 * static_cast<float>(mob.base.width);
    const double e = std::floor(static_cast<float>(mob.base.width) + 1.0f) * 0.5;
    Path& path = *mob.path;
    while (path.current < path.points.size()) {
        const Vec3 g = goalOf(path.points[path.current], e);
        const double dx = g.x - mob.base.pos.x, dz = g.z - mob.base.pos.z;
        if (!(dx * dx + dz * dz < r * r)) return path.points[path.current];
        ++path.current;
    }
    // Dropping the finished path is what followPath sees when it decides whether a mob pressed
    // against a wall should jump.
    mob.path.reset();
    return std::nullopt;
}

void steerTo(MobBase& mob, const PathPoint& p, const FollowTarget& target) {
    // Must match the offset in nextPoint, or the mob would steer at a different spot from the one
    // tested. Width 0.6 gives 0.5, the middle of one block; width 1.4 gives 1.0, the middle of a
    // two-block span.
    const double e = std::floor(static_cast<float>(mob.base.width) + 1.0f) * 0.5;
    const Vec3 g = goalOf(p, e);
    const Vec3 pos = mob.base.pos;
    mob.moveForward = mob.moveSpeed;
    const float turn =
        std::clamp(wrapDegrees(yawToward(g.x - pos.x, g.z - pos.z) - mob.yaw), -kPathTurnStep, kPathTurnStep);
    mob.yaw += turn;
    // After an attack the mob faces its target, and its speed is split into strafe and forward
    // parts. When the path leads straight at the target the angle is 90 degrees, so strafe becomes
    // -speed and forward about 0: it sidesteps instead of closing in.
    if (target.present && target.hasAttacked) {
        const float steered = mob.yaw;
        mob.yaw = yawToward(target.pos.x - pos.x, target.pos.z - pos.z);
        const float a = (steered - mob.yaw + 90.0f) * kPi / 180.0f;
        const float speed = mob.moveForward;
        mob.moveStrafe = -tableSin(a) * speed;
        mob.moveForward = tableCos(a) * speed;
    }
    // Jumps only for a point above the mob's feet: at y 64.0 the floor of 64.5 is 64, so a point
    // at 65 triggers it and one at 64 does not.
    if (p.y > floorToInt(pos.y + 0.5)) mob.jumping = true;
}

} // namespace

float brightnessAt(World& world, BlockPos p) { return world.brightness[effectiveLightValueAt(world, p) & 15]; }

float brightnessAtMob(World& world, const MobBase& mob) {
    const Vec3 p = mob.base.pos;
    return brightnessAt(world, {floorToInt(p.x), floorToInt(p.y + mob.base.height * 0.66), floorToInt(p.z)});
}

bool canSee(World& world, const MobBase& mob, Vec3 point) {
    return lineOfSight(world, eyeOf(mob), point, RayBlocks::Visible);
}

float wrapDegrees(float v) {
    // An infinite angle would keep the loops below running forever, and NaN would pass straight
    // through into the yaw.
    if (!std::isfinite(v)) return 0;
    // Keeps the loops short, and lets them end at all: a float large enough does not change when
    // 360 is subtracted from it.
    if (std::abs(v) > 36000.0f) v = std::fmod(v, 360.0f);
    while (v < -180.0f) v += 360.0f;
    while (v >= 180.0f) v -= 360.0f;
    return v;
}

double distanceSq(Vec3 a, Vec3 b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

const PlayerView* nearestPlayer(std::span<const PlayerView> players, Vec3 point, double* outDistanceSq) {
    const PlayerView* best = nullptr;
    double bestSq = 0;
    for (const PlayerView& v : players) {
        const double d = distanceSq(point, v.pos);
        if (best == nullptr || d < bestSq) {
            best = &v;
            bestSq = d;
        }
    }
    // With no players this writes 0, which reads as very close, so callers must test the returned
    // pointer first.
    if (outDistanceSq != nullptr) *outDistanceSq = bestSq;
    return best;
}

Result<void> driveCreatureAi(TargetReaction& reaction, MobBase& mob, World& world, std::span<const PlayerView> players,
                             GameRandom& random, Hostile hostile) {
    // This comes on top of the 1 that idleStep adds, so a mob idling in bright light gains 3 a
    // call and reaches the despawn age sooner.
    if (brightnessAtMob(world, mob) > kDaylight) mob.age += 2;
    // Must be cleared before the reaction runs, since the reaction may set it to hold off
    // replanning and wandering for this call.
    reaction.hasAttacked = false;
    const PlayerView* target = keepOrPickTarget(reaction, mob, world, players, random, hostile);
    if (!reaction.hasAttacked) {
        // The 1 in 20 draw happens only when a path exists. If it fails, even a mob with a target
        // may still wander.
        if (reaction.hasTarget && (!mob.path || random.nextInt(20) == 0)) {
            findPathToTarget(reaction, mob, world, players);
        } else if (wantsToWander(mob, random)) {
            chooseWanderTarget(mob, world, random);
        }
    }
    // faceEntity steps from the current pitch but stores the result negated, so each call has to
    // start from level.
    mob.pitch = 0;
    FollowTarget info;
    if (reaction.hasTarget && target != nullptr) {
        info = {target->pos, target->eyeHeight, reaction.hasAttacked, true};
    }
    walkOrIdle(mob, players, random, info);
    return kOk;
}

Result<void> animalAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random) {
    if (wantsToWander(mob, random)) chooseWanderTarget(mob, world, random);
    mob.pitch = 0;
    walkOrIdle(mob, players, random, {});
    return kOk;
}

void chooseWanderTarget(MobBase& mob, World& world, GameRandom& random) {
    float best = kNoWeight;
    std::optional<BlockPos> spot;
    const Vec3 p = mob.base.pos;
    for (int i = 0; i < kWanderTries; ++i) {
        // Offsets run from -6 to 6 across and -3 to 3 in height. Separate statements fix the order
        // of the draws as x, y, z.
        const int32_t x = floorToInt(p.x + random.nextInt(13) - 6);
        const int32_t y = floorToInt(p.y + random.nextInt(7) - 3);
        const int32_t z = floorToInt(p.z + random.nextInt(13) - 6);
        const float w = mob.pathWeight != nullptr ? mob.pathWeight(world, {x, y, z}) : 0.0f;
        // Strictly greater, so the first of equal spots wins; a mob without a weight function
        // therefore takes its first try.
        if (w > best) {
            best = w;
            spot = BlockPos{x, y, z};
        }
    }
    if (!spot) return;
    mob.path = findPath(world, searcherOf(mob), {spot->x + 0.5, spot->y + 0.5, spot->z + 0.5}, kWanderRange);
}

void followPath(MobBase& mob, GameRandom& random, const FollowTarget& target) {
    mob.jumping = false;
    if (const auto point = nextPoint(mob)) steerTo(mob, *point, target);
    if (target.present) faceEntity(mob, target.pos, target.eyeHeight, 30, 30);
    if (mob.base.collidedHorizontally && !mob.path) mob.jumping = true;
    // Drawn on dry land too, so the number of draws does not depend on water or lava.
    const float f = random.nextFloat();
    if (f < 0.8f && (mob.base.inWater || mob.inLava)) mob.jumping = true;
}

void faceEntity(MobBase& mob, Vec3 target, double eyeHeight, float maxYawStep, float maxPitchStep) {
    const Vec3 p = mob.base.pos;
    const double dx = target.x - p.x, dz = target.z - p.z;
    const float yawStep = std::clamp(wrapDegrees(yawToward(dx, dz) - mob.yaw), -maxYawStep, maxYawStep);
    mob.yaw += yawStep;
    // Positive when the target's eyes are lower. For a target 45 degrees below, starting from
    // level with a limit of 30, pitch is -45, the step is -30 and the stored value is 30, so
    // positive means looking down.
    const double dy = (p.y + mob.base.height * mob.eyeHeightFactor) - (target.y + eyeHeight);
    const auto pitch = static_cast<float>(-(std::atan2(dy, std::sqrt(dx * dx + dz * dz)) * kDegPerRad));
    const float pitchStep = std::clamp(wrapDegrees(pitch - mob.pitch), -maxPitchStep, maxPitchStep);
    mob.pitch = -(mob.pitch + pitchStep);
}

void idleStep(MobBase& mob, std::span<const PlayerView> players, GameRandom& random) {
    const int32_t t = mob.age++;
    double nearestSq = 0;
    const PlayerView* nearest = nearestPlayer(players, mob.base.pos, &nearestSq);
    // With no players in the world nothing despawns here.
    if (mob.canDespawn && nearest != nullptr) {
        if (nearestSq > kDespawnFarSq) mob.dead = true;
        // From age 600 each idle call has a 1 in 800 chance to settle the matter: a player within
        // 32 blocks resets the age to 0, otherwise the mob goes.
        if (t >= kDespawnMinAge && random.nextInt(800) == 0) {
            if (nearestSq < kDespawnNearSq) {
                mob.age = 0;
            } else {
                mob.dead = true;
            }
        }
    }
    mob.moveStrafe = mob.moveForward = 0;
    if (random.nextFloat() < 0.02f) {
        if (nearest != nullptr && nearestSq < kLookRangeSq && nearest->alive) {
            mob.lookTargetId = nearest->entityId;
            mob.hasLookTarget = true;
            mob.lookTicks = 10 + random.nextInt(20);
        } else {
            mob.randomYawVelocity = (random.nextFloat() - 0.5f) * 20.0f;
        }
    }
    const PlayerView* look = mob.hasLookTarget ? findPlayerView(players, mob.lookTargetId) : nullptr;
    if (look != nullptr) {
        faceEntity(mob, look->pos, look->eyeHeight, 10, mob.pitchTurnLimit);
        // The count is tested before it drops, so a lookTicks of 10 gives 11 calls of facing the
        // player.
        if (mob.lookTicks-- < 1 || !look->alive || distanceSq(mob.base.pos, look->pos) > kLookRangeSq) {
            mob.hasLookTarget = false;
            mob.lookTargetId = 0;
        }
    } else {
        mob.hasLookTarget = false;
        mob.lookTargetId = 0;
        // The turning speed, from -10 up to 10 degrees a call, persists until redrawn, so the mob
        // keeps turning between draws.
        if (random.nextFloat() < 0.05f) mob.randomYawVelocity = (random.nextFloat() - 0.5f) * 20.0f;
        mob.yaw += mob.randomYawVelocity;
        mob.pitch = 0;
    }
    if (mob.base.inWater || mob.inLava) mob.jumping = random.nextFloat() < 0.8f;
}

// Both comparisons are strict: a target at y 66 above a mob at y 64 with height 2 is out of reach.
bool overlapsVertically(const MobBase& mob, const PlayerView& target) {
    return target.pos.y < mob.base.pos.y + mob.base.height && mob.base.pos.y < target.pos.y + target.height;
}

void meleeTargetReaction(TargetReaction& record, MobBase& mob, World&, const PlayerView& target, double distance,
                         GameRandom&) {
    if (record.attackTimer > 0 || !(distance < 2.0)) return;
    if (!overlapsVertically(mob, target)) return;
    record.attackTimer = 20;
    // Only queues the hit; applyPendingAttack deals it later, when the player record itself is at
    // hand.
    record.pendingAttack = true;
}

void noTargetReaction(TargetReaction&, MobBase&, World&, const PlayerView&, double, GameRandom&) {}

float animalPathWeight(World& world, BlockPos p) {
    // The lower bound keeps the block below at y 0 or higher. Grass is decided before any light is
    // looked up.
    if (p.y >= 1 && p.y <= 128 && blockIdAt(world, below(p)) == block::kGrass) return 10.0f;
    return brightnessAt(world, p) - 0.5f;
}

float monsterPathWeight(World& world, BlockPos p) { return 0.5f - brightnessAt(world, p); }

float giantPathWeight(World& world, BlockPos p) { return brightnessAt(world, p) - 0.5f; }

} // namespace quarrow
