/*
 * Tests creepers, ghasts and slimes by calling their functions directly on a small test world,
 * without running a game loop. Creepers and ghasts work in two stages: the reaction or AI step
 * counts ticks and records a pending explosion or fireball on the mob, and the act step then
 * carries it out in the world. For slimes the size is the central value, since health, width,
 * splitting and touch damage hang on it. Within a test the calls build on each other's state, so
 * their order and number matter to the expected values.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "core/entity/creeper.h"
#include "core/entity/ghast.h"
#include "core/entity/slime.h"
#include "core/living_world.h"
#include "core/records/damage.h"
#include "core/records/player_entity.h"
#include "core/registry/item_ids.h"
#include "core/world/tag.h"

namespace quarrow {
namespace {

using testing::kFloorY;
using testing::LivingWorld;
using testing::viewAt;

constexpr int kGround = kFloorY + 1;

// Runs one reaction step. Clearing hasAttacked first means that a true value afterwards comes from
// this call. The view is placed relative to x 0.5, not to the creeper, so for a creeper standing
// elsewhere it is the distance argument that puts the target in reach.
void react(CreeperMob& c, World& world, double distance, GameRandom& random) {
    const PlayerView target = viewAt({0.5 + distance, kGround, 0.5});
    c.reaction.hasAttacked = false;
    creeperTargetReaction(c.reaction, c, world, target, distance, random);
}

// Swelling starts within 3 blocks with one fuse sound and ends in the blast
// on the 30th tick in reach; a swelling creeper holds on to 7 blocks.
TEST(Creeper, SwellsForThirtyTicksAndExplodes) {
    LivingWorld w;
    auto& c = w.addMob<CreeperMob>(MobKind::Creeper, {0.5, kGround, 0.5});
    react(c, w.world, 2.5, w.random);
    EXPECT_EQ(c.fuse, 1);
    EXPECT_EQ(c.fuseDirection, 1);
    EXPECT_TRUE(c.reaction.hasAttacked);
    EXPECT_EQ(w.count("random.fuse"), 1u);
    // Ten more steps take the fuse from 1 to 11, because a creeper already swelling uses the
    // longer reach.
    for (int i = 0; i < 10; ++i) react(c, w.world, 6.0, w.random); // stepped back, but within 7
    EXPECT_EQ(c.fuse, 11);
    // Exactly 7 no longer counts as within reach, so the fuse turns round and drops from 11 to 10.
    react(c, w.world, 7.0, w.random);
    EXPECT_EQ(c.fuse, 10);
    EXPECT_EQ(c.fuseDirection, -1);
    react(c, w.world, 3.0, w.random); // shrinking: 3 is out of reach again
    EXPECT_EQ(c.fuse, 9);
    while (c.fuse < kCreeperFuse - 1) react(c, w.world, 2.5, w.random);
    // The loop stops one step short of the full fuse, so the single call that follows has to be
    // the one that sets both the death and the explosion.
    EXPECT_FALSE(c.dead);
    EXPECT_FALSE(c.pendingExplosion);
    react(c, w.world, 2.5, w.random);
    EXPECT_TRUE(c.dead);
    ASSERT_TRUE(c.pendingExplosion);
    EXPECT_EQ(*c.pendingExplosion, kCreeperPower);
    // Still one sound, although the creeper began to swell a second time: that time the fuse
    // resumed from 9, not from zero.
    EXPECT_EQ(w.count("random.fuse"), 1u);

    auto& powered = w.addMob<CreeperMob>(MobKind::Creeper, {8.5, kGround, 8.5});
    powered.powered = true;
    while (!powered.dead) react(powered, w.world, 1.0, w.random);
    EXPECT_EQ(*powered.pendingExplosion, kPoweredCreeperPower);
}

// The blast it sets off neither kills it again nor rolls its drops.
TEST(Creeper, AnExplodingCreeperLeavesNothing) {
    LivingWorld w;
    auto player = w.addPlayerAt({2.5, kGround, 0.5});
    auto& c = w.addMob<CreeperMob>(MobKind::Creeper, {0.5, kGround, 0.5});
    // These two fields are the state a finished fuse leaves behind, so the test can start at the
    // act step without counting through the fuse.
    c.dead = true;
    c.pendingExplosion = kCreeperPower;
    const MobActContext context{w.world, w.world.playerEntities, w.world.playerViews, w.random};
    ASSERT_TRUE(creeperAct(c, context));
    EXPECT_FALSE(c.pendingExplosion);
    EXPECT_EQ(c.health, 20);
    EXPECT_FALSE(mobKindInfo(MobKind::Creeper).takeDrop(c));
    EXPECT_LT(player->health, 20); // the player next to it is hurt
    EXPECT_EQ(w.count("random.explode"), 1u);
}

// Covers both ways to lose a target: one that is known but out of sight, and an empty list of
// players. Each costs one step of fuse, 5 to 4 and then 4 to 3, while prevFuse keeps the value
// from before the tick.
TEST(Creeper, ShrinksOutOfSightAndWithoutATarget) {
    LivingWorld w;
    auto& c = w.addMob<CreeperMob>(MobKind::Creeper, {0.5, kGround, 0.5});
    c.fuse = 5;
    const PlayerView target = viewAt({2.5, kGround, 0.5});
    creeperNoTargetReaction(c.reaction, c, w.world, target, 2, w.random);
    EXPECT_EQ(c.fuse, 4);
    EXPECT_EQ(c.fuseDirection, -1);
    ASSERT_TRUE(creeperTick(c, w.world, {}, w.random)); // no target at all
    EXPECT_EQ(c.fuse, 3);
    EXPECT_EQ(c.prevFuse, 4);
}

TEST(Creeper, OnlyASkeletonsKillLeavesADisc) {
    LivingWorld w;
    // No skeleton is added to the world, so the disc has to follow from the attacker kind carried
    // in the damage source. The player's source differs in naming its attacker through attackerId.
    DamageSource arrow;
    arrow.hasPosition = true;
    arrow.attackerMobId = 5;
    arrow.attackerKind = MobKind::Skeleton;
    DamageSource player;
    player.hasPosition = true;
    player.attackerId = 1;
    for (const bool bySkeleton : {true, false}) {
        auto& c = w.addMob<CreeperMob>(MobKind::Creeper, {0.5, kGround, 0.5});
        // 50 is far above a creeper's 20 health, so this one hit kills and the death roll happens
        // inside the call.
        ASSERT_TRUE(mobKindInfo(MobKind::Creeper).hurt(c, w.world, 50, bySkeleton ? arrow : player, w.random));
        EXPECT_EQ(c.pendingDisc.has_value(), bySkeleton);
        if (bySkeleton) {
            EXPECT_TRUE(*c.pendingDisc == item::kRecord13 || *c.pendingDisc == item::kRecord13 + 1);
            std::optional<MobDrop> drop;
            // Gunpowder comes out before the disc and its amount is random, possibly none, so it
            // is drained first. The loop also ends when the drops run out, which the assertion
            // after it tells apart from finding the disc.
            while ((drop = mobKindInfo(MobKind::Creeper).takeDrop(c)) && drop->stack.id == item::kGunpowder) {}
            ASSERT_TRUE(drop);
            EXPECT_EQ(drop->quantity, 1u);
        }
    }
}

TEST(Ghast, PicksANewWaypointWhenTheOldOneIsTooNearOrTooFar) {
    LivingWorld w(false);
    auto& g = w.addMob<GhastMob>(MobKind::Ghast, {0.5, 100, 0.5});
    // The two distances lie just outside the accepted band at either end; the 10 blocks used
    // further down lie inside it, and there the waypoint must stay exactly as it was.
    for (const double d : {0.99, 60.5}) {
        g.waypoint = {0.5 + d, 100, 0.5};
        const Vec3 before = g.waypoint;
        ASSERT_TRUE(ghastAi(g, w.world, {}, w.random));
        EXPECT_NE(g.waypoint, before);
        EXPECT_LE(std::abs(g.waypoint.x - 0.5), 16.0);
    }
    g.waypoint = {10.5, 100, 0.5};
    g.courseCooldown = 5;
    ASSERT_TRUE(ghastAi(g, w.world, {}, w.random));
    EXPECT_EQ(g.waypoint, (Vec3{10.5, 100, 0.5}));
}

TEST(Ghast, FiresFourBlocksAheadAfterTwentyVisibleTicksThenWaitsSixty) {
    LivingWorld w(false);
    auto& g = w.addMob<GhastMob>(MobKind::Ghast, {0.5, 100, 0.5});
    const std::vector<PlayerView> views{viewAt({0.5, 100, 30.5})};
    int ticks = 0;
    // The cap of 100 ends the loop for a ghast that never fires, so the test fails on the
    // assertion below and does not hang.
    while (!g.pendingFireball && ticks < 100) {
        // A waypoint on the ghast itself is too near, so a call may pick a new one and add motion.
        // Both are reset before each call to keep the ghast at its starting point, which the
        // fireball's expected position depends on.
        g.waypoint = g.base.pos; // hold still
        g.base.motion = {};
        ASSERT_TRUE(ghastAi(g, w.world, views, w.random));
        ++ticks;
    }
    ASSERT_TRUE(g.pendingFireball);
    EXPECT_EQ(ticks, 20);
    EXPECT_EQ(g.attackCounter, kGhastAfterShot);
    // The ghast is at z 0.5, so 4 blocks ahead is 4.5; the height is its own 100 plus 2.5.
    EXPECT_NEAR(g.pendingFireball->start.z, 4.5, 1e-3); // facing +z, 4 blocks ahead
    EXPECT_DOUBLE_EQ(g.pendingFireball->start.y, 102.5);
    const MobActContext context{w.world, w.world.playerEntities, w.world.playerViews, w.random};
    // The AI step has only recorded the shot; this call turns it into a fireball entity in the
    // world.
    ASSERT_TRUE(ghastAct(g, context));
    ASSERT_EQ(w.world.entities.fireballs.size(), 1u);
    const Vec3 a = w.world.entities.fireballs[0].acceleration;
    // The length of the acceleration is compared, not its parts, so the check holds for whatever
    // exact direction the shot took.
    EXPECT_NEAR(std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), 0.1, 1e-6);
    EXPECT_GT(a.z, 0);
}

// Builds a valid saved slime by saving a fresh one, then overwrites two values. A health of 1 is
// wrong for any slime above size 1, so a loader that trusted the stored health would be caught.
Compound slimeTag(int32_t size) {
    GameRandom random(1);
    MobHandle slime = createMob(MobKind::Slime, {0.5, 64, 0.5}, random);
    Compound c = mobKindInfo(MobKind::Slime).save(*slime);
    c.putInt("Size", size);
    c.putShort("Health", 1);
    return c;
}

// The stored size is the size less one; the health follows the size, and a
// size from a file or a peer is held to the sizes the game makes.
TEST(Slime, LoadedAndWatchedSizesAreHeldToTheGamesSizes) {
    // One is added to the stored number and the result is held to 1 through 4: 255 gives 256 and
    // is cut to 4, while -9 gives -8 and is raised to 1.
    for (const auto& [stored, size] : {std::pair{3, 4}, {0, 1}, {1, 2}, {255, 4}, {-9, 1}}) {
        SCOPED_TRACE(stored);
        auto loaded = loadMob(slimeTag(stored));
        ASSERT_TRUE(loaded);
        const auto& slime = static_cast<const SlimeMob&>(*loaded->mob);
        EXPECT_EQ(slime.size, size);
        EXPECT_EQ(slime.health, size * size);
        EXPECT_EQ(slime.maxHealth, size * size);
        EXPECT_DOUBLE_EQ(slime.base.width, 0.6 * size);
        EXPECT_EQ(slime.jumpDelay, 0);
    }
    GameRandom random(2);
    MobHandle slime = createMob(MobKind::Slime, {}, random);
    // Metadata entry 16 carries the size itself, not the size less one as in the saved form, so
    // 100 is cut to 4 and is written back as 4.
    const std::vector<MetadataEntry> peer{{16, int8_t{100}}};
    EXPECT_TRUE(mobKindInfo(MobKind::Slime).readMetadata(*slime, peer));
    EXPECT_EQ(static_cast<SlimeMob&>(*slime).size, kMaxSlimeSize);
    std::vector<MetadataEntry> out;
    EXPECT_EQ(mobKindInfo(MobKind::Slime).writeMetadata(*slime, out), 1u);
    EXPECT_EQ(out[0], (MetadataEntry{16, int8_t{4}}));
}

TEST(Slime, SplitsIntoFourOnlyAtExactlyZeroHealth) {
    LivingWorld w;
    const MobActContext context{w.world, w.world.playerEntities, w.world.playerViews, w.random};
    auto& overkilled = w.addMob<SlimeMob>(MobKind::Slime, {0.5, kGround, 0.5});
    setSlimeSize(overkilled, 4);
    // Set after the size, because a slime's health follows its size.
    overkilled.health = -2;
    ASSERT_TRUE(slimeSplit(overkilled, context));
    EXPECT_EQ(w.world.entities.mobs.size(), 1u);

    overkilled.health = 0;
    ASSERT_TRUE(slimeSplit(overkilled, context));
    // The parent stays in the list at index 0, so four children make five mobs and child k is
    // found at k + 1.
    ASSERT_EQ(w.world.entities.mobs.size(), 5u);
    // The children come in a fixed order, with x changing before z. Each has half the parent's
    // size, 2, and so 2 x 2 = 4 health.
    const double offsets[4][2] = {{-0.5, -0.5}, {0.5, -0.5}, {-0.5, 0.5}, {0.5, 0.5}};
    for (size_t k = 0; k < 4; ++k) {
        const auto& child = static_cast<const SlimeMob&>(*w.world.entities.mobs[k + 1].mob);
        EXPECT_EQ(child.size, 2);
        EXPECT_EQ(child.health, 4);
        EXPECT_DOUBLE_EQ(child.base.pos.x, 0.5 + offsets[k][0]);
        EXPECT_DOUBLE_EQ(child.base.pos.z, 0.5 + offsets[k][1]);
        EXPECT_DOUBLE_EQ(child.base.pos.y, kGround + 0.5);
        EXPECT_NE(child.base.entityId, 0u);
    }
}

TEST(Slime, OnlySlimesLargerThanOneHurtAPlayerTheyTouch) {
    for (const int size : {1, 2}) {
        SCOPED_TRACE(size);
        LivingWorld w;
        auto player = w.addPlayerAt({1.0, kGround, 0.5});
        player->health = 20;
        // The view is separate from the player record, so it is brought up to date after the
        // health is set.
        refreshPlayerView(w.world.playerViews[0], *player);
        // 0.8 from the player's eye, within the 1.2 a size-2 slime reaches.
        auto& slime = w.addMob<SlimeMob>(MobKind::Slime, {0.5, kGround + 1.0, 0.5});
        setSlimeSize(slime, size);
        const MobActContext context{w.world, w.world.playerEntities, w.world.playerViews, w.random};
        ASSERT_TRUE(slimeAct(slime, context));
        EXPECT_EQ(player->health, size == 1 ? 20 : 18);
    }
}

TEST(Slime, JumpsThreeTimesAsOftenNearAPlayer) {
    LivingWorld w;
    const std::vector<PlayerView> near{viewAt({4.5, kGround, 0.5})};
    const std::vector<PlayerView> far{viewAt({60.5, kGround, 0.5})};
    int counts[2] = {};
    for (const bool isNear : {true, false}) {
        auto& slime = w.addMob<SlimeMob>(MobKind::Slime, {0.5, kGround, 0.5});
        int jumps = 0;
        for (int i = 0; i < 3000; ++i) {
            // Only the AI runs here, with no movement step to land the slime, so it is put back on
            // the ground before each call.
            slime.base.onGround = true;
            ASSERT_TRUE(slimeAi(slime, w.world, isNear ? near : far, w.random));
            jumps += slime.jumping;
        }
        counts[isNear ? 0 : 1] = jumps;
    }
    // Delays of 10..29 ticks, a third of that near a player.
    EXPECT_NEAR(counts[0], 3000 / 7.15, 40);
    // The delay averages 19.5 ticks and the jump tick adds one, giving 20.5. Near a player the
    // delay is divided by three in whole numbers, so 10..29 becomes 3..9 with an average of 6.15,
    // or 7.15 with the jump tick.
    EXPECT_NEAR(counts[1], 3000 / 20.5, 25);
}

} // namespace
} // namespace quarrow
