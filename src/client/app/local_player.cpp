/*
 * Moves the local player by one tick, on foot or riding, and then turns the result into
 * statistics, sounds and particles. updateLocalPlayer reads the held keys, stores the previous
 * pose and hands over to ride or moveFreely, which both apply the tick's damage. On foot the order
 * is water, damage, input, the move itself, landing, fire, friction and camera, each step using
 * what the one before left in the player. Marks such as jumpedThisTick and drownedThisTick carry
 * events on to countMovementStats and playerWaterEffects, which therefore have to run after the
 * update and before the next one.
 */
#include "client/app/local_player.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "client/app/app_state.h"
#include "client/app/frame.h"
#include "client/app/input_events.h"
#include "core/blocks/random_ticks.h"
#include "core/entity/living.h"
#include "core/entity/movement.h"
#include "core/player/player.h"
#include "core/records/damage.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/saturate.h"
#include "core/sine_table.h"
#include "core/world/collision.h"
#include "core/world/particles.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr float kDegToRad = 3.1415927f / 180.0f;
constexpr double kAutoJumpReach = 0.35;
constexpr float kSneakInputScale = 0.3f;
constexpr float kRideInputScale = 0.02f;
constexpr double kVoidY = -64;
constexpr int32_t kVoidDamage = 4;
// Air counts on below zero and goes back to 0 on damage, so once it has run out the player is hurt
// every 20 ticks under water.
constexpr int32_t kDrownAt = -20;
constexpr int32_t kDrownDamage = 2;
constexpr int32_t kFireGrace = -20; // fire ticks after the flames are out
constexpr int32_t kTouchFireTicks = 300;
constexpr float kSafeFall = 3.0f;
constexpr float kCountedFall = 2.0f; // shorter falls are not counted as fallen
constexpr double kLadderSpeed = 0.15;
constexpr float kMissingBlockFriction = 0.546f; // air's slipperiness 0.6, times 0.91
// This is 0.546 cubed, the friction of ordinary ground, so that gripOf gives exactly the base rate
// of about 0.1 there.
constexpr float kGroundAcceleration = 0.16277136f;
constexpr int32_t kFlownMinimum = 26; // hundredths of a block: a hop sideways is no flight
constexpr float kFlyingPigFall = 5.0f;

// The movement keys of this tick, 0 or 1 each (a sneaking walk scales them).
struct MoveInput {
    float forward = 0, strafe = 0;
    bool jump = false, sneak = false;
};

MoveInput readInput(const AppState& app) {
    // Without control the input is all zero, but the tick still runs, so gravity, water and damage
    // go on.
    if (!playerTakesInput(app)) return {};
    const HeldMovementKeys& k = app.movementKeys;
    // Opposite keys cancel: forward and back together give 1 - 1 = 0. Left is the positive strafe.
    return {.forward = float(k.forward) - float(k.back),
            .strafe = float(k.left) - float(k.right),
            .jump = k.jump != 0,
            .sneak = k.sneak != 0};
}

// (strafe, forward) turned by the yaw, no longer than 1.
Vec3 inputDirection(float strafe, float forward, float sinYaw, float cosYaw) {
    // Only a vector longer than 1 is shortened: (1, 1) becomes about (0.71, 0.71), so walking
    // diagonally is no faster, while a sneaking 0.3 keeps its size.
    const float length = std::sqrt(strafe * strafe + forward * forward);
    if (length > 1) {
        strafe /= length;
        forward /= length;
    }
    // At yaw 0 forward is +z and left is +x; at 90 degrees forward becomes -x.
    return {strafe * cosYaw - forward * sinYaw, 0, forward * cosYaw + strafe * sinYaw};
}

bool anyBoxOverlaps(World& world, const Box& probe) {
    std::vector<Box> boxes;
    getCollidingBoxes(world, probe, boxes);
    // Each collected box is tested against the probe itself, so having been collected is not
    // enough to count.
    return std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.intersects(probe); });
}

