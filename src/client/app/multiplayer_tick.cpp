/*
 * Advances the entities of a connected world by one tick without deciding their fate, except for
 * falling blocks. Lightning goes first, then the other players, mobs, boats and minecarts, the
 * remaining lists, and last the falling blocks. Players and vehicles store their previous position
 * and look before slide moves them, so both ends of the tick's move are known. The targets and
 * step counts that slide uses up are set when the server's packets are applied.
 */
#include "client/app/multiplayer_tick.h"

#include <cmath>

#include "core/entity/dropped_items.h"
#include "core/entity/fishing_hooks.h"
#include "core/entity/living.h"
#include "core/entity/mob_kinds.h"
#include "core/entity/movement.h"
#include "core/entity/projectiles.h"
#include "core/entity/tnt_lightning.h"

namespace quarrow {

namespace {

constexpr uint32_t kFallingBlockLife = 100;
constexpr int32_t kSwingTicks = 8;

// The turn from one angle to another, in [-180, 180).
double turnToward(double from, double to) {
    // fmod keeps the sign, so the result lies within a full turn either way and one correction is
    // enough: from 350 to 10 it is -340, which becomes 20.
    double d = std::fmod(to - from, 360.0);
    if (d < -180) d += 360;
    if (d >= 180) d -= 360;
    return d;
}

// One of the steps left toward the server's position and look.
void slide(EntityBase& b, float& yaw, float& pitch) {
    const int32_t n = b.interpolationSteps;
    // Dividing what is left by the steps left gives even moves: a distance of 3 with three steps
    // goes 1 of 3, 1 of 2, then all the rest, ending on the target.
    if (!b.remote || n <= 0) return;
    const double dyaw = turnToward(yaw, b.serverTargetYaw);
    b.pos.x += (b.serverTargetPos.x - b.pos.x) / n;
    b.pos.y += (b.serverTargetPos.y - b.pos.y) / n;
    b.pos.z += (b.serverTargetPos.z - b.pos.z) / n;
    // Yaw takes the short way round; pitch does not wrap, so its plain difference serves.
    yaw = float(double(yaw) + dyaw / n);
    pitch = float(double(pitch) + (b.serverTargetPitch - double(pitch)) / n);
    b.interpolationSteps = n - 1;
}

void tickRemotePlayer(PlayerEntity& p) {
    EntityBase& b = p.base;
    b.prevPos = b.pos;
    p.prevYaw = p.yaw;
    p.prevPitch = p.pitch;
    p.prevBodyYaw = p.bodyYaw;
    slide(b, p.yaw, p.pitch);
    updateBodyYaw(p);
    p.prevLimbSwingAmount = p.limbSwingAmount;
    const double dx = b.pos.x - b.prevPos.x, dz = b.pos.z - b.prevPos.z;
    const double d = std::sqrt(dx * dx + dz * dz) * 4;
    // A quarter block a tick or more counts as full stride; the amount then closes 40% of the gap
    // each tick, so the limbs ease in and out.
    const float v = d > 1.0000000596046448 ? 1.0f : float(d);
    p.limbSwingAmount += (v - p.limbSwingAmount) * 0.4f;
    p.limbSwing += p.limbSwingAmount;
    p.prevSwingFraction = p.swingFraction;
    if (!p.swinging) {
        p.swingProgress = 0;
        p.swingFraction = 0;
    } else if (p.swingProgress++ >= kSwingTicks - 1) {
        p.swingProgress = 0;
        p.swinging = false;
        p.swingFraction = 0;
    } else {
        p.swingFraction = float(p.swingProgress) / float(kSwingTicks);
    }
}

template <typename Vehicle> void slideVehicles(std::vector<Vehicle>& list) {
    for (Vehicle& v : list) {
        v.base.prevPos = v.base.pos;
        v.prevYaw = v.yaw;
        v.prevPitch = v.pitch;
        slide(v.base, v.yaw, v.pitch);
    }
}

// No block is placed where one lands: the server sends that change.
void dropFallingBlocks(World& world) {
    auto& list = world.entities.fallingBlocks;
    for (size_t i = 0; i < list.size();) {
        FallingBlock& f = list[i];
        EntityBase& b = f.base;
        b.prevPos = b.pos;
        ++f.age;
        b.motion.y -= 0.04;
        moveEntity(b, world);
        b.motion = {b.motion.x * 0.98, b.motion.y * 0.98, b.motion.z * 0.98};
        // Age rises before this test, so a block starting at 0 that does not land goes in its
        // 101st tick. After an erase the index stays, as the next block has moved into its place.
        if (b.onGround || f.age > kFallingBlockLife) {
            list.erase(list.begin() + ptrdiff_t(i));
        } else {
            ++i;
        }
    }
}

} // namespace

Result<void> tickMultiplayerEntities(World& world, std::vector<RemotePlayer>& remotePlayers) {
    TRY(tickLightning(world, {}, world.random)); // lightning hurts no player here
    for (RemotePlayer& p : remotePlayers) tickRemotePlayer(p.player);
    auto& mobs = world.entities.mobs;
    for (size_t i = 0; i < mobs.size(); ++i) {
        TRY(mobKindInfo(mobs[i].kind()).tick(*mobs[i].mob, world, world.playerViews, world.random));
    }
    slideVehicles(world.entities.boats);
    slideVehicles(world.entities.minecarts);
    for (auto tick :
         {&tickItemEntities, &tickPrimedTnt, &tickArrows, &tickFireballs, &tickThrowables, &tickFishingHooks}) {
        TRY(tick(world, world.playerEntities, world.random));
    }
    dropFallingBlocks(world);
    return kOk;
}

} // namespace quarrow
