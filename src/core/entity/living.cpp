/*
 * Runs one tick of a mob from start to end, and handles the burning and body turning of players.
 * Hazards come first and set inWater, inLava and fireTicks; the AI step or the server's targets
 * then steer the mob, and the jump and move steps turn its input and those flags into motion. The
 * position saved at the start lets the limb swing and the body turn measure how far the mob went.
 * Fire contact comes after the move, so a fire lit there starts to burn in the next tick.
 */
#include "core/entity/living.h"

#include <algorithm>
#include <cmath>

#include "core/blocks/random_ticks.h"
#include "core/entity/movement.h"
#include "core/entity/survival.h"
#include "core/random.h"
#include "core/records/damage.h"
#include "core/records/mob_record.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/saturate.h"
#include "core/sine_table.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr int32_t kDyingUpdates = 20; // updates at 0 health before the mob is removed
constexpr int32_t kFireImmuneCooling = 4;
constexpr float kDegPerRad = 180.0f / 3.1415927f;
constexpr float kAirSlipperiness = 0.6f; // a missing block under the feet counts as this
constexpr float kGroundAcceleration = 0.16277136f;
constexpr double kLadderSpeed = 0.15;

// Brings an angle into -180 up to but not including 180: 270 becomes -90, and 180 becomes -180.
float wrapDegrees(float v) {
    v = std::fmod(v, 360.0f);
    if (v >= 180.0f) v -= 360.0f;
    if (v < -180.0f) v += 360.0f;
    return v;
}

// The previous angle by whole turns within 180 degrees of the current one.
float nearTurn(float previous, float current) { return current - wrapDegrees(current - previous); }

// The fields the body-yaw rule turns, for a mob or a player.
struct BodyTurn {
    // The references are written back to the owner, while the positions, yaw and pitch are copies.
    // Both callers fill this by position, so the order of the fields matters.
    Vec3 pos, prevPos;
    float yaw, &bodyYaw, &prevYaw, &prevBodyYaw, pitch, &prevPitch;
};

void turnBody(const BodyTurn& t) {
    const double dx = t.pos.x - t.prevPos.x, dz = t.pos.z - t.prevPos.z;
    float u = 0;
    if (std::sqrt(dx * dx + dz * dz) > 0.05) {
        // Taking off 90 degrees makes a walk toward +z yaw 0. At 0.05 blocks or less per tick u
        // stays 0, so jitter doesn't turn the body.
        u = static_cast<float>(std::atan2(dz, dx)) * kDegPerRad - 90.0f - t.bodyYaw;
    }
    u = wrapDegrees(u);
    // The body covers 30 percent of the turn toward the walk, and w is how far the head is then
    // ahead of it, held to 75 degrees.
    float w = std::clamp(wrapDegrees(t.yaw - (t.bodyYaw + 0.3f * u)), -75.0f, 75.0f);
    t.bodyYaw = t.yaw - w;
    // Past 50 degrees the body catches up by a fifth of the gap: at w = 60 it ends 48 degrees
    // behind the head.
    if (w * w > 2500.0f) t.bodyYaw += w * 0.2f;
    // Keeps a blend from the previous to the current angle on the short way round: with previous
    // 359 and current 1, previous becomes -1.
    t.prevYaw = nearTurn(t.prevYaw, t.yaw);
    t.prevBodyYaw = nearTurn(t.prevBodyYaw, t.bodyYaw);
    t.prevPitch = nearTurn(t.prevPitch, t.pitch);
}

void hurt(MobBase& mob, World& world, int32_t amount, GameRandom& random) {
    damageMob(mob, world, amount, DamageSource{}, random);
}

void playLivingSound(MobBase& mob, World& world, GameRandom& random) {
    const int32_t t = mob.livingSoundTimer++;
    // The chance is t in 1000 and grows by one each update. After a sound the timer restarts below
    // zero by the interval, and no draw can pass until it is above 0. The draw is taken even then,
    // so the random advances on every update.
    if (random.nextInt(1000) >= t) return;
    mob.livingSoundTimer = -mob.livingSoundInterval;
    const std::string_view sound = mob.livingSoundHook != nullptr ? mob.livingSoundHook(mob, random) : mob.livingSound;
    if (sound.empty()) return;
    const float a = random.nextFloat();
    const float b = random.nextFloat();
    playSound(world, sound, mob.base.pos, mob.soundVolume, (a - b) * 0.2f + 1.0f);
}

