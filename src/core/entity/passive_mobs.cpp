/*
 * Moves chickens and squid tick by tick and rolls fleece colours. chickenTick runs the shared
 * living update first, then adjusts wings and fall on its result, and lays eggs only as a count in
 * pendingEggs. A squid's work is split: squidAi chooses the swim direction, and squidSwimUpdate
 * advances the stroke and turns direction times thrust into motion, or lets the squid sink when
 * out of water.
 */
#include "core/entity/passive_mobs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/entity/creature_ai.h"
#include "core/entity/ghast.h"
#include "core/entity/living.h"
#include "core/entity/movement.h"
#include "core/random.h"
#include "core/registry/block_ids.h"
#include "core/sine_table.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr double kDegPerRad = 180.0 / std::numbers::pi;

// The squid's water test uses its box shrunk by 0.6 at the bottom and the
// top; for its height the bottom ends above the top, and the test takes
// that box as it is.
Box squidWaterBox(const MobBase& mob) {
    const Box b = mob.base.box();
    return {b.minX, b.minY + 0.6, b.minZ, b.maxX, b.maxY - 0.6, b.maxZ};
}

// For a draw between 0 and 1 this gives 0.2 down to 0.1 radians a tick, so a full stroke takes
// about 32 to 63 ticks.
float rollStrokeSpeed(GameRandom& random) { return 1.0f / (random.nextFloat() + 1.0f) * 0.2f; }

void layEggs(ChickenMob& m, World& world, GameRandom& random) {
    // The first call only sets the timer, one short because it counts itself: with a roll of T the
    // first egg comes on call T.
    if (!m.eggTimer) {
        m.eggTimer = random.nextInt(kEggDelaySpread) + kEggDelayBase - 1;
        return;
    }
    if (*m.eggTimer > 1) {
        --*m.eggTimer;
        return;
    }
    // Drawn in separate statements, since C++ leaves the operand order of a subtraction open and a
    // swap would change the pitch for the same seed.
    const float a = random.nextFloat();
    const float b = random.nextFloat();
    playSound(world, "mob.chickenplop", m.base.pos, m.soundVolume, (a - b) * 0.2f + 1.0f);
    ++m.pendingEggs;
    m.eggTimer = random.nextInt(kEggDelaySpread) + kEggDelayBase;
}

void swimInWater(SquidMob& m) {
    if (m.swimPhase < kPi) {
        // Squaring f puts the widest tentacle angle, a quarter of pi, at f of about 0.71; full
        // thrust starts at 0.75, just as they close.
        const float f = m.swimPhase / kPi;
        m.tentacleAngle = tableSin(f * f * kPi) * kPi * 0.25f;
        if (f > 0.75f) {
            m.swimThrust = 1.0f;
            m.turnSpeed = 1.0f;
        } else {
            m.turnSpeed *= 0.8f;
        }
    } else {
        m.tentacleAngle = 0;
        m.swimThrust *= 0.9f;
        m.turnSpeed *= 0.99f;
    }
    Vec3& v = m.base.motion;
    // Motion is replaced here, not added to, so a current's push from squidAi lasts only until
    // this runs.
    v = {m.swimDirectionX * m.swimThrust, m.swimDirectionY * m.swimThrust, m.swimDirectionZ * m.swimThrust};
    const double h = std::sqrt(v.x * v.x + v.z * v.z);
    m.bodyYaw += (static_cast<float>(-std::atan2(v.x, v.z) * kDegPerRad) - m.bodyYaw) * 0.1f;
    m.yaw = m.bodyYaw;
    m.bodyTurn += kPi * m.turnSpeed * 1.5f;
    // Pitch eases a tenth of the way towards 0 for straight up, -90 for level and -180 for
    // straight down.
    m.bodyPitch += (static_cast<float>(-std::atan2(h, v.y) * kDegPerRad) - m.bodyPitch) * 0.1f;
}

void sinkOnLand(SquidMob& m) {
    m.tentacleAngle = std::abs(tableSin(m.swimPhase)) * kPi * 0.25f;
    Vec3& v = m.base.motion;
    v.x = 0;
    v.z = 0;
    // Repeated each tick, this approaches a falling speed of 3.92 blocks a tick.
    v.y = (v.y - 0.08) * 0.98;
    m.bodyPitch += (-90.0f - m.bodyPitch) * 0.02f;
}

} // namespace

uint8_t rollFleeceColor(GameRandom& random) {
    const int32_t r = random.nextInt(100);
    if (r < 5) return 15;
    if (r < 10) return 7;
    if (r < 15) return 8;
    if (r < 18) return 12;
    // The remaining 82 of 100 rolls come here and make a second draw; the earlier returns use only
    // one.
    return random.nextInt(500) == 0 ? 6 : 0;
}

Result<void> chickenTick(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random) {
    auto& m = static_cast<ChickenMob&>(mob);
    if (auto r = updateLivingEntity(mob, world, players, random); !r) return r;
    m.prevWingRotation = m.wingRotation;
    m.prevWingSpread = m.wingSpread;
    m.wingSpread = std::clamp(m.wingSpread + (m.base.onGround ? -0.3f : 1.2f), 0.0f, 1.0f);
    if (m.base.onGround) {
        m.wingSpeed *= 0.9f;
    } else {
        // Lifting the speed to 1 before the decay holds it at 0.9 or more in the air; on the
        // ground it fades away.
        m.wingSpeed = std::max(m.wingSpeed, 1.0f) * 0.9f;
        if (m.base.motion.y < 0) m.base.motion.y *= 0.6; // slow fall
    }
    m.wingRotation += m.wingSpeed * 2.0f;
    if (m.base.remote) return kOk;
    layEggs(m, world, random);
    return kOk;
}

void squidSwimUpdate(MobBase& mob, World& world, GameRandom& random) {
    auto& m = static_cast<SquidMob&>(mob);
    m.prevBodyPitch = m.bodyPitch;
    m.prevBodyTurn = m.bodyTurn;
    m.prevSwimPhase = m.swimPhase;
    m.prevTentacleAngle = m.tentacleAngle;
    m.swimPhase += m.swimPhaseSpeed;
    if (m.swimPhase > kTwoPi) {
        // Subtracting a full turn keeps the overshoot, and the phase stays in the range whose
        // halves swimInWater tells apart.
        m.swimPhase -= kTwoPi;
        if (random.nextInt(10) == 0) m.swimPhaseSpeed = rollStrokeSpeed(random);
    }
    if (pushByWaterFlow(world, squidWaterBox(mob)).inWater) {
        swimInWater(m);
    } else {
        sinkOnLand(m);
    }
}

Result<void> squidAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random) {
    auto& m = static_cast<SquidMob&>(mob);
    // An all-zero direction would give no motion in water, so it forces a new roll at once.
    const bool still = m.swimDirectionX == 0 && m.swimDirectionY == 0 && m.swimDirectionZ == 0;
    if (random.nextInt(50) == 0 || !m.base.inWater || still) {
        const float a = random.nextFloat() * kTwoPi;
        m.swimDirectionX = tableCos(a) * 0.2f;
        m.swimDirectionY = random.nextFloat() * 0.2f - 0.1f;
        m.swimDirectionZ = tableSin(a) * 0.2f;
    }
    despawnFarFromPlayers(mob, players);
    const WaterPush water = pushByWaterFlow(world, squidWaterBox(mob));
    if (water.inWater) {
        Vec3& v = m.base.motion;
        v = {v.x + water.push.x, v.y + water.push.y, v.z + water.push.z};
    }
    return kOk;
}

} // namespace quarrow
