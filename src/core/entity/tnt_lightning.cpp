/*
 * Moves lit TNT and lightning bolts on by one tick and applies their harm. TNT falls until its
 * fuse ends, then leaves the list before its blast runs, because the pass walks that list by index
 * while it can still grow. A bolt counts its life down; while life is not negative it flashes the
 * sky and hits what its box touches, and below zero it either strikes again or dies. Remote TNT
 * and bolts still go through their countdowns but do no harm and set no fire. The order of random
 * draws is part of the outcome.
 */
#include "core/entity/tnt_lightning.h"

#include <vector>

#include "core/blocks/block_update.h"
#include "core/blocks/explosion.h"
#include "core/entity/mob_kinds.h"
#include "core/entity/movement.h"
#include "core/entity/riding.h"
#include "core/entity/world_effects.h"
#include "core/random.h"
#include "core/records/damage.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/saturate.h"
#include "core/world/particles.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr double kSmokeRise = 0.99;
constexpr double kBlastRise = 0.49; // the blast starts just below the block's middle
constexpr int kStrayFires = 4;
constexpr int32_t kRestrikeSpread = 10;
constexpr double kBoltReach = 3; // around the foot, and up:
constexpr double kBoltHeight = 9;

// One tick of fall and bounce; true when the fuse has run out.
bool fallAndBurn(PrimedTnt& tnt, World& world, GameRandom& random) {
    EntityBase& b = tnt.base;
    b.prevPos = b.pos;
    // Gravity comes before the move and drag after it, so a body starting at rest moves with -0.04
    // in its first tick and keeps -0.0392 for the next.
    b.motion.y -= 0.04;
    moveEntity(b, world);
    b.motion = {b.motion.x * 0.98, b.motion.y * 0.98, b.motion.z * 0.98};
    // The flipped, halved vertical motion is the bounce; it acts on the motion moveEntity left
    // behind.
    if (b.onGround) b.motion = {b.motion.x * 0.7, b.motion.y * -0.5, b.motion.z * 0.7};
    // The old value is tested, so a fuse of 2 smokes for two ticks and blows up on the third.
    if (tnt.fuse-- <= 0) return true;
    appendParticle(world.entities, initSmokeParticle({b.pos.x, b.pos.y + kSmokeRise, b.pos.z}, {}, random));
    return false;
}

// The height test comes first so that no block is looked up outside the world; block id 0 is air.
bool burns(World& world, BlockPos p) { return inHeightRange(p.y) && blockIdAt(world, p) == 0; }

Box boltReach(Vec3 p) {
    return {p.x - kBoltReach, p.y - kBoltReach,  p.z - kBoltReach,
            p.x + kBoltReach, p.y + kBoltHeight, p.z + kBoltReach};
}

// A pig becomes a pig zombie facing its way, at the end of the list; the
// mob that followed it takes its place in the walk.
Result<void> turnPig(World& world, size_t i, GameRandom& random) {
    // Position, yaw and id are copied out first, because the erase ends the pig's record and
    // leaves the reference dangling.
    std::vector<MobEntry>& mobs = world.entities.mobs;
    const MobBase& pig = *mobs[i].mob;
    const Vec3 pos = pig.base.pos;
    const float yaw = pig.yaw;
    const EntityId pigId = pig.base.entityId;
    mobs.erase(mobs.begin() + static_cast<std::ptrdiff_t>(i));
    unlinkEntity(world, pigId);
    MobHandle zombie = createMob(MobKind::PigZombie, pos, random);
    zombie->base.entityId = world.entities.takeEntityId();
    zombie->yaw = zombie->prevYaw = yaw;
    // The walk in strikeMobs re-reads the list size, so it comes to this zombie later in the same
    // pass and strikes it like another mob if it stands in reach.
    mobs.push_back({std::move(zombie)});
    return kOk;
}

Result<void> strikeMobs(World& world, const Box& reach, GameRandom& random) {
    std::vector<MobEntry>& mobs = world.entities.mobs;
    // The index moves on only past mobs that stay in place; after a pig is replaced, slot i
    // already holds the next mob.
    for (size_t i = 0; i < mobs.size();) {
        MobBase& mob = *mobs[i].mob;
        const MobKind kind = mobs[i].kind();
        if (!reach.intersects(mob.base.box())) {
            ++i;
            continue;
        }
        if (kind == MobKind::Pig) {
            if (auto r = turnPig(world, i, random); !r) return r;
            continue;
        }
        mobKindInfo(kind).hurt(mob, world, kLightningDamage, DamageSource{}, random);
        // A body already burning keeps the time it has left, even if that is shorter.
        if (mob.fireTicks == 0) mob.fireTicks = kLightningFire;
        if (kind == MobKind::Creeper) static_cast<CreeperMob&>(mob).powered = true;
        ++i;
    }
    return kOk;
}