void takeWaterAndBurn(MobBase& mob, World& world, GameRandom& random) {
    const EntityBase& b = mob.base;
    const double hw = b.width / 2;
    // The box is cut by 0.4 at top and bottom, so water that only touches the feet of a tall mob
    // neither pushes it nor puts it out.
    const Box body{b.pos.x - hw, b.pos.y + 0.4, b.pos.z - hw, b.pos.x + hw, b.pos.y + b.height - 0.4, b.pos.z + hw};
    const WaterPush water = pushByWaterFlow(world, body);
    if (water.inWater) {
        // The reference b aliases mob.base, but all three sums are formed before the assignment,
        // so none reads a half-updated motion.
        mob.base.motion = {b.motion.x + water.push.x, b.motion.y + water.push.y, b.motion.z + water.push.z};
        mob.fallDistance = 0;
        mob.fireTicks = 0;
        mob.base.inWater = true;
        return;
    }
    mob.base.inWater = false;
    if (mob.fireTicks <= 0) return;
    if (mob.fireImmune) {
        mob.fireTicks = std::max(0, mob.fireTicks - kFireImmuneCooling);
        return;
    }
    // Burning hurts once in 20 updates: from 40 ticks the hits come at 40 and at 20, and none at
    // 0, where the early return applies.
    if (mob.fireTicks % 20 == 0) hurt(mob, world, 1, random);
    --mob.fireTicks;
}

void touchLavaAndVoid(MobBase& mob, World& world, GameRandom& random) {
    // Set for fire-immune mobs too, because the jump and move steps read it to make them swim in
    // lava.
    mob.inLava = boxTouchesLava(world, mob.base.box());
    if (mob.inLava && !mob.fireImmune) {
        hurt(mob, world, kLavaDamage, random);
        mob.fireTicks = kLavaFireTicks;
    }
    // Every update: hurt resistance decides how often it lands.
    if (mob.base.pos.y < kVoidDepth) hurt(mob, world, kVoidDamage, random);
}

bool opaqueAt(World& world, double x, double y, double z) {
    return isOpaqueCube(blockIdAt(world, {floorToInt(x), floorToInt(y), floorToInt(z)}));
}

// Eight points around the eye; the first inside an opaque cube hurts.
void suffocate(MobBase& mob, World& world, GameRandom& random) {
    if (mob.health <= 0 || mob.dead) return;
    const EntityBase& b = mob.base;
    for (int i = 0; i < 8; ++i) {
        // Bit 0 of i picks the x side, bit 1 the height and bit 2 the z side. A mob 0.6 wide is
        // probed 0.27 to each side and 0.05 above and below the eye. Returning at the first hit
        // keeps it to one hurt per update.
        const double x = b.pos.x + b.width * (static_cast<double>(i & 1) - 0.5) * 0.9;
        const double y = b.pos.y + b.height * mob.eyeHeightFactor + 0.1 * (static_cast<double>((i >> 1) & 1) - 0.5);
        const double z = b.pos.z + b.width * (static_cast<double>(i >> 2) - 0.5) * 0.9;
        if (opaqueAt(world, x, y, z)) {
            hurt(mob, world, 1, random);
            return;
        }
    }
}

void breathe(MobBase& mob, World& world, GameRandom& random) {
    const EntityBase& b = mob.base;
    const bool alive = !mob.dead && mob.health >= 1;
    const double eyeY = b.pos.y + b.height * mob.eyeHeightFactor;
    if (!alive || mob.breathesUnderwater || !isPointInLiquid(world, Material::Water, b.pos.x, eyeY, b.pos.z)) {
        mob.air = kFullAir;
        return;
    }
    // Air falls by exactly one, so the equality test can't skip past kDrownAt. After a hit the
    // count restarts at 0 and not at kFullAir: the mob gets no new breath until its eye leaves the
    // water.
    if (--mob.air == kDrownAt) {
        mob.air = 0;
        mob.drownedThisTick = true;
        hurt(mob, world, kDrownDamage, random);
    }
    mob.fireTicks = 0;
}

