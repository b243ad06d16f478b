// The mob object: a heap record of its kind, the common head MobBase first
// and the kind's own fields after it. The entity store lists every mob as a
// MobEntry that owns the object; the object ends only through its kind's
// destroy operation, which the entry's handle calls. The kind table with
// its operations lives with the entity code.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/records/entity_base.h"
#include "core/types.h"

namespace quarrow {

class GameRandom;
struct PlayerView;
struct World;

// Table order of the 14 kinds; the value is the row of the kind table.
enum class MobKind : uint16_t {
    Pig,
    Sheep,
    Cow,
    Chicken,
    Slime,
    Wolf,
    Ghast,
    Creeper,
    Skeleton,
    Spider,
    Zombie,
    PigZombie,
    Squid,
    Giant
};
inline constexpr size_t kMobKindCount = 14;

// What a hit on a mob carries.
struct DamageSource {
    Vec3 pos;                // where the hit came from
    EntityId attackerId = 0; // the attacking player
    EntityId attackerMobId = 0;
    std::optional<MobKind> attackerKind;
    bool hasPosition = false;
};

struct PathPoint {
    int32_t x = 0, y = 0, z = 0;
    friend constexpr bool operator==(const PathPoint&, const PathPoint&) = default;
};

// A mob's route: from its start block to the end, and the next point to walk to.
struct Path {
    std::vector<PathPoint> points;
    uint64_t current = 0;
};

enum class MoveMode : uint8_t { Walk = 0, Fly = 1, Swim = 2 };

struct MobBase;

// Per-mob behaviour the kind installs; an empty hook does nothing.
using MobExtraUpdate = void (*)(MobBase& mob, World& world, GameRandom& random);
using MobAi = Result<void> (*)(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random);
// How much the mob likes a block position, for wander targets and spawn spots.
using MobPathWeight = float (*)(World& world, BlockPos p);
using MobDeathRoll = void (*)(MobBase& mob, GameRandom& random);
// Chooses the idle sound in place of the fixed one; empty for none.
using MobLivingSoundHook = std::string_view (*)(MobBase& mob, GameRandom& random);

struct MobBase {
    EntityBase base;
    double eyeHeightFactor = 0.85;        // the eye is at y + height * this
    double mountOffset = 0;               // added to a mount's height * 0.75 for a rider on this mob
    MobExtraUpdate extraUpdate = nullptr; // after moving, in the living update
    MobAi ai = nullptr;                   // while alive and not driven by a server
    MobPathWeight pathWeight = nullptr;
    MobDeathRoll rollDeathDrops = nullptr; // when a hit brings the health to 0: stores pending drops
    DamageSource lastDamageSource;         // what killed it, for the death-drop roll
    std::optional<Path> path;
    // Sound names; empty for none.
    std::string_view deathSound;
    std::string_view hurtSound;
    MobLivingSoundHook livingSoundHook = nullptr;
    std::string_view livingSound;
    int32_t fireTicks = 0;
    float lastFallDistance = 0;
    float pitch = 0, prevPitch = 0;
    float bodyYaw = 0, prevBodyYaw = 0;
    float limbSwing = 0, limbSwingAmount = 0, prevLimbSwingAmount = 0;
    int32_t health = 0;
    int32_t hurtTime = 0;
    int32_t hurtResistance = 0;
    int32_t lastDamage = 0;
    int32_t deathTime = 0;
    float attackedAtYaw = 0;
    int32_t air = 300;
    float fallDistance = 0;
    EntityId rideLinkId = 0; // the mob this one rides
    int32_t age = 0;         // ticks without being hurt, for despawning
    float yaw = 0;
    int32_t maxHealth = 0;
    float prevYaw = 0;
    float moveSpeed = 0;
    float soundVolume = 1;
    int32_t livingSoundInterval = 80;
    int32_t livingSoundTimer = 0;
    float moveStrafe = 0, moveForward = 0;
    float randomYawVelocity = 0;
    float pitchTurnLimit = 40;
    float deathTiltAngle = 90;
    int32_t lookTicks = 0;
    EntityId lookTargetId = 0;
    bool hasLookTarget = false;
    bool takesFallDamage = true;
    bool inLava = false;
    bool drownedThisTick = false;
    bool fireImmune = false;
    MoveMode moveMode = MoveMode::Walk;
    bool dead = false;
    bool jumping = false;
    bool climbsWalls = false;
    bool breathesUnderwater = false;
    bool canDespawn = true;
};

struct TargetReaction;

// What a monster does with a target it sees (or, for the second operation of
// its record, one it cannot see), each AI step; distance is feet to feet.
using TargetReactionOp = void (*)(TargetReaction& record, MobBase& mob, World& world, const PlayerView& target,
                                  double distance, GameRandom& random);

// The melee and ranged monsters' shared targeting state, their first kind field.
struct TargetReaction {
    TargetReactionOp reaction = nullptr;
    TargetReactionOp noTargetReaction = nullptr;
    int32_t attackDamage = 0;
    int32_t attackTimer = 0;
    EntityId targetId = 0; // a player
    bool hasTarget = false;
    bool pendingAttack = false; // the act operation performs the hit
    bool hasAttacked = false;   // set by a reaction that wants the mob to stand still
    bool needsSight = true;     // a new target must be visible
};

// A projectile prepared by the AI and launched by the act operation.
struct PreparedShot {
    Vec3 start;
    Vec3 aim;
    EntityId shooterId = 0;
};

// What a wolf knows of a mob it targets, refreshed by each act.
struct TargetInfo {
    Vec3 pos;
    double eyeHeight = 0;
    double height = 0;
    bool alive = false;
    bool present = false;
};

struct PigMob : MobBase {
    bool saddled = false;
    uint8_t pendingPork = 0;
    bool pendingPorkCooked = false;
};

struct SheepMob : MobBase {
    uint8_t fleeceColor = 0; // the wool block's metadata
    bool sheared = false;
    uint8_t pendingWool = 0;
};

struct CowMob : MobBase {
    uint8_t pendingLeather = 0;
};

struct ChickenMob : MobBase {
    float wingRotation = 0, prevWingRotation = 0;
    float wingSpread = 0, prevWingSpread = 0;
    float wingSpeed = 1;
    std::optional<int32_t> eggTimer; // none after a load until the first tick sets it
    uint8_t pendingEggs = 0;
    uint8_t pendingFeathers = 0;
};

struct SlimeMob : MobBase {
    float squish = 0, prevSquish = 0;
    int32_t jumpDelay = 0;
    uint8_t size = 1;
    uint8_t pendingSlimeBalls = 0;
    bool landed = false;
};

struct WolfMob : MobBase {
    EntityId wolfTarget = 0; // a player, or a mob of the mob list when targetIsMob
    bool targetIsMob = false;
    bool hasTarget = false;
    TargetInfo targetInfo;
    ShortName ownerName;
    int32_t pendingBite = 0;
    EntityId ownerId = 0; // cached id of the owner's player view
    float headTilt = 0, prevHeadTilt = 0;
    float shakeTime = 0, prevShakeTime = 0;
    bool tamed = false;
    bool angry = false;
    bool sitting = false;
    bool standStill = false;
    bool wantsSheep = false;
    bool alertPack = false;
    bool begging = false;
    bool wet = false;
    bool shaking = false;
};

struct GhastMob : MobBase {
    Vec3 waypoint;
    std::optional<PreparedShot> pendingFireball;
    int32_t tickCount = 0;
    int32_t courseCooldown = 0;
    EntityId targetId = 0;
    bool hasTarget = false;
    int32_t aggroCooldown = 0;
    int32_t attackCounter = 0, prevAttackCounter = 0; // 20 fires
    uint8_t pendingGunpowder = 0;
};

struct CreeperMob : MobBase {
    TargetReaction reaction;
    int32_t fuse = 0, prevFuse = 0; // 0..30
    std::optional<float> pendingExplosion;
    std::optional<uint16_t> pendingDisc;
    int8_t fuseDirection = -1;
    bool powered = false;
    uint8_t pendingGunpowder = 0;
};

struct SkeletonMob : MobBase {
    TargetReaction reaction;
    std::optional<PreparedShot> pendingShot;
    int32_t tickCount = 0;
    uint8_t pendingArrows = 0;
    uint8_t pendingBones = 0;
};

struct SpiderMob : MobBase {
    TargetReaction reaction;
    uint8_t pendingString = 0;
};

struct ZombieMob : MobBase {
    TargetReaction reaction;
    int32_t tickCount = 0;
    uint8_t pendingFeathers = 0;
};

struct PigZombieMob : MobBase {
    TargetReaction reaction;
    int32_t tickCount = 0;
    int32_t anger = 0; // while not 0 it seeks a target
    int32_t angrySoundDelay = 0;
    std::optional<EntityId> alertId; // reported to the group at the next act
    uint8_t pendingCookedPork = 0;
};

struct SquidMob : MobBase {
    float bodyPitch = 0, prevBodyPitch = 0;
    float bodyTurn = 0, prevBodyTurn = 0;
    float swimPhase = 0, prevSwimPhase = 0;
    float tentacleAngle = 0, prevTentacleAngle = 0;
    float swimThrust = 0;
    float swimPhaseSpeed = 0;
    float turnSpeed = 0;
    float swimDirectionX = 0, swimDirectionY = 0, swimDirectionZ = 0;
    uint8_t pendingInkSacs = 0;
};

struct GiantMob : MobBase {
    TargetReaction reaction;
    int32_t tickCount = 0;
};

// Ends a mob object through its kind's destroy operation; defined with the
// kind table, above this layer (an interface declared low on purpose).
struct MobDestroyer {
    MobKind kind = MobKind::Pig;
    void operator()(MobBase* mob) const noexcept;
};
using MobHandle = std::unique_ptr<MobBase, MobDestroyer>;

// An entry of the mob list: the owned object and, in its handle, the kind
// whose operations serve it. Mobs keep the order in which they were added.
struct MobEntry {
    MobHandle mob;
    MobKind kind() const noexcept { return mob.get_deleter().kind; }
};

} // namespace quarrow
