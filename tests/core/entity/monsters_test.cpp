// The undead, spiders and the creature AI they share.
#include <gtest/gtest.h>

#include <cmath>

#include "core/entity/creature_ai.h"
#include "core/entity/undead.h"
#include "core/living_world.h"
#include "core/records/damage.h"
#include "core/records/player_entity.h"
#include "core/world/light.h"

namespace quarrow {
namespace {

using testing::kFloorY;
using testing::LivingWorld;
using testing::viewAt;

// The height at which mobs stand: one above the floor block, so their feet rest on its top.
constexpr int kGround = kFloorY + 1;

// Recomputes the light of the nine chunks from -1 to 1 around the origin. The tests that read
// brightness call it after placing their blocks, since the light has to match the blocks as they
// finally stand.
void relightAll(LivingWorld& w) {
    for (int cx = -1; cx <= 1; ++cx)
        for (int cz = -1; cz <= 1; ++cz) relightChunk(w.world, cx, cz);
}

TEST(Skeleton, ShootsFromJustUnderTenBlocksAndIgnoresTargetsAtTen) {
    LivingWorld w;
    auto& skeleton = w.addMob<SkeletonMob>(MobKind::Skeleton, {0.5, kGround, 0.5});
    skeleton.yaw = 0;
    const PlayerView far = viewAt({0.5, kGround, 10.5});
    // The distance is an argument of its own and has to agree with the view: 10.5 - 0.5 = 10.0
    // here, the first distance at which nothing happens. The second call passes 9.9 for a target
    // at 10.4.
    skeletonTargetReaction(skeleton.reaction, skeleton, w.world, far, 10.0, w.random);
    EXPECT_FALSE(skeleton.pendingShot);
    EXPECT_EQ(skeleton.yaw, 0.0f); // does not even turn
    EXPECT_FALSE(skeleton.reaction.hasAttacked);

    const PlayerView near = viewAt({10.4, kGround, 0.5});
    skeletonTargetReaction(skeleton.reaction, skeleton, w.world, near, 9.9, w.random);
    ASSERT_TRUE(skeleton.pendingShot);
    EXPECT_EQ(skeleton.reaction.attackTimer, kSkeletonReload);
    EXPECT_TRUE(skeleton.reaction.hasAttacked);
    EXPECT_FLOAT_EQ(skeleton.yaw, -90.0f); // facing +x
    const PreparedShot& shot = *skeleton.pendingShot;
    // The eye sits at 0.85 of the body's height: 1.8 * 0.85 = 1.53 above the ground. The shot
    // therefore starts at 1.53 - 0.1 + 1.4 = 2.83 above it.
    const double eye = kGround + 1.8 * 0.85;
    EXPECT_DOUBLE_EQ(shot.start.y, eye - 0.1 + 1.4); // 1.3 above its eye
    // The yaw is already -90 by now, yet the offset of 0.16 lies along x, which is the side for
    // yaw 0. The start must thus be worked out before the skeleton turns to its target; swapping
    // the two would move the offset onto z.
    EXPECT_NEAR(shot.start.x, 0.5 - 0.16, 1e-6);     // yaw 0: the bow hand is to the side
    // The distance is narrowed to a float first, so the expected aim carries the same rounding.
    const double h = static_cast<float>(9.9);
    // The aim is a difference from the start, not a point in the world. It goes from 1.42 above
    // the target's feet and is raised by a fifth of the distance: 1.42 - 2.83 + 9.9 * 0.2 = 0.57,
    // so a farther target is aimed at higher.
    EXPECT_NEAR(shot.aim.y, kGround + 1.62 - 0.2 - shot.start.y + h * 0.2, 1e-5);
    EXPECT_EQ(shot.shooterId, skeleton.base.entityId);

    // The act launches it as an arrow nobody may pick up.
    const MobActContext context{w.world, w.world.playerEntities, w.world.playerViews, w.random};
    // The reaction only prepares the shot; the act turns it into an arrow and clears pendingShot,
    // so one reaction gives one arrow.
    ASSERT_TRUE(skeletonAct(skeleton, context));
    ASSERT_EQ(w.world.entities.arrows.size(), 1u);
    EXPECT_FALSE(w.world.entities.arrows[0].fromPlayer);
    EXPECT_EQ(w.world.entities.arrows[0].shooterId, skeleton.base.entityId);
    EXPECT_FALSE(skeleton.pendingShot);
}

// Under a one-block roof the light is still bright, but the sky is not
// seen; at dusk nothing burns even in the open.
TEST(Undead, BurnOnlyUnderTheOpenSkyInDaylight) {
    LivingWorld w;
    w.put({4, kFloorY + 4, 4}, block::kStone);
    relightAll(w);
    auto& roofed = w.addMob(MobKind::Zombie, {4.5, kGround, 4.5});
    auto& open = w.addMob(MobKind::Zombie, {10.5, kGround, 10.5});
    // Makes sure the roofed zombie stands in bright light, so that only the hidden sky can be what
    // keeps it from burning.
    ASSERT_GT(brightnessAtMob(w.world, roofed), 0.5f);
    bool openBurnt = false;
    // Catching fire depends on a random draw, so the open zombie gets many tries and one success
    // is enough, while the roofed one must not burn in any of them.
    for (int i = 0; i < 2000; ++i) {
        burnInDaylight(roofed, w.world, w.random);
        burnInDaylight(open, w.world, w.random);
        openBurnt = openBurnt || open.fireTicks == 300;
    }
    EXPECT_EQ(roofed.fireTicks, 0);
    EXPECT_TRUE(openBurnt);

    w.world.skyDarkening = 4;
    // The first half left the open zombie on fire; without this reset the check below would see
    // the old ticks.
    open.fireTicks = 0;
    // An unchanged state shows that daylight is tested before any number is drawn. Drawing first
    // would shift every later random result of the world at night.
    const uint64_t state = w.random.state;
    for (int i = 0; i < 200; ++i) burnInDaylight(open, w.world, w.random);
    EXPECT_EQ(open.fireTicks, 0);
    EXPECT_EQ(w.random.state, state); // not even a draw
}

TEST(PigZombie, AHitAngersEveryPigZombieWithinThirtyTwoBlocksAtItsNextAct) {
    LivingWorld w;
    auto& hit = w.addMob<PigZombieMob>(MobKind::PigZombie, {0.5, kGround, 0.5});
    auto& near = w.addMob<PigZombieMob>(MobKind::PigZombie, {30.5, kGround, 0.5});    // box 29.9 away
    auto& far = w.addMob<PigZombieMob>(MobKind::PigZombie, {0.5, kGround + 40, 0.5}); // above the reach
    DamageSource source;
    source.attackerId = 77;
    source.pos = {1.5, kGround, 0.5};
    source.hasPosition = true;
    // Being hurt sets the target and anger of the victim alone and leaves alertId for its next
    // act, which passes the target on to the others.
    ASSERT_TRUE(mobKindInfo(MobKind::PigZombie).hurt(hit, w.world, 3, source, w.random));
    EXPECT_EQ(hit.reaction.targetId, 77u);
    EXPECT_GE(hit.anger, 400);
    EXPECT_FALSE(near.reaction.hasTarget); // nothing until the act
    const MobActContext context{w.world, w.world.playerEntities, w.world.playerViews, w.random};
    ASSERT_TRUE(mobKindInfo(MobKind::PigZombie).act(hit, context));
    EXPECT_TRUE(near.reaction.hasTarget);
    EXPECT_EQ(near.reaction.targetId, 77u);
    EXPECT_GE(near.anger, 400);
    // The anger is rolled from 400 up to 799 for the alerted one as well, which gets its own
    // target and anger.
    EXPECT_LT(near.anger, 800);
    EXPECT_FALSE(far.reaction.hasTarget);
    EXPECT_EQ(far.anger, 0);
    // The alert is used up by the act, so the same hit is not spread again on the following one.
    EXPECT_FALSE(hit.alertId);
}

TEST(Spider, LeapsOneTimeInTenFromFourBlocksInTheDark) {
    LivingWorld w;
    auto& spider = w.addMob<SpiderMob>(MobKind::Spider, {0.5, kGround, 0.5});
    const PlayerView target = viewAt({4.5, kGround, 0.5});
    // The target is set by hand because the reaction is called directly, without the AI step that
    // would otherwise choose one.
    spider.reaction.targetId = 1;
    spider.reaction.hasTarget = true;
    int leaps = 0;
    for (int i = 0; i < 1000; ++i) {
        // Each try starts at rest on the ground. Otherwise the upward motion of an earlier leap
        // would be counted again.
        spider.base.onGround = true;
        spider.base.motion = {};
        spiderTargetReaction(spider.reaction, spider, w.world, target, 4.0, w.random);
        if (spider.base.motion.y > 0) {
            ++leaps;
            EXPECT_NEAR(spider.base.motion.x, 0.4, 1e-6);
            EXPECT_FLOAT_EQ(static_cast<float>(spider.base.motion.y), 0.4f);
        }
    }
    // One in ten of 1000 tries gives about 100 leaps with a standard deviation of about 9.5, so
    // these bounds lie some four deviations away on both sides.
    EXPECT_GT(leaps, 60);
    EXPECT_LT(leaps, 140);
    EXPECT_TRUE(spider.reaction.hasTarget); // in the dark it never forgets
}

// A monster behind a wall neither notices a player 10 blocks away nor,
// once it has a target, attacks or forgets it; a target who dies is dropped.
TEST(CreatureAi, SightDecidesNewTargetsAndDeadTargetsAreDropped) {
    LivingWorld w;
    // The wall is four blocks high and crosses the whole width in z, so no line at eye height
    // passes over or around it.
    w.fill({5, kGround, -16}, {5, kGround + 3, 31}, block::kStone);
    auto& zombie = w.addMob<ZombieMob>(MobKind::Zombie, {0.5, kGround, 0.5});
    std::vector<PlayerView> views{viewAt({10.5, kGround, 0.5}, 9)};
    ASSERT_TRUE(driveCreatureAi(zombie.reaction, zombie, w.world, views, w.random, Hostile::Yes));
    EXPECT_FALSE(zombie.reaction.hasTarget);

    zombie.reaction.targetId = 9;
    zombie.reaction.hasTarget = true;
    // Now 6 blocks away with the wall still between them, and the target is kept through all 20
    // rounds without an attack.
    views[0].pos = {6.5, kGround, 0.5}; // just behind the wall
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(driveCreatureAi(zombie.reaction, zombie, w.world, views, w.random, Hostile::Yes));
    }
    EXPECT_TRUE(zombie.reaction.hasTarget);
    EXPECT_FALSE(zombie.reaction.pendingAttack);