void countTimers(MobBase& mob) {
    if (mob.hurtTime > 0) --mob.hurtTime;
    if (mob.hurtResistance > 0) --mob.hurtResistance;
    // The test reads the count before adding one, so starting from 0, twenty updates pass and the
    // next one marks the mob dead.
    if (mob.health < 1 && mob.deathTime++ >= kDyingUpdates) mob.dead = true;
}

void followServer(MobBase& mob) {
    EntityBase& b = mob.base;
    const int32_t n = b.interpolationSteps;
    if (n <= 0) return;
    // Moving 1/n of what is left while n counts down gives equal steps: a gap of 3 with n = 3
    // closes by 1, 1 and 1. The yaw difference is wrapped so the mob turns the short way.
    mob.yaw += wrapDegrees(static_cast<float>(b.serverTargetYaw) - mob.yaw) / static_cast<float>(n);
    mob.pitch += (static_cast<float>(b.serverTargetPitch) - mob.pitch) / static_cast<float>(n);
    b.pos.x += (b.serverTargetPos.x - b.pos.x) / n;
    b.pos.y += (b.serverTargetPos.y - b.pos.y) / n;
    b.pos.z += (b.serverTargetPos.z - b.pos.z) / n;
    --b.interpolationSteps;
}

Result<void> control(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random) {
    if (mob.base.remote) {
        followServer(mob);
    } else if (mob.health >= 1 && mob.ai != nullptr) {
        if (auto r = mob.ai(mob, world, players, random); !r) return r;
    }
    // Tested apart from the AI branch, so it also stops remote mobs and a mob whose own AI step
    // left it without health.
    if (mob.health < 1) {
        mob.jumping = false;
        mob.moveStrafe = mob.moveForward = mob.randomYawVelocity = 0;
        mob.path.reset();
    }
    return kOk;
}

void jump(MobBase& mob) {
    if (!mob.jumping) return;
    // Liquid is tested before ground, so a mob standing on the bottom rises by small strokes that
    // add up instead of leaping.
    if (mob.base.inWater || mob.inLava) {
        mob.base.motion.y += 0.04;
    } else if (mob.base.onGround) {
        mob.base.motion.y = 0.42;
    }
}

// Friction under the feet: 0.91 in the air, scaled by the block's
// slipperiness on the ground.
float friction(const MobBase& mob, World& world) {
    if (!mob.base.onGround) return 0.91f;
    const Vec3 p = mob.base.pos;
    const uint8_t below = blockIdAt(world, {floorToInt(p.x), floorToInt(p.y) - 1, floorToInt(p.z)});
    // A mob at a block's edge can stand on the ground with air under its centre, which is why
    // block 0 needs a value of its own.
    return (below == 0 ? kAirSlipperiness : blockInfo(below).slipperiness) * 0.91f;
}

// The constant is the cube of 0.6 * 0.91, so on ordinary ground it cancels and leaves 0.1. A
// slipperiness of 0.98 gives about 0.023: slippery ground is slow to gain speed on as well as slow
// to lose it.
float groundAcceleration(float f) { return kGroundAcceleration / (f * f * f) * 0.1f; }

void applyMoveInput(MobBase& mob, float acceleration) {
    const float s = mob.moveStrafe, f = mob.moveForward;
    float m = std::sqrt(s * s + f * f);
    if (m < 0.01f) return;
    // Input longer than 1 is scaled down, so (1, 1) moves no faster than (1, 0); shorter input
    // keeps its smaller effect. The result is then rotated by the yaw, where forward at yaw 0 is
    // +z.
    m = std::max(m, 1.0f);
    const float k = acceleration / m;
    const float yaw = mob.yaw * 3.1415927f / 180.0f;
    const float sinYaw = tableSin(yaw), cosYaw = tableCos(yaw);
    mob.base.motion.x += s * k * cosYaw - f * k * sinYaw;
    mob.base.motion.z += f * k * cosYaw + s * k * sinYaw;
}