Box raised(Box b, double dy) {
    b.minY += dy;
    b.maxY += dy;
    return b;
}

// Walking into a ledge one block high jumps by itself, when the option is on.
bool autoJumps(const AppState& app, World& world, const MoveInput& in) {
    const PlayerEntity& p = *app.player;
    // This runs before the tick's move, so the ground and collision flags are those the previous
    // move left.
    if (!app.options.autoJump || !p.base.onGround || in.sneak || !p.base.collidedHorizontally) return false;
    if (in.strafe == 0 && in.forward == 0) return false;
    const float a = p.yaw * kDegToRad;
    Vec3 d = inputDirection(in.strafe, in.forward, std::sin(a), std::cos(a));
    d = {d.x * kAutoJumpReach, 0, d.z * kAutoJumpReach};
    const Box body = p.base.box();
    const Box probe{body.minX + d.x, body.minY, body.minZ + d.z, body.maxX + d.x, body.maxY, body.maxZ + d.z};
    // The body is shifted up to 0.35 blocks along the input. It must be blocked there and free one
    // block higher, so a wall two blocks high causes no jump.
    return anyBoxOverlaps(world, probe) && !anyBoxOverlaps(world, raised(probe, 1));
}

Box waterBox(const EntityBase& b) {
    const double hw = b.width / 2;
    // The box leaves out 0.4 at the feet and at the head: a body 1.8 high is tested from 0.4 to
    // 1.4, so very shallow water does not count as being in it.
    return {b.pos.x - hw, b.pos.y + 0.4, b.pos.z - hw, b.pos.x + hw, b.pos.y + b.height - 0.4, b.pos.z + hw};
}

bool eyesInWater(World& world, const PlayerEntity& p) {
    const Vec3 eye = eyePoint(p);
    return isPointInLiquid(world, Material::Water, eye.x, eye.y, eye.z);
}

BlockPos feetBlock(const PlayerEntity& p) {
    // Rounding down keeps negative coordinates right: -0.5 lies in block -1, where a plain cast
    // would give 0.
    return {floorToInt(p.base.pos.x), floorToInt(p.base.pos.y), floorToInt(p.base.pos.z)};
}

// Burning, the void, drowning and the hurt and death timers, ridden or not.
void takeTickDamage(PlayerEntity& p, World& world) {
    tickPlayerFire(p, world);
    if (p.base.pos.y < kVoidY) damagePlayer(p, world, kVoidDamage, std::nullopt);
    // Air runs down while the player lives and the eyes are under water. One tick with the eyes
    // out fills it up again completely.
    if (p.health > 0 && eyesInWater(world, p)) {
        // The test is for equality, which works because air falls by one at a time and is set back
        // to 0 on reaching the limit.
        if (--p.air == kDrownAt) {
            p.air = 0;
            p.drownedThisTick = true;
            damagePlayer(p, world, kDrownDamage, std::nullopt);
        }
        p.fire = 0;
    } else {
        p.air = kFullAir;
    }
    if (p.hurtTime > 0) --p.hurtTime;
    if (p.hurtResistance > 0) --p.hurtResistance;
    // This counts the ticks spent without health, so it goes on rising while the player stays
    // dead.
    if (p.health <= 0) ++p.deathTime;
}

// The vehicle's head and height, looked up as a dismount looks: carts, then
// boats, then mobs. A cart lets go of its rider.
struct Vehicle {
    Vec3 pos;
    double height = 0;
};
std::optional<Vehicle> leaveVehicle(World& world, EntityId id) {
    EntityStore& store = world.entities;
    if (MinecartEntity* cart = store.find<MinecartEntity>(id)) {
        cart->riderId = 0;
        return Vehicle{cart->base.pos, cart->base.height};
    }
    if (BoatEntity* boat = store.find<BoatEntity>(id)) return Vehicle{boat->base.pos, boat->base.height};
    if (MobEntry* mob = store.find<MobEntry>(id)) return Vehicle{mob->mob->base.pos, mob->mob->base.height};
    return std::nullopt;
}

