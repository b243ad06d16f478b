// The shared mind of walking mobs. Monsters keep or pick a target player,
// react to it, replan toward it now and then or wander; animals only
// wander. Both end by walking their path or, without one, by the idle step,
// which looks around and despawns mobs far from every player. The small
// shared operations the kind table and the mob hooks point to live here too.
#pragma once

#include <span>

#include "core/error.h"
#include "core/records/mob_record.h"
#include "core/types.h"

namespace quarrow {

class GameRandom;
struct PlayerView;
struct World;

inline constexpr double kDespawnFarSq = 16384; // 128 blocks: gone at once
inline constexpr double kDespawnNearSq = 1024; // 32 blocks: an old mob this close starts again
inline constexpr int32_t kDespawnMinAge = 600;
inline constexpr double kTargetRangeSq = 256; // monsters notice players within 16 blocks
inline constexpr double kLookRangeSq = 64;

enum class Hostile : bool { No = false, Yes = true };

// The brightness table's value for the light at the block.
float brightnessAt(World& world, BlockPos p);
// At the mob's column, two thirds of its height up.
float brightnessAtMob(World& world, const MobBase& mob);

// Whether a ray from the mob's eye reaches the point unblocked; true when
// the two points coincide.
bool canSee(World& world, const MobBase& mob, Vec3 point);

// Wraps an angle difference into [-180, 180).
float wrapDegrees(float degrees);

Result<void> driveCreatureAi(TargetReaction& reaction, MobBase& mob, World& world, std::span<const PlayerView> players,
                             GameRandom& random, Hostile hostile);

// The ai hook of Pig, Sheep, Cow and Chicken.
Result<void> animalAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random);

// Ten tries around the mob; the best-weighted spot, if any beats -99999,
// becomes the goal of a new path within 10 blocks.
void chooseWanderTarget(MobBase& mob, World& world, GameRandom& random);

// What the path walk is told of the target.
struct FollowTarget {
    Vec3 pos;
    double eyeHeight = 0;
    bool hasAttacked = false;
    bool present = false;
};

void followPath(MobBase& mob, GameRandom& random, const FollowTarget& target);

void faceEntity(MobBase& mob, Vec3 target, double eyeHeight, float maxYawStep, float maxPitchStep);

void idleStep(MobBase& mob, std::span<const PlayerView> players, GameRandom& random);

// The default monster reaction: a melee hit when close, level and ready.
void meleeTargetReaction(TargetReaction& record, MobBase& mob, World& world, const PlayerView& target, double distance,
                         GameRandom& random);
void noTargetReaction(TargetReaction& record, MobBase& mob, World& world, const PlayerView& target, double distance,
                      GameRandom& random);

// Whether the target's feet-to-head span overlaps the mob's, for melee reach.
bool overlapsVertically(const MobBase& mob, const PlayerView& target);

// Path weights: animals like grass, monsters the dark, the giant the light.
float animalPathWeight(World& world, BlockPos p);
float monsterPathWeight(World& world, BlockPos p);
float giantPathWeight(World& world, BlockPos p);

// The nearest view by squared distance to the point (the first of equals), or none.
const PlayerView* nearestPlayer(std::span<const PlayerView> players, Vec3 point, double* distanceSq = nullptr);

double distanceSq(Vec3 a, Vec3 b);

} // namespace quarrow