MoveResult moveAndFall(MobBase& mob, World& world, GameRandom& random) {
    const MoveResult r = moveEntity(mob.base, world);
    // Fall tracking takes the height really moved, not the motion asked for, so a mob stopped by
    // the floor counts only the part it fell.
    updateFallState(mob, world, r.movedY, random);
    return r;
}

// No gravity is applied here, and the damping covers the vertical speed too, so a flyer left
// without input slows to a hover.
void moveFlying(MobBase& mob, World& world, GameRandom& random) {
    const float f = friction(mob, world);
    float acceleration = 0.02f, damping = f;
    if (mob.base.inWater) {
        damping = 0.8f;
    } else {
        if (mob.base.onGround && !mob.inLava) acceleration = groundAcceleration(f);
        if (mob.inLava) damping = 0.5f;
    }
    applyMoveInput(mob, acceleration);
    moveAndFall(mob, world, random);
    Vec3& m = mob.base.motion;
    m = {m.x * damping, m.y * damping, m.z * damping};
}

// In water or lava: slow strokes, sinking, and a hop out at a ledge.
void swim(MobBase& mob, World& world, GameRandom& random, double drag) {
    applyMoveInput(mob, 0.02f);
    const double yBefore = mob.base.pos.y;
    moveAndFall(mob, world, random);
    Vec3& m = mob.base.motion;
    m.x *= drag;
    m.z *= drag;
    m.y = m.y * drag - 0.02;
    if (mob.base.collidedHorizontally &&
        isOffsetFree(mob.base, world, m.x, m.y + 0.6 - mob.base.pos.y + yBefore, m.z)) {
        m.y = 0.3;
    }
}

bool onLadder(const MobBase& mob, World& world) {
    const Vec3 p = mob.base.pos;
    if (blockIdAt(world, {floorToInt(p.x), floorToInt(p.y), floorToInt(p.z)}) == block::kLadder) return true;
    // For climbers any wall is a ladder. The collision flag is from the latest move, so the first
    // call in walk sees the previous one and the second call sees this one.
    return mob.climbsWalls && mob.base.collidedHorizontally;
}

void walk(MobBase& mob, World& world, GameRandom& random) {
    const float f = friction(mob, world);
    applyMoveInput(mob, mob.base.onGround ? groundAcceleration(f) : 0.02f);
    // Chosen before the move, so the update in which a mob leaves the ground still uses ground
    // friction.
    const double damping = mob.base.onGround ? f : 0.91f;
    Vec3& m = mob.base.motion;
    if (onLadder(mob, world)) {
        m.x = std::clamp(m.x, -kLadderSpeed, kLadderSpeed);
        m.z = std::clamp(m.z, -kLadderSpeed, kLadderSpeed);
        mob.fallDistance = 0;
        m.y = std::max(m.y, -kLadderSpeed);
    }
    moveAndFall(mob, world, random);
    // Pressing against the ladder climbs: 0.2 becomes (0.2 - 0.08) * 0.98 = 0.1176 after the
    // gravity line below. In a long free fall that same line levels off at 3.92 blocks per update.
    if (mob.base.collidedHorizontally && onLadder(mob, world)) m.y = 0.2;
    m.y = (m.y - 0.08) * 0.98;
    m.x *= damping;
    m.z *= damping;
}

void move(MobBase& mob, World& world, GameRandom& random) {
    switch (mob.moveMode) {
    // Adds no input, gravity or drag: a mob in this mode moves by the motion it already has.
    case MoveMode::Swim: moveAndFall(mob, world, random); return;
    case MoveMode::Fly: moveFlying(mob, world, random); return;
    case MoveMode::Walk:
        if (mob.base.inWater) {
            swim(mob, world, random, 0.8);
        } else if (mob.inLava) {
            swim(mob, world, random, 0.5);
        } else {
            walk(mob, world, random);
        }
        return;
    }
}

void swingLimbs(MobBase& mob) {
    if (mob.moveMode == MoveMode::Swim) return;
    mob.prevLimbSwingAmount = mob.limbSwingAmount;
    const double dx = mob.base.pos.x - mob.base.prevPos.x, dz = mob.base.pos.z - mob.base.prevPos.z;
    // Full swing is reached at 0.25 blocks per update, and the amount eases 40 percent of the way
    // there each time.
    const float s = std::min(static_cast<float>(std::sqrt(dx * dx + dz * dz)) * 4.0f, 1.0f);
    mob.limbSwingAmount += (s - mob.limbSwingAmount) * 0.4f;
    mob.limbSwing += mob.limbSwingAmount;
}