// The vehicle is looked up each tick: one that is gone (a server's
// entity it removed) counts as none, and the player moves on foot.
bool vehiclePresent(World& world, EntityId id) {
    EntityStore& store = world.entities;
    // These are the same three kinds that leaveVehicle looks for, so a new kind of vehicle has to
    // be added in both places.
    return id != 0 && (store.find<MinecartEntity>(id) != nullptr || store.find<BoatEntity>(id) != nullptr ||
                       store.find<MobEntry>(id) != nullptr);
}

void ride(AppState& app, const MoveInput& in) {
    PlayerEntity& p = *app.player;
    World& world = app.world;
    p.prevStepOffset = p.stepOffset;
    // A rider neither falls nor moves by itself. Clearing this each tick means that a long drop in
    // a vehicle is not charged as a fall after getting off.
    p.fallDistance = 0;
    p.base.motion = {};
    p.base.onGround = true;
    const float a = p.yaw * kDegToRad;
    const Vec3 d = inputDirection(in.strafe, in.forward, tableSin(a), tableCos(a));
    // The input is left here for the vehicle and does not move the player in this function.
    p.steering = {d.x * kRideInputScale, 0, d.z * kRideInputScale};
    const WaterPush water = pushByWaterFlow(world, waterBox(p.base));
    if (water.inWater) p.base.motion = water.push;
    p.base.inWater = water.inWater;
    takeTickDamage(p, world);
    if (!in.sneak) return;
    // The id is copied before it is cleared, because leaveVehicle still needs it to find the
    // vehicle.
    const EntityId id = p.ridingEntityId;
    p.ridingEntityId = 0;
    if (const auto vehicle = leaveVehicle(world, id)) {
        // The rider gets off onto the top of the vehicle: at y 64 with a height of 0.6 the feet go
        // to 64.6. prevPos follows, so the shift does not look like movement between the two.
        p.base.pos = {vehicle->pos.x, vehicle->pos.y + vehicle->height, vehicle->pos.z};
        p.base.prevPos = p.base.pos;
    }
}

// Friction and how fast the input accelerates, by what the player is in or on.
struct Grip {
    float friction = 0.91f;
    float acceleration = 0.02f;
};
Grip gripOf(const PlayerEntity& p, World& world) {
    // Flying ignores the ground below and the water around, with a fixed friction and a stronger
    // push than the 0.02 of walking players in the air.
    if (p.flying) return {0.91f, 0.05f};
    Grip g;
    if (p.base.onGround) {
        const BlockPos feet = feetBlock(p);
        const uint8_t below = blockIdAt(world, {feet.x, feet.y - 1, feet.z}); // air outside the height or unloaded
        // A slipperiness of 0.6 gives a friction of 0.546. Friction is the share of speed kept, so
        // a higher value means a longer slide.
        g.friction = below == block::kAir ? kMissingBlockFriction : blockInfo(below).slipperiness * 0.91f;
    }
    if (p.base.onGround && !p.base.inWater && !p.inLava) {
        // The cube makes slippery ground slow to start on: friction 0.546 gives 0.1, while a
        // slipperiness of 0.98 gives friction 0.892 and only about 0.023.
        g.acceleration = kGroundAcceleration / (g.friction * g.friction * g.friction) * 0.1f;
    }
    return g;
}

void playAt(World& world, std::string_view sound, const PlayerEntity& p, float volume, float pitch) {
    playSound(world, sound, p.base.pos, volume, pitch);
}

