/*
 * Drives primed TNT and lightning bolts one tick at a time and checks what they leave in the
 * world: explosions, fire, changed mobs and queued events. The helpers append an entity straight
 * to its list, and a tick then walks that list, removing what has finished and reaching entries
 * added during the same pass. Events and particles pile up across the ticks of a test, so their
 * counts tell how often something happened. A tick may erase or append entries, so the tests index
 * the lists again or compare saved ids afterwards.
 */
#include <gtest/gtest.h>

#include "core/entity/mob_kinds.h"
#include "core/entity/tnt_lightning.h"
#include "core/living_world.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/tick/chunk_updates.h"

namespace quarrow {
namespace {

using testing::kFloorY;
using testing::LivingWorld;

// The reference points into the list and holds only until the list next grows or shrinks.
PrimedTnt& addTnt(LivingWorld& w, Vec3 pos, int32_t fuse) {
    PrimedTnt tnt;
    tnt.base = newEntityBase(pos, 0.98, 0.98);
    tnt.fuse = fuse;
    w.world.entities.primedTnt.push_back(tnt);
    return w.world.entities.primedTnt.back();
}

Result<void> tntTick(LivingWorld& w) { return tickPrimedTnt(w.world, w.world.playerEntities, w.random); }

TEST(PrimedTnt, TheFuseRunsDownWithSmokeAndThenItExplodes) {
    // A fuse of 0 explodes on the first tick. A fuse of 3 smokes for three ticks and explodes on
    // the fourth.
    for (const int32_t fuse : {0, 3}) {
        LivingWorld w;
        addTnt(w, {0.5, kFloorY + 1, 0.5}, fuse);
        for (int t = 0; t < fuse; ++t) {
            ASSERT_TRUE(tntTick(w));
            ASSERT_EQ(w.world.entities.primedTnt.size(), 1u);
        }
        EXPECT_EQ(w.world.entities.particles.size(), static_cast<size_t>(fuse)) << "one puff a tick";
        ASSERT_TRUE(tntTick(w));
        EXPECT_TRUE(w.world.entities.primedTnt.empty());
        ASSERT_EQ(w.world.entities.explosionEvents.size(), 1u);
        EXPECT_EQ(w.world.entities.explosionEvents[0].power, kTntPower);
        // The blast is centred in the box, half of its 0.98 height above the feet.
        EXPECT_DOUBLE_EQ(w.world.entities.explosionEvents[0].centre.y, kFloorY + 1 + 0.49);
        EXPECT_EQ(blockIdAt(w.world, {0, kFloorY, 0}), 0) << "the floor under it is gone";
    }
}

// TNT lit by a blast joins the list during the pass and is updated in it.
TEST(PrimedTnt, ABlastPrimesTheTntNextToItInTheSamePass) {
    LivingWorld w;
    w.put({2, kFloorY + 1, 0}, block::kTnt);
    addTnt(w, {0.5, kFloorY + 1, 0.5}, 0);
    ASSERT_TRUE(tntTick(w));
    ASSERT_EQ(w.world.entities.primedTnt.size(), 1u);
    const PrimedTnt& lit = w.world.entities.primedTnt[0];
    // The lit TNT starts centred in its block: the middle at 1.5 less the half height of 0.49 puts
    // the feet at 1.01.
    EXPECT_EQ(lit.base.prevPos, (Vec3{2.5, kFloorY + 1.01, 0.5}));
    // It starts upward at 0.2, loses 0.04 to gravity and keeps 98 percent, which leaves 0.1568, so
    // it is still rising.
    EXPECT_DOUBLE_EQ(lit.base.motion.y, (0.2 - 0.04) * 0.98) << "it has already fallen one tick";
    // One tick has already been taken off, so the fuse was set between 10 and 29.
    EXPECT_GE(lit.fuse, 9);
    EXPECT_LE(lit.fuse, 28);
    EXPECT_TRUE(w.world.pendingTnt.empty());
    // The longest fuse left, 28, needs 28 ticks to run down and one more to explode, so 30 are
    // enough. The reference lit must not be used once this loop has run.
    for (int t = 0; t < 30 && !w.world.entities.primedTnt.empty(); ++t) ASSERT_TRUE(tntTick(w));
    EXPECT_TRUE(w.world.entities.primedTnt.empty());
    EXPECT_EQ(w.world.entities.explosionEvents.size(), 2u) << "the chain went off";
}

LightningBolt& addBolt(LivingWorld& w, Vec3 pos) {
    LightningBolt bolt;
    bolt.base = newEntityBase(pos, 0, 0);
    bolt.base.entityId = w.world.entities.takeEntityId();
    // One further flash is fixed here, so the tests know exactly when the bolt ends.
    bolt.flashesLeft = 1;
    w.world.entities.lightningBolts.push_back(bolt);
    return w.world.entities.lightningBolts.back();
}

Result<void> boltTick(LivingWorld& w) { return tickLightning(w.world, w.world.playerEntities, w.random); }

TEST(Lightning, APigStruckBecomesAPigZombieThatTakesTheStrikeToo) {
    LivingWorld w;
    auto& pig = w.addMob(MobKind::Pig, {0.5, kFloorY + 1, 0.5});
    pig.yaw = 123;
    // Saved now, because the strike removes the pig and its reference is dead after the tick.
    const EntityId pigId = pig.base.entityId;
    MobBase& cow = w.addMob(MobKind::Cow, {1.5, kFloorY + 1, 0.5});
    auto& creeper = w.addMob<CreeperMob>(MobKind::Creeper, {-1.5, kFloorY + 1, 0.5});
    auto player = w.addPlayerAt({0.5, kFloorY + 1, 1.5});
    player->ridingEntityId = pigId;
    addBolt(w, {0, kFloorY + 1, 0});
    ASSERT_TRUE(boltTick(w));
    const auto& mobs = w.world.entities.mobs;
    ASSERT_EQ(mobs.size(), 3u);
    // The pig's entry is erased and the later ones move down, so the cow goes from index 1 to 0
    // and the creeper from 2 to 1. The replacement is appended last, where the same pass still
    // reaches it.
    EXPECT_EQ(mobs[0].mob.get(), &cow) << "the rest keep their order";
    EXPECT_EQ(mobs[1].mob.get(), &creeper);
    ASSERT_EQ(mobs[2].kind(), MobKind::PigZombie);
    const MobBase& zombie = *mobs[2].mob;
    EXPECT_NE(zombie.base.entityId, pigId);
    EXPECT_EQ(zombie.yaw, 123);
    EXPECT_EQ(zombie.prevYaw, 123);
    EXPECT_EQ(zombie.health, 15) << "reached at the end of the list in the same pass";
    EXPECT_EQ(zombie.fireTicks, kLightningFire);
    EXPECT_EQ(cow.health, 5);
    EXPECT_TRUE(creeper.powered);
    EXPECT_EQ(creeper.fireTicks, kLightningFire);
    EXPECT_EQ(player->health, 15);
    EXPECT_EQ(player->fire, kLightningFire);
    EXPECT_EQ(player->ridingEntityId, 0u) << "the pig it rode is gone";
    EXPECT_EQ(w.world.lightningFlash, 2u);
}

TEST(Lightning, ABoltFlashesItsTwoTicksStrikesAgainAndEnds) {
    LivingWorld w;
    w.world.difficulty = 2;
    LightningBolt& bolt = addBolt(w, {0, kFloorY + 1, 0});
    // With a threshold of 0 the bolt strikes again as soon as its life falls to -1.
    bolt.restrikeThreshold = 0;
    ASSERT_TRUE(boltTick(w)); // life 2 -> 1: thunder
    EXPECT_EQ(w.count("ambient.weather.thunder"), 1u);
    ASSERT_TRUE(boltTick(w)); // 1 -> 0: still flashes
    // Cleared so that the 2 expected below can only come from the new strike.
    w.world.lightningFlash = 0;
    ASSERT_TRUE(boltTick(w)); // 0 -> -1: its one further flash strikes again
    ASSERT_EQ(w.world.entities.lightningBolts.size(), 1u);
    EXPECT_EQ(w.world.entities.lightningBolts[0].flashesLeft, 0);
    EXPECT_EQ(w.world.entities.lightningBolts[0].life, 1);
    EXPECT_EQ(w.world.lightningFlash, 2u);
    // addBolt sets no fire itself, so this fire comes from the ticks, and difficulty 2 is the
    // lowest that allows it.
    EXPECT_EQ(blockIdAt(w.world, {0, kFloorY + 1, 0}), block::kFire) << "the re-strike burns";
    ASSERT_TRUE(boltTick(w)); // 1 -> 0
    ASSERT_TRUE(boltTick(w)); // 0 -> -1 with no flashes left
    EXPECT_TRUE(w.world.entities.lightningBolts.empty());
}

TEST(Lightning, StrikesBurnOnlyAirAndOnlyOnNormalAndHard) {
    for (const uint8_t difficulty : {0, 1, 2, 3}) {
        LivingWorld w;
        w.world.difficulty = difficulty;
        w.put({5, kFloorY + 1, 5}, block::kPlanks); // a foot inside a block leaves it alone
        ASSERT_TRUE(strikeLightning(w.world, {0.5, kFloorY + 1, 0.5}, w.random));
        ASSERT_TRUE(strikeLightning(w.world, {5.5, kFloorY + 1, 5.5}, w.random));
        // The cast makes a failure print the difficulty as a number and not as a character.
        EXPECT_EQ(blockIdAt(w.world, {0, kFloorY + 1, 0}), difficulty >= 2 ? block::kFire : 0) << int{difficulty};
        EXPECT_EQ(blockIdAt(w.world, {5, kFloorY + 1, 5}), block::kPlanks);
    }
}

TEST(Lightning, AQueuedStrikeBecomesABoltThatBurnsWhereItStrikes) {
    LivingWorld w;
    w.world.difficulty = 3;
    w.world.lightningPositions.push_back({2, kFloorY + 1, 2});
    ASSERT_TRUE(makeLightningBolts(w.world));
    ASSERT_EQ(w.world.entities.lightningBolts.size(), 1u);
    ASSERT_EQ(w.world.entities.lightningEvents.size(), 1u);
    // The event and the bolt share one id, so the two can be matched. The queue is emptied as
    // well, or the next call would strike the same spot again.
    EXPECT_EQ(w.world.entities.lightningEvents[0].entityId, w.world.entities.lightningBolts[0].base.entityId);
    EXPECT_EQ(blockIdAt(w.world, {2, kFloorY + 1, 2}), block::kFire);
    EXPECT_TRUE(w.world.lightningPositions.empty());
}

} // namespace
} // namespace quarrow