// Water or rain puts out a burning mob with a fizz.
void putOut(MobBase& mob, World& world, GameRandom& random) {
    if (mob.fireTicks <= 0) return;
    mob.fireTicks = -1;
    const float a = random.nextFloat();
    const float b = random.nextFloat();
    playSound(world, "random.fizz", mob.base.pos, 0.7f, 1.6f + (a - b) * 0.4f);
}

void touchFire(MobBase& mob, World& world, GameRandom& random) {
    const Vec3 p = mob.base.pos;
    const BlockPos at{floorToInt(p.x), floorToInt(p.y), floorToInt(p.z)};
    const bool wet = mob.base.inWater || isRainingAt(world, at);
    if (boxTouchesFireOrLava(world, mob.base.box())) {
        if (!mob.fireImmune) hurt(mob, world, 1, random);
        if (wet) {
            putOut(mob, world, random);
        } else {
            // -1 means unlit, so the first contact sets the full burn time. Later contacts add
            // one, which makes up for the tick that burning takes off, so the fire doesn't run
            // down while the mob stands in it.
            mob.fireTicks = mob.fireTicks == -1 ? kTouchFireTicks : mob.fireTicks + 1;
        }
        return;
    }
    // A count that ran out at 0 must return to -1, or the next contact would only raise it to 1
    // instead of lighting the mob.
    if (mob.fireTicks < 1) mob.fireTicks = -1;
    if (wet) putOut(mob, world, random);
}

BodyTurn bodyTurnOf(MobBase& m) {
    return {m.base.pos, m.base.prevPos, m.yaw, m.bodyYaw, m.prevYaw, m.prevBodyYaw, m.pitch, m.prevPitch};
}

} // namespace

Result<void> updateLivingEntity(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random) {
    mob.base.prevPos = mob.base.pos;
    mob.drownedThisTick = false;
    mob.lastFallDistance = 0;
    playLivingSound(mob, world, random);
    takeWaterAndBurn(mob, world, random);
    touchLavaAndVoid(mob, world, random);
    suffocate(mob, world, random);
    breathe(mob, world, random);
    countTimers(mob);
    // Saved before the AI or the server turns the mob, so turnBody can bring them near the new
    // angles at the end.
    mob.prevBodyYaw = mob.bodyYaw;
    mob.prevYaw = mob.yaw;
    mob.prevPitch = mob.pitch;
    // An AI error leaves the tick here: hazards and timers have been applied, but the mob doesn't
    // move.
    if (auto r = control(mob, world, players, random); !r) return r;
    jump(mob);
    mob.moveStrafe *= 0.98f;
    mob.moveForward *= 0.98f;
    mob.randomYawVelocity *= 0.9f;
    move(mob, world, random);
    swingLimbs(mob);
    touchFire(mob, world, random);
    // Runs before the body turn, so any change it makes to position or yaw is counted there.
    if (mob.extraUpdate != nullptr) mob.extraUpdate(mob, world, random);
    turnBody(bodyTurnOf(mob));
    return kOk;
}

void updateBodyYaw(PlayerEntity& p) {
    turnBody({p.base.pos, p.base.prevPos, p.yaw, p.bodyYaw, p.prevYaw, p.prevBodyYaw, p.pitch, p.prevPitch});
}

void tickPlayerFire(PlayerEntity& player, World& world) {
    if (player.base.inWater) {
        player.fire = 0;
    } else if (player.fire > 0) {
        if (player.fire % 20 == 0) damagePlayer(player, world, 1, std::nullopt);
        --player.fire;
    }
    // Lava is checked after burning, so the fire it lights has its first turn in the next tick.
    player.inLava = boxTouchesLava(world, player.base.box());
    if (player.inLava) {
        damagePlayer(player, world, kLavaDamage, std::nullopt);
        player.fire = kLavaFireTicks;
    }
}

} // namespace quarrow