void land(PlayerEntity& p, World& world, double movedY) {
    if (!p.base.onGround) {
        // Downward movement is negative, so subtracting it adds to the fall; rising takes nothing
        // off.
        if (movedY < 0) p.fallDistance -= static_cast<float>(movedY);
        return;
    }
    if (p.fallDistance <= 0) return;
    if (p.fallDistance >= kCountedFall) p.fallStatDistance += p.fallDistance;
    // Three blocks are free and a started block counts whole: a fall of 3.0 gives 0, 3.2 gives 1
    // and 10 gives 7. The cast limits a huge fall to the integer range.
    const int32_t damage = saturatingCast<int32_t>(std::ceil(p.fallDistance - kSafeFall));
    if (damage > 0) {
        damagePlayer(p, world, damage, std::nullopt);
        const Vec3 at = p.base.pos;
        // Looking 0.2 below the feet finds the block landed on, not the air the feet are in.
        const uint8_t id = blockIdAt(world, {floorToInt(at.x), floorToInt(at.y - 0.2), floorToInt(at.z)});
        if (id != block::kAir) {
            const StepSound kind = blockInfo(id).stepSound;
            playAt(world, stepSoundOf(kind).name, p, 0.5f, kind == StepSound::Metal ? 1.125f : 0.75f);
        }
    }
    p.fallDistance = 0;
}

// Fire or lava set the player alight; water and rain put it out.
void burnOrQuench(PlayerEntity& p, World& world) {
    const Box body = p.base.box();
    if (countBlocksInBox(world, body, block::kCactus) > 0) damagePlayer(p, world, 1, std::nullopt);
    const bool touches = boxTouchesFireOrLava(world, body);
    if (touches) damagePlayer(p, world, 1, std::nullopt);
    const bool wet = p.base.inWater || isRainingAt(world, feetBlock(p));
    if (touches && !wet) {
        // Fire starts from the grace value, so it takes 20 ticks of contact from -20 to reach 0
        // and jump to 300. A player already burning just gains one.
        if (++p.fire == 0) p.fire = kTouchFireTicks;
    } else if (!touches && p.fire <= 0) {
        // Leaving the fire before it catches restores the whole grace, so brief touches do not add
        // up.
        p.fire = kFireGrace;
    }
    if (wet && p.fire > 0) {
        p.fire = kFireGrace;
        // The two draws are separate initialisers, which fixes their order. The pitch lies within
        // 0.4 of 1.6.
        const float r1 = p.random.nextFloat(), r2 = p.random.nextFloat();
        playAt(world, "random.fizz", p, 0.7f, 1.6f + (r1 - r2) * 0.4f);
    }
}

void decayMotion(PlayerEntity& p, World& world, const MoveResult& moved, double yBefore, float friction) {
    Vec3& m = p.base.motion;
    if (p.flying) {
        // Flying has no gravity; vertical speed just dies away, by 0.6 a tick.
        m = {m.x * friction, m.y * 0.6, m.z * friction};
    } else if (p.base.inWater || p.inLava) {
        // Water wins over lava when the player is in both.
        const double drag = p.base.inWater ? 0.8 : 0.5;
        m = {m.x * drag, m.y * drag - 0.02, m.z * drag};
        // Swimming against a bank with room above it climbs out.
        if ((moved.collidedX || moved.collidedZ) &&
            isOffsetFree(p.base, world, m.x, m.y + 0.6 - p.base.pos.y + yBefore, m.z)) {
            // The test takes off the height gained in this move, so it asks for room 0.6 above
            // where the move began, shifted by the motion that is left.
            m.y = 0.3;
        }
    } else {
        // Gravity comes before the drag: from rest the first tick gives -0.0784, and a long fall
        // levels out at -3.92 blocks a tick.
        m = {m.x * friction, (m.y - 0.08) * 0.98, m.z * friction};
    }
}

