/*
 * Checks the shared per-tick update of living mobs and the separate fire handling for players. A
 * test shapes a few blocks around the origin, adds a mob, sets the fields it cares about and calls
 * update() one or more times. hurtUpdates() turns a run of updates into a list of the moments when
 * health fell, which shows the rhythm of repeated damage. Several expected values depend on hurt
 * resistance, which swallows hits that follow too soon after an earlier one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/entity/living.h"
#include "core/entity/mob_kinds.h"
#include "core/living_world.h"
#include "core/records/player_entity.h"

namespace quarrow {
namespace {

using testing::LivingWorld;

Result<void> update(LivingWorld& w, MobBase& mob) { return updateLivingEntity(mob, w.world, {}, w.random); }

// The updates (1-based) in which the mob lost health, up to n updates.
std::vector<int> hurtUpdates(LivingWorld& w, MobBase& mob, int n) {
    std::vector<int> at;
    for (int i = 1; i <= n; ++i) {
        // Health is compared around a single update, so a hit swallowed by resistance does not
        // count as one.
        const int32_t before = mob.health;
        EXPECT_TRUE(update(w, mob));
        if (mob.health < before) at.push_back(i);
    }
    return at;
}

// A shaft of still water six deep, walled in stone.
void waterShaft(LivingWorld& w) {
    // The solid block of stone comes first and the water then replaces its core; in the other
    // order the stone would overwrite the water. The layer at y 70 caps the shaft.
    w.fill({-1, 64, -1}, {1, 70, 1}, block::kStone);
    w.fill({0, 64, 0}, {0, 69, 0}, block::kStillWater);
}

TEST(LivingUpdate, EyesUnderWaterDrownEveryTwentyTicksOnceTheAirIsOut) {
    LivingWorld w;
    waterShaft(w);
    MobBase& zombie = w.addMob(MobKind::Zombie, {0.5, 64, 0.5});
    // The 300 units of air run out first and the first hit follows 20 updates later, at 320, then
    // another at 340. Two hits of 2 take 20 health down to 16.
    EXPECT_EQ(hurtUpdates(w, zombie, 345), (std::vector<int>{320, 340}));
    EXPECT_EQ(zombie.health, 16);
    EXPECT_TRUE(zombie.base.inWater);

    MobBase& squid = w.addMob(MobKind::Squid, {0.5, 65, 0.5});
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(update(w, squid));
    // The squid breathes under water, so its air stays at the full 300 in the same shaft.
    EXPECT_EQ(squid.air, 300);
}

TEST(LivingUpdate, TheVoidHurtsEveryUpdateAndResistanceLetsEveryTenthLand) {
    LivingWorld w;
    MobBase& zombie = w.addMob(MobKind::Zombie, {0.5, -70, 0.5});
    // Damage is attempted on each update, but a fresh hit lands only every tenth. Three hits of 4
    // bring 20 health to 8.
    EXPECT_EQ(hurtUpdates(w, zombie, 30), (std::vector<int>{1, 11, 21}));
    EXPECT_EQ(zombie.health, 8);
}

TEST(LivingUpdate, ADyingMobLosesItsInputFallsAndIsMarkedDeadOnTheTwentyFirstUpdate) {
    LivingWorld w;
    MobBase& pig = w.addMob(MobKind::Pig, {0.5, 66, 0.5});
    pig.health = 0;
    // The input and the path are set after death on purpose, to show that a dying mob has them
    // cleared and still falls under gravity.
    pig.moveForward = 1;
    pig.jumping = true;
    pig.path = Path{};
    for (int i = 1; i <= 20; ++i) {
        ASSERT_TRUE(update(w, pig));
        ASSERT_FALSE(pig.dead) << i;
    }
    EXPECT_EQ(pig.moveForward, 0.0f);
    EXPECT_FALSE(pig.jumping);
    EXPECT_FALSE(pig.path.has_value());
    EXPECT_DOUBLE_EQ(pig.base.pos.y, 64.0) << "it fell to the floor";
    // Twenty updates pass with the mob kept in place for its death phase; this one sets the flag.
    ASSERT_TRUE(update(w, pig));
    EXPECT_TRUE(pig.dead);
}

TEST(LivingUpdate, ARemoteMobMovesAnNthOfTheWayToTheServersPosition) {
    LivingWorld w;
    MobBase& cow = w.addMob(MobKind::Cow, {0.5, 64, 0.5});
    cow.base.remote = true;
    cow.base.onGround = true;
    cow.base.serverTargetPos = {4.5, 64, 0.5};
    // The target is 4 blocks away with 4 steps left, so one update moves a quarter of the way,
    // from 0.5 to 1.5.
    cow.base.interpolationSteps = 4;
    ASSERT_TRUE(update(w, cow));
    EXPECT_DOUBLE_EQ(cow.base.pos.x, 1.5);
    EXPECT_EQ(cow.base.interpolationSteps, 3);
}

TEST(LivingUpdate, AFireImmuneMobInLavaTakesNothingAndOnlyContactCountsItsFire) {
    LivingWorld w;
    w.fill({-1, 64, -1}, {1, 66, 1}, block::kStone);
    w.fill({0, 64, 0}, {0, 66, 0}, block::kStillLava);
    MobBase& pigZombie = w.addMob(MobKind::PigZombie, {0.5, 64, 0.5});
    // A value of -1 means not burning, so the 300 seen after the first update comes from contact
    // with the lava.
    pigZombie.fireTicks = -1;
    ASSERT_TRUE(update(w, pigZombie));
    EXPECT_TRUE(pigZombie.inLava);
    EXPECT_EQ(pigZombie.fireTicks, 300);
    ASSERT_TRUE(update(w, pigZombie));
    EXPECT_EQ(pigZombie.fireTicks, 297) << "cools by 4, then contact adds 1";
    EXPECT_EQ(pigZombie.health, 20);

    MobBase& zombie = w.addMob(MobKind::Zombie, {0.5, 64, 0.5});
    ASSERT_TRUE(update(w, zombie));
    EXPECT_EQ(zombie.health, 16) << "lava hurts 4, the contact within the resistance adds nothing";
    // Lava sets the burn time to 600 and the contact count adds 1 in the same update.
    EXPECT_EQ(zombie.fireTicks, 601);
}

TEST(LivingUpdate, RainPutsOutABurningMobOnlyWhereItFalls) {
    for (bool underRoof : {false, true}) {
        LivingWorld w;
        // The climate values are set on the nine chunks around the origin so that rain can fall
        // there; the roof is then the one difference between the two runs.
        for (int cx = -1; cx <= 1; ++cx) {
            for (int cz = -1; cz <= 1; ++cz) {
                Chunk* c = getChunk(w.world, cx, cz);
                c->temperature.fill(0.8f);
                c->humidity.fill(0.8f);
            }
        }
        if (underRoof) w.put({0, 70, 0}, block::kStone);
        w.world.rainStrength = 1;
        MobBase& cow = w.addMob(MobKind::Cow, {0.5, 64, 0.5});
        cow.fireTicks = 50;
        ASSERT_TRUE(update(w, cow));
        // Under the roof the fire simply counts down from 50 to 49, while in the rain it drops
        // straight to -1 with one fizz.
        EXPECT_EQ(cow.fireTicks, underRoof ? 49 : -1);
        EXPECT_EQ(w.count("random.fizz"), underRoof ? 0u : 1u);
    }
}

TEST(LivingUpdate, AHeadInsideStoneSuffocates) {
    LivingWorld w;
    // The block fills y 65 to 66. A zombie standing at 64 is 1.8 tall, so its head is inside the
    // stone while its feet are free.
    w.put({0, 65, 0}, block::kStone);
    MobBase& zombie = w.addMob(MobKind::Zombie, {0.5, 64, 0.5});
    ASSERT_TRUE(update(w, zombie));
    EXPECT_EQ(zombie.health, 19);
}

TEST(LivingUpdate, TheBodyFollowsTheWalkButStaysWithin75DegreesOfTheHead) {
    LivingWorld w;
    MobBase& pig = w.addMob(MobKind::Pig, {0.5, 64, 0.5});
    pig.base.onGround = true;
    pig.yaw = 0;
    pig.bodyYaw = 170;
    ASSERT_TRUE(update(w, pig));
    // The body is 170 degrees from the head and is first limited to 75. A fifth of that gap is
    // then closed: 75 - 15 = 60.
    EXPECT_FLOAT_EQ(pig.bodyYaw, 75.0f + 0.2f * -75.0f) << "clamped, then pulled a fifth of the way back";
}

TEST(PlayerFire, WaterPutsItOutLavaLightsIt) {
    LivingWorld w;
    PlayerEntity p;
    p.base.pos = {0.5, 64, 0.5};
    p.fire = 40;
    tickPlayerFire(p, w.world);
    // Burning costs 1 health on this tick and the counter drops from 40 to 39.
    EXPECT_EQ(p.health, 19);
    EXPECT_EQ(p.fire, 39);
    // Water is taken from this flag, so setting it by hand is enough and no water block is needed.
    // Lava, further down, is found from the block in the world.
    p.base.inWater = true;
    tickPlayerFire(p, w.world);
    EXPECT_EQ(p.fire, 0);
    p.base.inWater = false;
    w.put({0, 64, 0}, block::kStillLava);
    // The burn damage above left the player resistant. Clearing that lets the lava hit count in
    // full: 19 - 4 = 15.
    p.hurtResistance = 0;
    tickPlayerFire(p, w.world);
    EXPECT_TRUE(p.inLava);
    EXPECT_EQ(p.fire, 600);
    EXPECT_EQ(p.health, 15);
}

} // namespace
} // namespace quarrow
