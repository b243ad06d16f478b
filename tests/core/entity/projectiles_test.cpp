/*
 * Puts arrows, thrown eggs and snowballs, and fireballs straight into the world's entity lists and
 * runs their tick functions by hand. A tick moves a projectile, looks for a block or an entity in
 * its way, and takes it off its list once it is used up, so most tests read the list again after
 * ticking. Outcomes are read from those lists, from health and motion, and from the particles,
 * pickups and explosions that the ticks record in the world. The fixture's random generator is
 * shared by all ticks of a test, which matters where the draws themselves are checked.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/entity/mob_kinds.h"
#include "core/entity/projectile_aim.h"
#include "core/entity/projectiles.h"
#include "core/living_world.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/registry/item_ids.h"

namespace quarrow {
namespace {

using testing::kFloorY;
using testing::LivingWorld;

// The reference points into the world's list, so use it before the next tick or erase can remove
// the arrow. A shooter of 0 means that nobody is known to have shot it.
ArrowEntity& addArrow(LivingWorld& w, Vec3 pos, Vec3 motion, EntityId shooter = 0, bool fromPlayer = false) {
    ArrowEntity a;
    a.base = newEntityBase(pos, kArrowSize, kArrowSize);
    a.base.motion = motion;
    a.shooterId = shooter;
    a.fromPlayer = fromPlayer;
    w.world.entities.arrows.push_back(a);
    return w.world.entities.arrows.back();
}

Result<void> arrowTick(LivingWorld& w) { return tickArrows(w.world, w.world.playerEntities, w.random); }

// Ticks until the first arrow sticks or is gone; the tick count, or 0 when it never did.
int ticksUntilStuck(LivingWorld& w, int limit) {
    // EXPECT_TRUE is needed here because ASSERT_TRUE cannot be used in a function that returns a
    // value. Counting starts at 1, which keeps 0 free to mean "never".
    for (int t = 1; t <= limit; ++t) {
        EXPECT_TRUE(arrowTick(w));
        // The empty check has to come first, since arrows[0] does not exist once the arrow is
        // gone.
        if (w.world.entities.arrows.empty() || w.world.entities.arrows[0].inGround) return t;
    }
    return 0;
}

TEST(Arrows, ShotStraightUpComeDownAndStickInTheFloor) {
    LivingWorld w;
    ArrowEntity& a = addArrow(w, {0.5, 64.5, 0.5}, {});
    setProjectileHeading(a, {0, 1, 0}, 1.5f, 0.0f, w.random);
    EXPECT_NEAR(a.pitch, 90.0f, 1e-4);
    const int t = ticksUntilStuck(w, 400);
    ASSERT_GT(t, 50) << "up, and all the way back";
    const ArrowEntity& stuck = w.world.entities.arrows[0];
    // The tick of the strike counts as flight too, so the arrow's own count equals the number of
    // ticks run.
    EXPECT_EQ(stuck.ticksInAir, t);
    EXPECT_EQ(stuck.tile, (BlockPos{0, kFloorY, 0}));
    EXPECT_EQ(stuck.inTile, block::kStone);
    EXPECT_EQ(stuck.shake, 7);
    EXPECT_GT(stuck.base.pos.y, kFloorY + 1.0) << "backed off the face it struck";
    EXPECT_LT(stuck.base.pos.y, kFloorY + 1.06);
    EXPECT_EQ(w.count("random.drr"), 1u);
}

// The water test looks at the box from y + 0.4 down to y + 0.1, which the
// flow test floors like any other box: low in a water block an arrow is in
// water, high in it it is not.
TEST(Arrows, InWaterTheyLeaveBubblesAndSlowMore) {
    // At 1.2 above the floor block's base the two heights are 1.6 and 1.3, both in the water
    // block. At 1.7 they are 2.1 and 1.8, on either side of its top, and the test finds no water.
    for (const auto& [y, wet] : {std::pair{kFloorY + 1.2, true}, std::pair{kFloorY + 1.7, false}}) {
        LivingWorld w;
        w.fill({-3, kFloorY + 1, -3}, {3, kFloorY + 1, 3}, block::kStillWater);
        addArrow(w, {0.5, y, 0.5}, {0.1, 0, 0});
        ASSERT_TRUE(arrowTick(w));
        const ArrowEntity& a = w.world.entities.arrows[0];
        EXPECT_EQ(a.base.inWater, wet) << y;
        EXPECT_EQ(w.world.entities.particles.size(), wet ? 4u : 0u);
        // The factors are floats widened to double on purpose: 0.8f is about 1.2e-8 away from 0.8,
        // which even after scaling by 0.1 is far more than the tolerance of 1e-12.
        EXPECT_NEAR(a.base.motion.x, 0.1 * (wet ? double{0.8f} : double{0.99f}), 1e-12);
    }
}

TEST(Arrows, ShotDownStickAtOnceAndStayForTwelveHundredTicks) {
    LivingWorld w;
    addArrow(w, {0.5, 65.0, 0.5}, {0, -1.5, 0});
    ASSERT_EQ(ticksUntilStuck(w, 1), 1);
    ArrowEntity& a = w.world.entities.arrows[0];
    EXPECT_EQ(a.ticksInAir, 1);
    EXPECT_EQ(a.tile, (BlockPos{0, kFloorY, 0}));
    EXPECT_EQ(a.ticksInGround, 0) << "the tick it struck it was still flying";
    // The tick of the strike left the ground count at 0, so this loop covers counts 1 to 1199 and
    // the tick after it is the one that removes the arrow.
    for (int t = 1; t < kArrowStuckLife; ++t) {
        ASSERT_TRUE(arrowTick(w));
        ASSERT_EQ(w.world.entities.arrows.size(), 1u) << t;
        EXPECT_EQ(w.world.entities.arrows[0].ticksInGround, t);
    }
    ASSERT_TRUE(arrowTick(w));
    EXPECT_TRUE(w.world.entities.arrows.empty()) << "gone in the tick its count reaches 1200";
}

TEST(Arrows, AnArrowWhoseBlockBreaksFallsWithAFractionOfItsMotion) {
    LivingWorld w;
    addArrow(w, {0.5, 65.0, 0.5}, {0, -1.5, 0});
    ASSERT_EQ(ticksUntilStuck(w, 1), 1);
    // A copy, because the next tick changes the arrow's motion in place.
    const Vec3 before = w.world.entities.arrows[0].base.motion;
    w.put({0, kFloorY, 0}, 0);
    w.put({0, kFloorY - 1, 0}, block::kStone); // something to land on again
    ASSERT_TRUE(arrowTick(w));
    // The tick that finds the block gone only sets the arrow loose: its flight count starts again
    // at 0 and its motion shrinks to at most a fifth. Flying on is left to the ticks after it.
    const ArrowEntity& a = w.world.entities.arrows[0];
    EXPECT_FALSE(a.inGround);
    EXPECT_EQ(a.ticksInAir, 0);
    EXPECT_LE(std::abs(a.base.motion.y), std::abs(before.y) * 0.2);
    EXPECT_GT(ticksUntilStuck(w, 40), 0) << "flies again and sticks lower down";
    EXPECT_EQ(w.world.entities.arrows[0].tile, (BlockPos{0, kFloorY - 1, 0}));
}

// A slow arrow inside its shooter's box: the shooter, a mob or a player as
// the arrow says, is passed through for the first five ticks of flight and
// hit in the sixth.
TEST(Arrows, TheShooterIsPassedThroughForFiveTicks) {
    for (const bool fromPlayer : {false, true}) {
        LivingWorld w;
        EntityId shooter = 0;
        PlayerEntity* player = nullptr;
        MobBase* skeleton = nullptr;
        if (fromPlayer) {
            auto p = w.addPlayerAt({0.5, 64, 0.5});
            // The raw pointer is used after p has gone out of scope, so it relies on the world
            // still holding the player.
            player = p.get();
            shooter = p->base.entityId;
        } else {
            skeleton = &w.addMob(MobKind::Skeleton, {0.5, 64, 0.5});
            shooter = skeleton->base.entityId;
        }
        // On difficulty 0 a mob's arrow does no harm, so the health checks below need a higher
        // one.
        w.world.difficulty = 2;
        addArrow(w, {0.5, 65.5, 0.5}, {0, 0.06, 0.001}, shooter, fromPlayer);
        for (int t = 1; t <= kArrowShooterGrace; ++t) {
            ASSERT_TRUE(arrowTick(w));
            ASSERT_EQ(w.world.entities.arrows.size(), 1u) << "tick " << t << (fromPlayer ? " player" : " skeleton");
        }
        // This is the sixth tick, one past the grace, and the hit takes 4 of 20 health.
        ASSERT_TRUE(arrowTick(w));
        EXPECT_TRUE(w.world.entities.arrows.empty()) << (fromPlayer ? "player" : "skeleton");
        if (fromPlayer) {
            EXPECT_EQ(player->health, 16);
        } else {
            EXPECT_EQ(skeleton->health, 16);
        }
    }
}

// Same place and motion as in the shooter test, but with shooter 0 there is nobody to spare, so
// the first tick already hits.
TEST(Arrows, AnArrowOfNoKnownShooterHitsAtOnce) {
    LivingWorld w;
    MobBase& zombie = w.addMob(MobKind::Zombie, {0.5, 64, 0.5});
    addArrow(w, {0.5, 65.5, 0.5}, {0, 0.06, 0.001});
    ASSERT_TRUE(arrowTick(w));
    EXPECT_TRUE(w.world.entities.arrows.empty());
    EXPECT_EQ(zombie.health, 16) << "four, whatever the speed";
}

TEST(Arrows, APlayersArrowBouncesOffAnotherPlayerWithoutPvp) {
    LivingWorld w;
    auto shooter = w.addPlayerAt({10.5, 64, 0.5});
    auto target = w.addPlayerAt({0.5, 64, 0.5});
    w.world.mobHurtFlag = 0; // no player-versus-player
    // The flight count of 9 set below is past the five ticks of grace, and it lets the test see
    // the bounce put it back to 0.
    ArrowEntity& a = addArrow(w, {0.5, 65, -1.0}, {0, 0, 1.0}, shooter->base.entityId, true);
    a.yaw = a.prevYaw = 0;
    a.ticksInAir = 9;
    ASSERT_TRUE(arrowTick(w));
    ASSERT_EQ(w.world.entities.arrows.size(), 1u);
    const ArrowEntity& b = w.world.entities.arrows[0];
    EXPECT_EQ(b.ticksInAir, 0);
    // The motion of 1.0 turns into -0.1 and is applied in the same tick, so z goes from -1.0 to
    // -1.1. Drag comes after the move and leaves -0.1 * 0.99 = -0.099.
    EXPECT_NEAR(b.base.pos.z, -1.0 - 0.1, 1e-6) << "turned back at a tenth of its speed";
    EXPECT_NEAR(b.base.motion.z, -0.1 * 0.99, 1e-6);
    EXPECT_EQ(target->health, 20);

    w.world.mobHurtFlag = 1; // with it the same shot counts
    ArrowEntity& c = addArrow(w, {0.5, 65, -1.0}, {0, 0, 1.0}, shooter->base.entityId, true);
    // This has to be set before the erase below, which removes the bounced arrow in front and may
    // leave c no longer naming the new one.
    c.ticksInAir = 9;
    w.world.entities.arrows.erase(w.world.entities.arrows.begin());
    ASSERT_TRUE(arrowTick(w));
    EXPECT_TRUE(w.world.entities.arrows.empty());
    EXPECT_EQ(target->health, 16) << "normal difficulty: 4";
}

// The arrow names no shooter; that fromPlayer is false is what makes it count as a mob's. It still
// strikes and makes its sound, and only the damage is left out.
TEST(Arrows, OnPeacefulASkeletonsArrowIsUsedUpWithoutHarm) {
    LivingWorld w;
    auto player = w.addPlayerAt({0.5, 64, 0.5});
    w.world.difficulty = 0;
    addArrow(w, {0.5, 65, -1.0}, {0, 0, 1.0});
    ASSERT_TRUE(arrowTick(w));
    EXPECT_TRUE(w.world.entities.arrows.empty());
    EXPECT_EQ(player->health, 20);
    EXPECT_EQ(w.count("random.drr"), 1u);
}

TEST(Arrows, AStuckPlayersArrowGoesToTheFirstPlayerWithRoomOrToNobodyThisTick) {
    LivingWorld w;
    // Beside the arrow's fall, within reach of it where it lands.
    auto full = w.addPlayerAt({1.6, 64, 0.5});
    auto second = w.addPlayerAt({1.6, 64, 0.5});
    // With 64 of another item in each slot there is neither an empty slot nor a started stack of
    // arrows to take one.
    for (ItemStack& s : full->inventory) s = ItemStack::of(1, 64);
    addArrow(w, {0.5, 65.0, 0.5}, {0, -1.5, 0}, second->base.entityId, true);
    ASSERT_EQ(ticksUntilStuck(w, 1), 1);
    // A fresh strike sets shake to 7, so seven ticks bring it down to 0, and until then the arrow
    // cannot be picked up.
    for (int t = 0; t < 7; ++t) ASSERT_TRUE(arrowTick(w)); // until it stops shaking
    EXPECT_EQ(w.world.entities.arrows.size(), 1u) << "the full inventory stops the offer";
    // The second player shot the arrow and has room, yet gets nothing: the offer ends at the first
    // player in reach, even when that one cannot take it.
    EXPECT_FALSE(second->inventory[0].present);
    full->inventory[5] = kEmptyStack;
    ASSERT_TRUE(arrowTick(w));
    EXPECT_TRUE(w.world.entities.arrows.empty());
    EXPECT_EQ(full->inventory[5], ItemStack::of(item::kArrow, 1));
    ASSERT_EQ(w.world.entities.pickupEffects.size(), 1u);
    EXPECT_EQ(w.world.entities.pickupEffects[0].item.pickupDelay, 10);
}

// Without a thrower the item counts as not thrown by a player. When snowball is false the item is
// an egg.
ThrowableEntity& addThrowable(LivingWorld& w, Vec3 pos, Vec3 motion, bool snowball, EntityId thrower = 0) {
    ThrowableEntity t;
    t.base = newEntityBase(pos, kThrowableSize, kThrowableSize);
    t.base.motion = motion;
    t.isSnowball = snowball;
    t.shooterId = thrower;
    t.fromPlayer = thrower != 0;
    w.world.entities.throwables.push_back(t);
    return w.world.entities.throwables.back();
}

// The egg's first draws when it breaks decide the brood: one in 8 hatches,
// and one hatching in 32 gives four.
TEST(Eggs, HatchingFollowsTheDraws) {
    LivingWorld w;
    int hatched = 0, broods = 0;
    for (int64_t n = 0; n < 2048; ++n) {
        // Spread out: the first draws of neighbouring small seeds are alike.
        const auto seed = static_cast<int64_t>(static_cast<uint64_t>(n) * 0x9E3779B97F4A7C15ull);
        w.world.entities.mobs.clear();
        w.world.entities.throwables.clear();
        w.world.entities.particles.clear();
        addThrowable(w, {0.5, 64.2, 0.5}, {0, -0.5, 0}, false);
        // Seeding right before the tick makes the egg's draws the first of the sequence, and the
        // copy with the same seed then foretells them. This holds only while the tick draws
        // nothing before the hatching, so a new draw placed earlier would break the test.
        w.random.setSeed(seed);
        GameRandom copy(seed);
        int expected = 0;
        // The second draw is made only when the first one is 0, in the same order as the egg does
        // it.
        if (copy.nextInt(8) == 0) expected = copy.nextInt(32) == 0 ? 4 : 1;
        ASSERT_TRUE(tickThrowables(w.world, w.world.playerEntities, w.random));
        ASSERT_TRUE(w.world.entities.throwables.empty());
        ASSERT_EQ(w.world.entities.mobs.size(), static_cast<size_t>(expected)) << seed;
        for (const MobEntry& e : w.world.entities.mobs) EXPECT_EQ(e.kind(), MobKind::Chicken);
        EXPECT_EQ(w.world.entities.particles.size(), 8u);
        hatched += expected != 0;
        broods += expected == 4;
    }
    // One in 8 of 2048 eggs is 256, so the count may lie between 128 and 512. About 256 / 32 = 8
    // broods of four are expected, and one is enough.
    EXPECT_GT(hatched, 2048 / 8 / 2);
    EXPECT_LT(hatched, 2048 / 8 * 2);
    EXPECT_GE(broods, 1);
}

TEST(Snowballs, HitAPlayerWithoutEffectAndPassTheirThrowerFirst) {
    LivingWorld w;
    auto thrower = w.addPlayerAt({0.5, 64, 0.5});
    addThrowable(w, {0.5, 65.5, 0.5}, {0, 0.05, 0.001}, true, thrower->base.entityId);
    // The grace is counted differently from the arrows': the snowball passes its thrower for one
    // tick less than the constant and hits in the tick that reaches it.
    for (int t = 1; t < kThrowableShooterGrace; ++t) {
        ASSERT_TRUE(tickThrowables(w.world, w.world.playerEntities, w.random));
        ASSERT_EQ(w.world.entities.throwables.size(), 1u) << t;
    }
    ASSERT_TRUE(tickThrowables(w.world, w.world.playerEntities, w.random));
    EXPECT_TRUE(w.world.entities.throwables.empty());
    EXPECT_EQ(thrower->health, 20);
    EXPECT_EQ(thrower->base.motion, (Vec3{}));
}

FireballEntity& addFireball(LivingWorld& w, Vec3 pos, Vec3 acceleration, EntityId shooter) {
    FireballEntity f;
    f.base = newEntityBase(pos, 1.0, 1.0);
    f.acceleration = acceleration;
    f.shooterId = shooter;
    w.world.entities.fireballs.push_back(f);
    return w.world.entities.fireballs.back();
}

TEST(Fireballs, PassTheirGhastForTwentyFourTicksAndExplodeOnTheNext) {
    LivingWorld w;
    MobBase& ghast = w.addMob(MobKind::Ghast, {0.5, 70, 0.5});
    // With no acceleration and no motion the fireball hangs inside the ghast's box, so only the
    // grace keeps it from exploding.
    addFireball(w, {0.5, 72, 0.5}, {}, ghast.base.entityId);
    for (int t = 0; t < kFireballShooterGrace; ++t) {
        ASSERT_TRUE(tickFireballs(w.world, w.world.playerEntities, w.random));
        ASSERT_EQ(w.world.entities.fireballs.size(), 1u) << t;
    }
    EXPECT_EQ(w.world.entities.particles.size(), 24u) << "a smoke puff each tick";
    ASSERT_TRUE(tickFireballs(w.world, w.world.playerEntities, w.random));
    EXPECT_TRUE(w.world.entities.fireballs.empty());
    ASSERT_EQ(w.world.entities.explosionEvents.size(), 1u);
    EXPECT_EQ(w.world.entities.explosionEvents[0].power, 1.0f);
}

// The block ray's distance bounds the search as a share of the motion: a
// fast fireball that strikes a wall does not also reach the zombie behind it.
TEST(Fireballs, TheSearchEndsAtTheWallTheyStrike) {
    LivingWorld w;
    w.fill({2, 69, -1}, {2, 72, 1}, block::kStone);
    MobBase& zombie = w.addMob(MobKind::Zombie, {3.8, 70, 0.5});
    FireballEntity& f = addFireball(w, {0.5, 70.5, 0.5}, {}, 0);
    // The flight leads from x = 0.5 to 2.4 and meets the wall at x = 2, after 1.5 blocks or 1.5 /
    // 1.9 = 0.79 of the motion. Taking the 1.5 itself as the share would stretch the search to 0.5
    // + 1.5 * 1.9 = 3.35, close to the zombie behind the wall.
    f.base.motion = {1.9, 0, 0};
    ASSERT_TRUE(tickFireballs(w.world, w.world.playerEntities, w.random));
    EXPECT_TRUE(w.world.entities.fireballs.empty());
    EXPECT_EQ(w.world.entities.explosionEvents.size(), 1u);
    // The explosion is only recorded as an event here, so an unhurt and unmoved zombie shows that
    // the fireball did not strike it directly.
    EXPECT_EQ(zombie.hurtTime, 0);
    EXPECT_EQ(zombie.base.motion, (Vec3{}));
}

TEST(Fireballs, KeepFlyingUntilTheyStrikeABlock) {
    LivingWorld w;
    addFireball(w, {0.5, 100, 0.5}, {0, -0.1, 0}, 0);
    int ticks = 0;
    // The fireball starts at rest and gains speed from its acceleration alone. The limit of 100
    // ticks ends the loop should it never strike, and the check below then fails.
    while (!w.world.entities.fireballs.empty() && ticks < 100) {
        ASSERT_TRUE(tickFireballs(w.world, w.world.playerEntities, w.random));
        ++ticks;
    }
    EXPECT_GT(ticks, 10);
    EXPECT_LT(ticks, 100);
    ASSERT_EQ(w.world.entities.explosionEvents.size(), 1u);
    const double y = w.world.entities.explosionEvents[0].centre.y;
    EXPECT_GE(y, kFloorY + 1) << "just above the floor it was about to strike";
    EXPECT_LT(y, kFloorY + 3);
}

} // namespace
} // namespace quarrow