void swayCamera(PlayerEntity& p) {
    const Vec3 m = p.base.motion;
    const bool ground = p.base.onGround;
    // Falling tilts one way and rising the other: at -1 block a tick the target is atan(0.2) * 15,
    // about 3.
    const float tilt = ground ? 0.0f : static_cast<float>(std::atan(-0.2 * m.y)) * 15.0f;
    const float bob = ground ? std::min(0.1f, static_cast<float>(std::sqrt(m.x * m.x + m.z * m.z))) : 0.0f;
    // The tilt covers 0.8 of the remaining gap each tick: towards 3 it goes 0, 2.4, 2.88.
    p.cameraTilt += (tilt - p.cameraTilt) * 0.8f;
    p.cameraBob += (bob - p.cameraBob) * 0.4f;
    const double dx = p.base.pos.x - p.base.prevPos.x, dz = p.base.pos.z - p.base.prevPos.z;
    p.prevLimbSwingAmount = p.limbSwingAmount;
    // The swing is full from a quarter of a block a tick upwards. It comes from the distance
    // really covered, so walking against a wall does not swing the limbs.
    const float swing = std::min(1.0f, 4.0f * static_cast<float>(std::sqrt(dx * dx + dz * dz)));
    p.limbSwingAmount += (swing - p.limbSwingAmount) * 0.4f;
    p.limbSwing += p.limbSwingAmount;
}

void moveFreely(AppState& app, MoveInput in) {
    PlayerEntity& p = *app.player;
    World& world = app.world;
    p.base.sneaking = in.sneak;
    updateEyeOffset(p);
    if (in.sneak) {
        in.strafe *= kSneakInputScale;
        in.forward *= kSneakInputScale;
    }
    const WaterPush water = pushByWaterFlow(world, waterBox(p.base));
    p.base.inWater = water.inWater;
    if (water.inWater) {
        p.base.motion = {p.base.motion.x + water.push.x, p.base.motion.y + water.push.y,
                         p.base.motion.z + water.push.z};
        // Water clears the fire and the fall before the damage step, so neither carries over into
        // it.
        p.fire = 0;
        p.fallDistance = 0;
    }
    takeTickDamage(p, world);

    Vec3& m = p.base.motion;
    if (p.flying) {
        p.fallDistance = 0;
        // Holding jump and sneak together cancels out while flying.
        if (in.jump) m.y += 0.15;
        if (in.sneak) m.y -= 0.15;
    } else if (p.base.inWater || p.inLava) {
        if (in.jump) m.y += 0.04;
    } else if (p.base.onGround && in.jump) {
        // The jump sets the vertical speed and does not add to it, so each jump starts alike. It
        // needs the ground, so holding the key jumps again on landing.
        m.y = 0.42;
        p.jumpedThisTick = true;
    }
    // The grip is taken before the move and its friction used again after it, so a player leaving
    // an edge is still slowed by the block it started on.
    const Grip grip = gripOf(p, world);
    const float a = p.yaw * kDegToRad;
    const Vec3 d = inputDirection(in.strafe, in.forward, tableSin(a), tableCos(a));
    m.x += grip.acceleration * d.x;
    m.z += grip.acceleration * d.z;

    const bool onLadder = blockIdAt(world, feetBlock(p)) == block::kLadder;
    if (onLadder) {
        // The ladder limits come after the input is added, so that they hold for the motion the
        // move will use.
        m.x = std::clamp(m.x, -kLadderSpeed, kLadderSpeed);
        m.z = std::clamp(m.z, -kLadderSpeed, kLadderSpeed);
        p.fallDistance = 0;
        m.y = std::max(m.y, -kLadderSpeed);
        // Sneaking stops the slide down; without it the player sinks by at most 0.15 a tick.
        if (in.sneak && m.y < 0) m.y = 0;
    }
    const double yBefore = p.base.pos.y;
    // The eye follows a step up smoothly: what the move raised its own offset by lowers the eye.
    const double stepBefore = p.base.stepOffset;
    const MoveResult moved = moveEntity(p.base, world);
    // The old offset is counted at 0.4 of its size, and what exceeds that is this move's step: 0.5
    // before and 0.7 after give 0.7 - 0.2 = 0.5.
    const double stepUp = p.base.stepOffset - stepBefore * 0.4;
    if (stepUp > 0) p.stepOffset += stepUp;
    // Landing needs the onGround flag that moveEntity has just set.
    land(p, world, moved.movedY);
    // Pushing against something while on a ladder climbs. On dry ground decayMotion then turns 0.2
    // into about 0.118 for the next tick.
    if (p.base.collidedHorizontally && blockIdAt(world, feetBlock(p)) == block::kLadder) m.y = 0.2;
    burnOrQuench(p, world);
    decayMotion(p, world, moved, yBefore, grip.friction);
    swayCamera(p);
    updateBodyYaw(p);
}