void strikePlayers(World& world, std::span<PlayerEntity* const> players, const Box& reach) {
    for (PlayerEntity* player : players) {
        // Null entries in the player list are skipped.
        if (player == nullptr || !reach.intersects(player->base.box())) continue;
        damagePlayer(*player, world, kLightningDamage, std::nullopt);
        if (player->fire == 0) player->fire = kLightningFire;
    }
}

// A bolt whose life has run out waits for its threshold to strike again,
// until it has no flashes left.
Result<void> restrikeOrEnd(LightningBolt& bolt, int32_t oldLife, World& world, GameRandom& random) {
    if (bolt.flashesLeft <= 0) {
        bolt.dead = true;
        return kOk;
    }
    // With a threshold of 3 the bolt waits through old lives 0, -1 and -2 and strikes again at -3;
    // with 0 it strikes again at once.
    if (oldLife > -bolt.restrikeThreshold) return kOk;
    --bolt.flashesLeft;
    // Life 1 lets updateBolt go on to flash and hurt in this same tick and the next. It also keeps
    // the restrike silent, since thunder needs an old life of 2.
    bolt.life = 1;
    bolt.boltSeed = random.nextLong();
    bolt.restrikeThreshold = random.nextInt(kRestrikeSpread);
    // The seed and threshold are drawn for remote bolts too; only the fires and their draws are
    // left out.
    return bolt.base.remote ? kOk : strikeLightning(world, bolt.base.pos, random);
}

Result<void> updateBolt(LightningBolt& bolt, World& world, std::span<PlayerEntity* const> players, GameRandom& random) {
    const int32_t oldLife = bolt.life--;
    if (oldLife < 1) {
        if (auto r = restrikeOrEnd(bolt, oldLife, world, random); !r) return r;
    }
    if (oldLife == 2) {
        const float thunder = random.nextFloat();
        playSound(world, "ambient.weather.thunder", bolt.base.pos, 10000.0f, 0.8f + thunder * 0.2f);
        const float blast = random.nextFloat();
        playSound(world, "random.explode", bolt.base.pos, 2.0f, 0.5f + blast * 0.2f);
    }
    // This also stops a bolt that has just died or is waiting for its next strike, since its life
    // is then below zero.
    if (bolt.life < 0) return kOk;
    world.lightningFlash = kBoltFlash;
    if (bolt.base.remote) return kOk;
    const Box reach = boltReach(bolt.base.pos);
    strikePlayers(world, players, reach);
    return strikeMobs(world, reach, random);
}

} // namespace

Result<void> tickPrimedTnt(World& world, std::span<PlayerEntity* const> players, GameRandom& random) {
    std::vector<PrimedTnt>& list = world.entities.primedTnt;
    for (size_t i = 0; i < list.size();) {
        if (!fallAndBurn(list[i], world, random)) {
            ++i;
            continue;
        }
        // The record is copied and removed before the blast, which may add to the list and move
        // its storage. The index stays put so that the entry now in slot i gets its turn.
        const PrimedTnt tnt = list[i];
        swapRemove(list, i);
        if (tnt.base.remote) continue;
        const Vec3 at{tnt.base.pos.x, tnt.base.pos.y + kBlastRise, tnt.base.pos.z};
        if (auto r = explode(world, players, at, kTntPower, ExplosionFire::No, random); !r) return r;
        if (auto r = primeQueuedTnt(world); !r) return r;
    }
    return kOk;
}

Result<void> strikeLightning(World& world, Vec3 pos, GameRandom& random) {
    // Bit 1 is set in 2 and 3 but not in 0 and 1, so the two lower settings return before a single
    // draw.
    if ((world.difficulty & 2) == 0) return kOk;
    const BlockPos foot{floorToInt(pos.x), floorToInt(pos.y), floorToInt(pos.z)};
    if (burns(world, foot)) {
        if (auto r = setBlockAndMetadata(world, foot, block::kFire, 0); !r) return r;
    }
    for (int n = 0; n < kStrayFires; ++n) {
        // The three offsets are drawn in this order, before the cell is tested, so an occupied
        // cell uses up as many draws as a free one. Each offset is -1, 0 or 1, so the foot itself
        // can come up again.
        const int dx = random.nextInt(3) - 1, dy = random.nextInt(3) - 1, dz = random.nextInt(3) - 1;
        const BlockPos p = foot.offset(dx, dy, dz);
        if (!burns(world, p)) continue;
        if (auto r = setBlockAndMetadata(world, p, block::kFire, 0); !r) return r;
    }
    return kOk;
}

Result<void> tickLightning(World& world, std::span<PlayerEntity* const> players, GameRandom& random) {
    return updateEach(world.entities.lightningBolts,
                      [&](LightningBolt& bolt) { return updateBolt(bolt, world, players, random); });
}

} // namespace quarrow
