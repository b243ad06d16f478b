/*
 * Checks how a block moved by a piston shifts the entities in its way. One test runs a whole
 * extension: a lever powers the piston, the pending moves are advanced tick by tick, and a
 * callback hands each move to pushEntitiesByPiston. The other calls that function directly with
 * hand-built moves that differ only in their block.
 */
#include <gtest/gtest.h>

#include "core/blocks/mechanism_fixture.h"
#include "core/entity/mob_kinds.h"
#include "core/entity/piston_push.h"
#include "core/random.h"

namespace quarrow::mechtest {
namespace {

// A piston facing x+1 at the origin of a line along x, powered by a lever beside it.
class PistonPushTest : public MechanismTest {
protected:
    const BlockPos base{0, 64, 8};
    void extend() {
        put(base.offset(0, 0, -1), block::kLever, 8 | 5);
        set(base, block::kPiston, 5);
    }
    void tickPistons(int n) {
        const PistonPushRequest push = [this](BlockPos p, const PistonMove& m, float progress, float amount) {
            pushEntitiesByPiston(world, p, m, progress, amount);
        };
        // ASSERT_TRUE returns from this helper alone, so after a failed advance the calling test
        // still runs its own checks.
        for (int i = 0; i < n; ++i) ASSERT_TRUE(advancePistonMoves(world, push));
    }
};

// The stone starts at x = 1 and lands at x = 2, filling 2 to 3. Both entities start at 2.5, inside
// that space, and end at 2.5 + 1.125 = 3.625.
TEST_F(PistonPushTest, PushedBlockCarriesTheEntityInFrontOutOfItsWay) {
    put(base.offset(1, 0, 0), block::kStone);
    GameRandom random(1);
    MobHandle pig = createMob(MobKind::Pig, {2.5, 64, 8.5}, random);
    pig->base.motion = {0, -0.08, 0.01};
    world.entities.mobs.push_back({std::move(pig)});
    auto player = std::make_shared<PlayerEntity>();
    player->base.pos = {2.5, 64, 8.5};
    player->base.motion = {0, 0, 0.02};
    addPlayer(world, player);

    extend();
    tickPistons(3);
    ASSERT_EQ(id(base.offset(2, 0, 0)), block::kStone);
    const MobBase& moved = *world.entities.mobs[0].mob;
    // Pushed by 0.5625 twice; the last push of 0.25 finds it already clear.
    EXPECT_DOUBLE_EQ(moved.base.pos.x, 2.5 + 2 * 0.5625);
    EXPECT_GE(moved.base.box().minX, 3.0);                // out of the block that landed
    EXPECT_EQ(moved.base.motion, (Vec3{0, -0.08, 0.01})); // its own motion back
    EXPECT_DOUBLE_EQ(player->base.pos.x, 2.5 + 2 * 0.5625);
    EXPECT_EQ(player->base.motion.x, 0.0);
}

// The stone push comes last and uses the same numbers as the other two, which proves that the cow
// stood within reach all along.
TEST_F(PistonPushTest, NonSolidMovedBlocksPushNothing) {
    GameRandom random(1);
    world.entities.mobs.push_back({createMob(MobKind::Cow, {2.5, 64, 8.5}, random)});
    PistonMove web{0, 0.5f, block::kWeb, 0, 5, true, false};
    pushEntitiesByPiston(world, base.offset(2, 0, 0), web, 0.5f, 0.5625f);
    PistonMove air = web;
    air.blockId = block::kAir;
    pushEntitiesByPiston(world, base.offset(2, 0, 0), air, 0.5f, 0.5625f);
    EXPECT_EQ(world.entities.mobs[0].mob->base.pos.x, 2.5);
    PistonMove stone = web;
    stone.blockId = block::kStone;
    pushEntitiesByPiston(world, base.offset(2, 0, 0), stone, 0.5f, 0.5625f);
    EXPECT_DOUBLE_EQ(world.entities.mobs[0].mob->base.pos.x, 2.5 + 0.5625);
}

} // namespace
} // namespace quarrow::mechtest
