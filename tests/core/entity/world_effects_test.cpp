/*
 * Checks how queued block events leave the world's lists and how changed blocks choose the chunks
 * to relight. For the first, a test pushes records onto the pending lists, calls drainWorldEffects
 * once and reads the arrows, items, throwables, falling blocks, TNT and particles from the entity
 * store. A drain must also empty each list, or the next one would spawn the same things again.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/entity/world_effects.h"
#include "core/living_world.h"
#include "core/world/light.h"

namespace quarrow {
namespace {

using testing::LivingWorld;

// Keeps the order given. The results are compared as whole lists, so the changed block's own chunk
// must come first and its neighbours after it.
std::vector<ChunkKey> keys(std::initializer_list<std::pair<int, int>> chunks) {
    std::vector<ChunkKey> out;
    for (auto [x, z] : chunks) out.push_back(chunkKey(x, z));
    return out;
}

TEST(WorldEffects, AChangeOnAChunkEdgeRelightsTheChunkAcrossIt) {
    // Block x 16 is the first column of chunk 1 and z 31 the last row of chunk 1, so the chunks to
    // the west and to the south join. The diagonal chunk (0, 2) does not.
    EXPECT_EQ(chunksToRelight(std::vector<BlockPos>{{16, 64, 31}}), keys({{1, 1}, {0, 1}, {1, 2}}));
    EXPECT_EQ(chunksToRelight(std::vector<BlockPos>{{0, 64, 5}}), keys({{0, 0}, {-1, 0}}));
    // Block -1 belongs to chunk -1, as its last column, so the neighbour is chunk 0. Division that
    // rounds toward zero would get this wrong.
    EXPECT_EQ(chunksToRelight(std::vector<BlockPos>{{-1, 64, 5}}), keys({{-1, 0}, {0, 0}}));
    EXPECT_EQ(chunksToRelight(std::vector<BlockPos>{{5, 64, 5}, {6, 70, 7}}), keys({{0, 0}})) << "once per chunk";
}

TEST(WorldEffects, DispenserShotsLeaveTheFrontFace) {
    LivingWorld w;
    const BlockPos d{2, 64, 3};
    // Three shots from one block, one for each outcome checked below: an arrow, a plain dropped
    // item and a snowball. The last faces -z, the others +x.
    w.world.pendingDispenserShots.push_back({d, 1, 0, ItemStack::of(262, 1)});
    w.world.pendingDispenserShots.push_back({d, 1, 0, ItemStack::of(3, 1)});
    w.world.pendingDispenserShots.push_back({d, 0, -1, ItemStack::of(332, 1)});
    ASSERT_TRUE(drainWorldEffects(w.world));
    const EntityStore& s = w.world.entities;
    ASSERT_EQ(s.arrows.size(), 1u);
    // Shots start 0.6 from the block's centre along the facing: 0.5 + 0.6 = 1.1 toward +x, and 0.5
    // - 0.6 = -0.1 for the snowball toward -z.
    EXPECT_EQ(s.arrows[0].base.pos, (Vec3{d.x + 1.1, d.y + 0.5, d.z + 0.5}));
    EXPECT_GT(s.arrows[0].base.motion.x, 0.9) << "aimed along the facing at speed 1.1";
    EXPECT_EQ(s.arrows[0].base.width, 0.5);
    ASSERT_EQ(s.items.size(), 1u);
    EXPECT_NEAR(s.items[0].base.pos.x, d.x + 1.1, 1e-12);
    // A plain item starts 0.3 lower than the arrow and the snowball.
    EXPECT_NEAR(s.items[0].base.pos.y, d.y + 0.2, 1e-12);
    EXPECT_EQ(s.items[0].pickupDelay, 0);
    ASSERT_EQ(s.throwables.size(), 1u);
    EXPECT_TRUE(s.throwables[0].isSnowball);
    EXPECT_EQ(s.throwables[0].base.pos, (Vec3{d.x + 0.5, d.y + 0.5, d.z - 0.1}));
    EXPECT_EQ(s.particles.size(), 30u) << "ten smoke puffs a shot";
    EXPECT_TRUE(w.world.pendingDispenserShots.empty());
}

TEST(WorldEffects, QueuedDropsFallingBlocksTntAndSmokeBecomeEntities) {
    LivingWorld w;
    World& world = w.world;
    world.pendingDrops.push_back({{1, 64, 1}, ItemStack::of(4, 1)});
    world.pendingFallingBlocks.push_back({{2, 70, 2}, block::kSand});
    world.pendingTnt.push_back({{3, 64, 3}, 80});
    world.torchFizzPositions.push_back({4, 64, 4});
    world.useFizzPositions.push_back({5, 64, 5});
    ASSERT_TRUE(drainWorldEffects(world));
    const EntityStore& s = world.entities;
    ASSERT_EQ(s.items.size(), 1u);
    // An ordinary drop waits 10 before it can be picked up, unlike a dispensed item, which starts
    // at 0.
    EXPECT_EQ(s.items[0].pickupDelay, 10);
    ASSERT_EQ(s.fallingBlocks.size(), 1u);
    // Centred in its cell sideways, with its height left at the cell's floor.
    EXPECT_EQ(s.fallingBlocks[0].base.pos, (Vec3{2.5, 70, 2.5}));
    EXPECT_EQ(s.fallingBlocks[0].blockId, block::kSand);
    ASSERT_EQ(s.primedTnt.size(), 1u);
    EXPECT_EQ(s.primedTnt[0].fuse, 80);
    EXPECT_EQ(s.primedTnt[0].base.pos, (Vec3{3.5, 64.01, 3.5}));
    EXPECT_DOUBLE_EQ(s.primedTnt[0].base.motion.y, 0.2);
    EXPECT_LE(s.primedTnt[0].base.motion.z, -0.0199) << "the push points along -z";
    EXPECT_EQ(s.particles.size(), 13u) << "five small puffs for the torch, eight large for the fizz";
    EXPECT_TRUE(world.pendingDrops.empty() && world.pendingFallingBlocks.empty() && world.pendingTnt.empty() &&
                world.torchFizzPositions.empty() && world.useFizzPositions.empty());

    // All lists are empty now. The copy holds the random's state, since a stray draw in an idle
    // drain would shift each later result that uses the same random.
    const GameRandom before = world.random;
    ASSERT_TRUE(drainWorldEffects(world));
    EXPECT_EQ(world.random.state, before.state) << "an empty drain draws nothing";
    EXPECT_EQ(s.items.size(), 1u);
}

} // namespace
} // namespace quarrow