    // The view stays in the list with the same id, so it is the alive flag and not a missing
    // player that makes the zombie drop its target.
    views[0].alive = false;
    ASSERT_TRUE(driveCreatureAi(zombie.reaction, zombie, w.world, views, w.random, Hostile::Yes));
    EXPECT_FALSE(zombie.reaction.hasTarget);
}

TEST(CreatureAi, FarMobsDespawnAndNearOldOnesStartAgain) {
    LivingWorld w;
    auto& far = w.addMob(MobKind::Pig, {0.5, kGround, 0.5});
    // 129.5 - 0.5 = 129 blocks away, far enough for a single step to remove the mob whatever its
    // age.
    const std::vector<PlayerView> views{viewAt({129.5, kGround, 0.5})};
    idleStep(far, views, w.random);
    EXPECT_TRUE(far.dead);

    auto& near = w.addMob(MobKind::Pig, {0.5, kGround, 0.5});
    const std::vector<PlayerView> close{viewAt({40.5, kGround, 0.5})};
    int steps = 0;
    // At 40 blocks removal is a matter of chance once the mob is old enough, so the number of
    // steps varies; the upper limit keeps a failure from looping forever.
    while (!near.dead && steps < 100000) {
        idleStep(near, close, w.random);
        ++steps;
    }
    EXPECT_TRUE(near.dead);
    EXPECT_GT(steps, kDespawnMinAge); // only after 600 ticks of age

    auto& tame = w.addMob(MobKind::Pig, {0.5, kGround, 0.5});
    tame.canDespawn = false;
    // The same distance that removed the first pig at once has no effect when canDespawn is off.
    idleStep(tame, views, w.random);
    EXPECT_FALSE(tame.dead);
}

TEST(CreatureAi, AnimalsPreferWanderTargetsOverGrass) {
    LivingWorld w;
    w.fill({-16, kFloorY, -16}, {31, kFloorY, 31}, block::kGrass);
    relightAll(w);
    EXPECT_EQ(animalPathWeight(w.world, {3, kGround, 3}), 10.0f);
    // Two blocks higher there is air below instead of grass, so the fixed weight of 10 does not
    // apply.
    EXPECT_LT(animalPathWeight(w.world, {3, kGround + 2, 3}), 10.0f);
    auto& pig = w.addMob(MobKind::Pig, {0.5, kGround, 0.5});
    chooseWanderTarget(pig, w.world, w.random);
    ASSERT_TRUE(pig.path);
    // All the grass lies at one height, so the path has to end right above it.
    EXPECT_EQ(pig.path->points.back().y, kGround);
}

// A path whose last point is reached is dropped and the mob stops jumping.
TEST(CreatureAi, AFinishedPathIsDropped) {
    LivingWorld w;
    auto& pig = w.addMob(MobKind::Pig, {0.5, kGround, 0.5});
    // A path of one point with the index on it. The pig already stands in that cell, so one call
    // reaches the point and runs past the end.
    pig.path = Path{{{0, kGround, 0}}, 0};
    pig.jumping = true;
    followPath(pig, w.random, {});
    EXPECT_FALSE(pig.path);
    EXPECT_FALSE(pig.jumping);
}

} // namespace
} // namespace quarrow