// Hundredths of a block, rounded half away from zero in single precision.
int32_t centimetres(double blocks) { return saturatingCast<int32_t>(std::round(static_cast<float>(blocks * 100.0))); }

void count(StatMap& stats, GeneralStat stat, int32_t amount) { incrementStat(stats, StatKey::general(stat), amount); }

MobEntry* riddenPig(World& world, EntityId id) {
    MobEntry* mob = id != 0 ? world.entities.find<MobEntry>(id) : nullptr;
    // A mob of another kind gives null too, so riding it earns neither the distance nor the
    // achievement.
    return mob != nullptr && mob->kind() == MobKind::Pig ? mob : nullptr;
}

void countRide(AppState& app, int32_t distance) {
    PlayerEntity& p = *app.player;
    EntityStore& store = app.world.entities;
    const EntityId id = p.ridingEntityId;
    if (store.find<MinecartEntity>(id) != nullptr) {
        count(app.stats, GeneralStat::DistanceByMinecart, distance);
        // The start of the ride is kept in the player, and countMovementStats resets it once the
        // player rides nothing.
        trackMinecartRide(app.stats, app.achievementToast, p.minecartRideStart, feetBlock(p), double(clockMs(app)));
    } else if (store.find<BoatEntity>(id) != nullptr) {
        count(app.stats, GeneralStat::DistanceByBoat, distance);
    } else if (riddenPig(app.world, id) != nullptr) {
        count(app.stats, GeneralStat::DistanceByPig, distance);
    }
}

} // namespace

bool playerTakesInput(const AppState& app) {
    const PlayerEntity& p = *app.player;
    // Neither the pause nor the chat line is tested here, unlike in mayPlay; the chat instead gets
    // the held keys when it opens.
    return p.health > 0 && !app.actions.freeCamera.on && !p.sleeping && !containerOverlayOpen(app) &&
           !app.actions.signEditor && !app.overlays.gameOver;
}

void updateLocalPlayer(AppState& app) {
    PlayerEntity& p = *app.player;
    MoveInput in = readInput(app);
    // An automatic jump becomes an ordinary one here, so it is also counted as a jump.
    if (!in.jump && autoJumps(app, app.world, in)) in.jump = true;
    // The previous pose has to be stored before anything moves, since swayCamera measures the step
    // from it.
    p.base.prevPos = p.base.pos;
    // The marks are cleared at the start, not after use, so they stay readable until the next
    // update.
    p.jumpedThisTick = false;
    p.drownedThisTick = false;
    p.prevYaw = p.yaw;
    p.prevPitch = p.pitch;
    p.prevBodyYaw = p.bodyYaw;
    p.prevCameraBob = p.cameraBob;
    p.prevCameraTilt = p.cameraTilt;
    if (vehiclePresent(app.world, p.ridingEntityId)) {
        ride(app, in);
    } else {
        moveFreely(app, in);
    }
}

