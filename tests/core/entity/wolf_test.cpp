/*
 * Puts wolves into a small LivingWorld and checks taming, following an owner, anger, biting,
 * hunting, loading and sounds, then sheep shearing and pig saddling. A step has two halves that
 * run in order: wolfAi is handed the player views and leaves its decision in the wolf, such as a
 * position or a pending bite, and wolfAct then carries it out on the world and its players. The
 * views are separate from the players, so a test that changes a player refreshes its view before
 * wolfAi runs. Chance is pinned down either by a seed searched for the wanted draw or by a loop
 * with an upper limit.
 */
#include <gtest/gtest.h>

#include "core/entity/animal_interactions.h"
#include "core/entity/wolf.h"
#include "core/living_world.h"
#include "core/records/damage.h"
#include "core/records/player_entity.h"
#include "core/world/tag.h"

namespace quarrow {
namespace {

using testing::kFloorY;
using testing::LivingWorld;

// The height at which mobs and players are placed, one above the floor.
constexpr int kGround = kFloorY + 1;

// A random whose next nextInt(bound) is the value.
GameRandom randomDrawing(int32_t bound, int32_t value) {
    // Tries seeds from 0 upward. The probe has used up its draw by the time it is compared, so a
    // fresh generator with the same seed is returned and the value is still to come. The value has
    // to lie in 0..bound-1, or the search never ends.
    for (int64_t seed = 0;; ++seed) {
        GameRandom probe(seed);
        if (probe.nextInt(bound) == value) return GameRandom(seed);
    }
}

TEST(Wolf, ABoneTamesOneTimeInThreeAndAClickSitsOrStands) {
    LivingWorld w;
    auto& wolf = w.addMob<WolfMob>(MobKind::Wolf, {0.5, kGround, 0.5});
    // Gives the wolf a path to lose; without it the later check that taming drops the path would
    // pass for any wolf.
    wolf.path = Path{{{0, kGround, 0}}, 0};
    ASSERT_TRUE(canTameWithBone(wolf));
    // A draw of 1 out of 0..2 leaves the wolf wild, while the draw of 0 further down tames it.
    GameRandom no = randomDrawing(3, 1);
    EXPECT_FALSE(tryTameWolf(wolf, 7, "alex", no));
    EXPECT_FALSE(wolf.tamed);
    GameRandom yes = randomDrawing(3, 0);
    EXPECT_TRUE(tryTameWolf(wolf, 7, "alex", yes));
    EXPECT_TRUE(wolf.tamed);
    EXPECT_TRUE(wolf.sitting);
    EXPECT_EQ(wolf.ownerName.view(), "alex");
    EXPECT_EQ(wolf.ownerId, 7u);
    EXPECT_EQ(wolf.health, kTamedWolfHealth);
    EXPECT_EQ(wolf.maxHealth, kTamedWolfHealth);
    EXPECT_FALSE(wolf.canDespawn);
    EXPECT_FALSE(wolf.path);
    EXPECT_FALSE(canTameWithBone(wolf));

    // Set by hand so that the toggle has something to clear: a wolf told to stand up must not
    // carry over an old jump.
    wolf.jumping = true;
    toggleWolfSitting(wolf);
    EXPECT_FALSE(wolf.sitting);
    EXPECT_FALSE(wolf.jumping);
    toggleWolfSitting(wolf);
    EXPECT_TRUE(wolf.sitting);

    // Two short of full. Health is first lowered to 17 and then raised by 3, so the meal ends at
    // exactly 20 and cannot overshoot, and a full wolf wants no more.
    wolf.health = 18;
    ASSERT_TRUE(wolfWantsPork(wolf));
    feedWolfPork(wolf);
    EXPECT_EQ(wolf.health, 20); // min(18, 17) + 3
    EXPECT_FALSE(wolfWantsPork(wolf));

    // Any hit makes a sitting wolf stand; water does too.
    DamageSource none;
    // The source names no attacker and no position, so standing up does not depend on knowing who
    // struck.
    mobKindInfo(MobKind::Wolf).hurt(wolf, w.world, 1, none, w.random);
    EXPECT_FALSE(wolf.sitting);
}

// A tamed, standing wolf shut in by stone, with its owner the given distance away along x. The
// wolf pointer only refers to the mob that addMob returned and owns nothing.
struct OwnedWolf : LivingWorld {
    std::shared_ptr<PlayerEntity> owner;
    WolfMob* wolf = nullptr;
    explicit OwnedWolf(double ownerDistance) {
        owner = addPlayerAt({0.5 + ownerDistance, kGround, 0.5});
        owner->name.assign("alex");
        // The name was assigned after the player joined, so the view must be refreshed before
        // wolfAi can match it against "alex".
        refreshPlayerView(world.playerViews[0], *owner);
        wolf = &addMob<WolfMob>(MobKind::Wolf, {0.5, kGround, 0.5});
        GameRandom tame = randomDrawing(3, 0);
        tryTameWolf(*wolf, 0, "alex", tame); // found again by its name
        // Taming leaves the wolf sitting, so it is stood up again to be free to follow.
        wolf->sitting = false;
        // Walled in, so that no path leads out.
        for (const BlockPos p : {BlockPos{1, kGround, 0}, {-1, kGround, 0}, {0, kGround, 1}, {0, kGround, -1}}) {
            // Each wall is two cells high, at kGround and the cell above it.
            fill(p, p.offset(0, 1, 0), block::kStone);
        }
    }
};

TEST(Wolf, ATamedWolfWithNoPathTeleportsFromThirteenBlocksButNotTwelve) {
    // The owner stands in block x 13, z 0, so the square around it runs over x 11..15 and z -2..2.
    // The centre of its low corner is x 11.5, z -1.5.
    OwnedWolf far(13);
    ASSERT_TRUE(wolfAi(*far.wolf, far.world, far.world.playerViews, far.random));
    EXPECT_EQ(far.wolf->ownerId, far.owner->base.entityId);
    // The first free border cell of the 5 by 5 square around the owner: its corner.
    EXPECT_EQ(far.wolf->base.pos, (Vec3{11.5, kGround, -1.5}));
    // The previous position moves along too, so the jump does not count as 11 blocks of motion in
    // one step.
    EXPECT_EQ(far.wolf->base.prevPos, far.wolf->base.pos);

    // Exactly 12 is still too near: the limit itself does not teleport, and the walls leave the
    // wolf without a path, so it stays where it is.
    OwnedWolf near(12);
    ASSERT_TRUE(wolfAi(*near.wolf, near.world, near.world.playerViews, near.random));
    EXPECT_EQ(near.wolf->base.pos, (Vec3{0.5, kGround, 0.5}));
    EXPECT_FALSE(near.wolf->path);
}

TEST(Wolf, ATamedWolfWhoseOwnerIsAwaySitsButNotInWater) {
    LivingWorld w;
    // A player is present but carries another name, so the search for "alex" finds no owner even
    // though somebody is five blocks away.
    auto stranger = w.addPlayerAt({5.5, kGround, 0.5});
    refreshPlayerView(w.world.playerViews[0], *stranger);
    auto& wolf = w.addMob<WolfMob>(MobKind::Wolf, {0.5, kGround, 0.5});
    GameRandom tame = randomDrawing(3, 0);
    tryTameWolf(wolf, 0, "alex", tame);
    wolf.sitting = false;
    ASSERT_TRUE(wolfAi(wolf, w.world, w.world.playerViews, w.random));
    EXPECT_TRUE(wolf.sitting);

    wolf.sitting = false;
    // The same call made the wolf sit a moment ago; the water flag is the only thing that keeps it
    // standing this time.
    wolf.base.inWater = true;
    ASSERT_TRUE(wolfAi(wolf, w.world, w.world.playerViews, w.random));
    EXPECT_FALSE(wolf.sitting);
}

// A player's hit angers a wild wolf and, at its next act, the wild wolves
// within 16 blocks sideways and 4 up and down; tamed ones stay out of it.
TEST(Wolf, AHitWildWolfRalliesItsPackAgainstThePlayer) {
    LivingWorld w;
    auto& hit = w.addMob<WolfMob>(MobKind::Wolf, {0.5, kGround, 0.5});
    // At 15 blocks this wolf is inside the reach of 16, and the next one, at 20, is outside. The
    // pet is only two blocks away, so nothing but being tamed can keep it out.
    auto& mate = w.addMob<WolfMob>(MobKind::Wolf, {15.5, kGround, 0.5});
    auto& distant = w.addMob<WolfMob>(MobKind::Wolf, {20.5, kGround, 0.5});
    auto& pet = w.addMob<WolfMob>(MobKind::Wolf, {2.5, kGround, 0.5});
    GameRandom tame = randomDrawing(3, 0);
    tryTameWolf(pet, 3, "sam", tame);
    DamageSource source;
    // No player with id 9 exists here. The hit only has to record the id, and targetIsMob stays
    // false to mark it as a player's.
    source.attackerId = 9;
    source.pos = {1.5, kGround, 0.5};
    source.hasPosition = true;
    ASSERT_TRUE(mobKindInfo(MobKind::Wolf).hurt(hit, w.world, 1, source, w.random));
    EXPECT_TRUE(hit.angry);
    EXPECT_TRUE(hit.hasTarget);
    EXPECT_EQ(hit.wolfTarget, 9u);
    EXPECT_FALSE(hit.targetIsMob);
    const MobActContext context{w.world, w.world.playerEntities, w.world.playerViews, w.random};
    ASSERT_TRUE(wolfAct(hit, context));
    EXPECT_TRUE(mate.angry);
    EXPECT_EQ(mate.wolfTarget, 9u);
    EXPECT_TRUE(mate.hasTarget);
    EXPECT_FALSE(distant.angry);
    EXPECT_FALSE(pet.angry);
    EXPECT_FALSE(pet.hasTarget);
}

// A blast or a mob's arrow has a position but no player behind it: the
// wolf turns angry but hunts no player with id 0.
TEST(Wolf, AHitWithNoPlayerBehindItSetsNoPlayerTarget) {
    LivingWorld w;
    auto& wolf = w.addMob<WolfMob>(MobKind::Wolf, {0.5, kGround, 0.5});
    DamageSource blast;
    blast.pos = {2.5, kGround, 0.5};
    blast.hasPosition = true;
    ASSERT_TRUE(mobKindInfo(MobKind::Wolf).hurt(wolf, w.world, 1, blast, w.random));
    EXPECT_TRUE(wolf.angry);
    // The flag, not the id, says whether there is a target, since wolfTarget reads 0 when none is
    // set.
    EXPECT_FALSE(wolf.hasTarget);
    EXPECT_EQ(wolf.wolfTarget, 0u);
}

TEST(Wolf, TamedWolvesBiteForFourAndWildOnesForTwo) {
    for (const bool tamed : {true, false}) {
        SCOPED_TRACE(tamed);
        LivingWorld w;
        auto victim = w.addPlayerAt({1.5, kGround, 0.5});
        victim->health = 20;
        refreshPlayerView(w.world.playerViews[0], *victim);
        auto& wolf = w.addMob<WolfMob>(MobKind::Wolf, {0.5, kGround, 0.5});
        // Only the flag is set, without going through tryTameWolf, so the two rounds differ in
        // nothing else that could change the bite.
        wolf.tamed = tamed;
        wolf.wolfTarget = victim->base.entityId;
        wolf.hasTarget = true;
        // The bite need not come on the first step. The loop stops as soon as one is pending,
        // before another wolfAi call could alter it, and gives up after 100 steps.
        for (int i = 0; i < 100 && wolf.pendingBite == 0; ++i) {
            ASSERT_TRUE(wolfAi(wolf, w.world, w.world.playerViews, w.random));
        }
        EXPECT_EQ(wolf.pendingBite, tamed ? kTamedBite : kWildBite);
        const MobActContext context{w.world, w.world.playerEntities, w.world.playerViews, w.random};
        ASSERT_TRUE(wolfAct(wolf, context));
        // The damage reaches the player through wolfAct, which applies the amount wolfAi chose.
        EXPECT_EQ(victim->health, 20 - (tamed ? kTamedBite : kWildBite));
    }
}

TEST(Wolf, AWildWolfWithNothingToDoPicksASheepNowAndThen) {
    LivingWorld w;
    auto& wolf = w.addMob<WolfMob>(MobKind::Wolf, {0.5, kGround, 0.5});
    auto& sheep = w.addMob(MobKind::Sheep, {6.5, kGround, 6.5});
    const MobActContext context{w.world, w.world.playerEntities, w.world.playerViews, w.random};
    int steps = 0;
    while (!wolf.hasTarget && steps < 5000) {
        // A wolf on its way somewhere is not idle, so any path from the last step is dropped
        // before the next one.
        wolf.path.reset();
        // The empty list of views leaves no player to notice, so a target can only be the sheep.
        ASSERT_TRUE(wolfAi(wolf, w.world, {}, w.random));
        ASSERT_TRUE(wolfAct(wolf, context));
        ++steps;
    }
    ASSERT_TRUE(wolf.hasTarget);
    EXPECT_TRUE(wolf.targetIsMob);
    EXPECT_EQ(wolf.wolfTarget, sheep.base.entityId);
    // Along with the id, the wolf holds a record of where its target is, which must match the
    // sheep's position.
    EXPECT_TRUE(wolf.targetInfo.present);
    EXPECT_EQ(wolf.targetInfo.pos, sheep.base.pos);
}

TEST(Wolf, ALoadedWolfWithAnOwnerIsTamedAndNeverDespawns) {
    GameRandom random(1);
    MobHandle wolf = createMob(MobKind::Wolf, {0.5, 64, 0.5}, random);
    // The saved wolf is wild. Adding only the owner's name shows that the name alone makes the
    // loaded wolf tamed, with the health and permanence that go with it.
    Compound tag = mobKindInfo(MobKind::Wolf).save(*wolf);
    tag.putString("Owner", "alex");
    auto loaded = loadMob(tag);
    ASSERT_TRUE(loaded);
    const auto& w = static_cast<const WolfMob&>(*loaded->mob);
    EXPECT_TRUE(w.tamed);
    EXPECT_EQ(w.maxHealth, kTamedWolfHealth);
    EXPECT_FALSE(w.canDespawn);
}

TEST(Wolf, ACalmWildWolfBarksTwiceInThreeAndPantsOtherwise) {
    GameRandom random(5);
    MobHandle wolf = createMob(MobKind::Wolf, {}, random);
    int barks = 0, pants = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string_view s = wolfLivingSound(*wolf, random);
        barks += s == "mob.wolf.bark";
        pants += s == "mob.wolf.panting";
    }
    // The two counts adding up to every call shows that a calm wolf makes no third sound.
    EXPECT_EQ(barks + pants, 3000);
    // The standard deviation is about 26 (the root of 3000 * 2/3 * 1/3), so 100 leaves nearly four
    // of them. With a fixed seed the outcome repeats from run to run.
    EXPECT_NEAR(barks, 2000, 100);
    static_cast<WolfMob&>(*wolf).angry = true;
    EXPECT_EQ(wolfLivingSound(*wolf, random), "mob.wolf.growl");
}

TEST(Animals, ShearingAndSaddling) {
    GameRandom random(3);
    MobHandle sheep = createMob(MobKind::Sheep, {}, random);
    auto& s = static_cast<SheepMob&>(*sheep);
    // The first shearing yields 2 to 4 wool, with the fleece colour in the stack's damage value; a
    // shorn sheep yields an empty result.
    const auto wool = shearSheep(s, random);
    ASSERT_TRUE(wool);
    EXPECT_GE(wool->quantity, 2u);
    EXPECT_LE(wool->quantity, 4u);
    EXPECT_EQ(wool->stack.id, block::kWool);
    EXPECT_EQ(wool->stack.damage, s.fleeceColor);
    EXPECT_FALSE(shearSheep(s, random));

    MobHandle pig = createMob(MobKind::Pig, {}, random);
    // The result tells whether the saddle was put on, so a second try on the same pig is refused.
    EXPECT_TRUE(saddlePig(static_cast<PigMob&>(*pig)));
    EXPECT_FALSE(saddlePig(static_cast<PigMob&>(*pig)));
}

} // namespace
} // namespace quarrow