void countMovementStats(AppState& app, Vec3 oldPos) {
    PlayerEntity& p = *app.player;
    StatMap& stats = app.stats;
    // This goes up by 1 on each call, not once a minute.
    count(stats, GeneralStat::MinutesPlayed, 1);
    if (p.jumpedThisTick) count(stats, GeneralStat::Jumps, 1);
    if (p.damageTakenThisTick > 0) {
        count(stats, GeneralStat::DamageTaken, p.damageTakenThisTick);
        // Damage and fallen distance pile up in the player and are cleared once counted, so
        // nothing is counted twice.
        p.damageTakenThisTick = 0;
    }
    if (p.fallStatDistance > 0) {
        count(stats, GeneralStat::DistanceFallen, centimetres(p.fallStatDistance));
        p.fallStatDistance = 0;
    }
    const double dx = p.base.pos.x - oldPos.x, dy = p.base.pos.y - oldPos.y, dz = p.base.pos.z - oldPos.z;
    const double moved = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (p.ridingEntityId != 0) {
        // Riding and diving count the full distance, height included; the other ways of moving
        // count the horizontal part alone.
        if (const int32_t d = centimetres(moved); d > 0) countRide(app, d);
    } else {
        p.minecartRideStart.reset();
        // Eyes under water come first, then the body in water, then the ground, so each tick's
        // movement goes to one statistic at most.
        if (eyesInWater(app.world, p)) {
            if (const int32_t d = centimetres(moved); d >= 1) count(stats, GeneralStat::DistanceDove, d);
        } else {
            const int32_t h = centimetres(std::sqrt(dx * dx + dz * dz));
            if (p.base.inWater) {
                if (h >= 1) count(stats, GeneralStat::DistanceSwum, h);
            } else if (p.base.onGround) {
                if (h >= 1) count(stats, GeneralStat::DistanceWalked, h);
            } else if (h >= kFlownMinimum) {
                count(stats, GeneralStat::DistanceFlown, h);
            }
        }
    }
    if (const MobEntry* pig = riddenPig(app.world, p.ridingEntityId); pig != nullptr) {
        if (pig->mob->fallDistance > kFlyingPigFall) {
            grantAchievement(stats, app.achievementToast, achievement::kFlyPig, double(clockMs(app)));
        }
    }
}

void playerWaterEffects(AppState& app, bool wasInWater) {
    PlayerEntity& p = *app.player;
    World& world = app.world;
    GameRandom& random = world.random;
    const Vec3 m = p.base.motion;
    // Only entering the water splashes, so the caller must pass the state from before the update.
    // At tick 0 nothing is played, which keeps a player who starts in water quiet.
    if (!wasInWater && p.base.inWater && world.tickCount != 0) {
        const float volume =
            std::min(1.0f, 0.2f * static_cast<float>(std::sqrt(0.2 * m.x * m.x + m.y * m.y + 0.2 * m.z * m.z)));
        const float r1 = random.nextFloat(), r2 = random.nextFloat();
        playAt(world, "random.splash", p, volume, 1.0f + (r1 - r2) * 0.4f);
        const double width = p.base.width;
        // A width of 0.6 gives 1 + 12 = 13 bubbles and as many splashes.
        const int count = 1 + static_cast<int>(width * 20);
        // The particles start at the top of the block the feet are in: feet at 62.3 give 63.
        const double surface = std::floor(p.base.pos.y) + 1;
        auto spot = [&] {
            const double x = p.base.pos.x + (random.nextFloat() * 2.0 - 1.0) * width;
            const double z = p.base.pos.z + (random.nextFloat() * 2.0 - 1.0) * width;
            return Vec3{x, surface, z};
        };
        for (int i = 0; i < count; ++i) {
            const Vec3 at = spot();
            // Bubbles get an extra downward speed of up to 0.2, drawn anew for each one; the
            // splashes take the player's motion as it is.
            const Vec3 carried{m.x, m.y - random.nextFloat() * 0.2, m.z};
            appendParticle(world.entities, initBubbleParticle(at, carried, random));
        }
        for (int i = 0; i < count; ++i) {
            const Vec3 at = spot();
            appendParticle(world.entities, initSplashParticle(at, m, random));
        }
    }
    if (p.drownedThisTick) spawnParticleBurst(world.entities, eyePoint(p), m, random);
}

} // namespace quarrow
