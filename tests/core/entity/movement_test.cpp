/*
 * Checks how an entity moves through blocks and what the block queries answer about a box or a
 * point. A table of cases builds a small world for each, gives a zombie the case's body, makes one
 * move followed by the fall update, and compares position, motion and lost health. Further tests
 * cover step sounds, liquid heights, the push of flowing water, and fire and lava. The last ones
 * repeat a question after a block was written or in another world, because the scans remember an
 * answer between calls. Blocks are written straight into the chunks, so each layout stays as it
 * was placed.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/entity/mob_kinds.h"
#include "core/entity/movement.h"
#include "core/random.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

constexpr int kFloor = 63; // stone; entities stand at y 64

// Chunks -1..1 around the origin with a stone floor; chunk x 2 is never loaded.
struct Patch {
    World world;
    std::vector<std::string> sounds;
    Patch() {
        // The chunks have to exist before the floor is laid, because put looks them up and fails
        // where there is none.
        for (int cx = -1; cx <= 1; ++cx)
            for (int cz = -1; cz <= 1; ++cz) getOrCreateChunk(world, cx, cz);
        for (int x = -16; x < 32; ++x)
            for (int z = -16; z < 32; ++z) put({x, kFloor, z}, block::kStone);
        // The hook keeps a pointer to this Patch, so a Patch must stay where it was built: a
        // copy's world would still report its sounds to the first one.
        world.soundHook.playSound = [this](std::string_view name, Vec3, float, float) { sounds.emplace_back(name); };
    }
    // Writes the id and the metadata directly and starts no neighbour update of its own. The
    // assertion leaves only this method when the chunk is not loaded; the calling test carries on
    // with the failure recorded.
    void put(BlockPos p, uint8_t id, uint8_t meta = 0) {
        Chunk* c = chunkAt(world, p);
        ASSERT_NE(c, nullptr);
        c->setBlockId(blockIndexOf(p), id);
        setNibble(c->metadata, blockIndexOf(p), meta);
    }
};

// A body 0.6 wide and 1.8 high, so its box reaches 0.3 to each side of pos. onGround is set
// whatever the position is; the cases that begin in the air and depend on it clear it themselves.
EntityBase standing(Vec3 pos, Vec3 motion) {
    EntityBase e = newEntityBase(pos, 0.6, 1.8, 0.5, StepSounds::Yes);
    e.motion = motion;
    e.onGround = true;
    return e;
}

// One move and what must come of it. build may be left empty for the bare stone floor, fallBefore
// is the distance already fallen when the move starts, and healthLost is compared in every case,
// so by default a move must do no harm.
struct MoveCase {
    std::string name;
    std::function<void(Patch&)> build;
    EntityBase entity;
    float fallBefore = 0;
    std::function<void(const EntityBase&, const MoveResult&)> check;
    int32_t healthLost = 0;
};

std::vector<MoveCase> moveCases() {
    std::vector<MoveCase> cases;
    // The body's front edge is at 0.8 and the slab begins at 1.0, so a move of 0.4 would be cut to
    // 0.2 without the step. Stepping up keeps the full 0.4 and ends on the slab's top at 64.5.
    cases.push_back({"step up onto a slab",
                     [](Patch& p) {
                         p.put({1, 64, 0}, block::kSlab);
                     },
                     standing({0.5, 64, 0.5}, {0.4, -0.08, 0}), 0,
                     [](const EntityBase& e, const MoveResult& r) {
                         EXPECT_DOUBLE_EQ(e.pos.y, 64.5);
                         EXPECT_DOUBLE_EQ(r.movedX, 0.4);
                         EXPECT_TRUE(e.onGround);
                         // Slightly more than the rise: 0.5 climbed plus 0.01.
                         EXPECT_NEAR(e.stepOffset, 0.51, 1e-9);
                     }});
    // The wall is two blocks high, so lifting the body by half a block gets it no farther and the
    // lift must be undone. The front edge stops at the wall, 1.0 - 0.8 = 0.2 along x, while z
    // keeps its whole 0.3; only the blocked axis loses its motion.
    cases.push_back({"a step that gains nothing is discarded",
                     [](Patch& p) {
                         p.put({1, 64, 0}, block::kStone);
                         p.put({1, 65, 0}, block::kStone);
                     },
                     standing({0.5, 64, 0.5}, {0.3, -0.08, 0.3}), 0,
                     [](const EntityBase& e, const MoveResult& r) {
                         EXPECT_DOUBLE_EQ(e.pos.y, 64.0);
                         EXPECT_NEAR(r.movedX, 0.2, 1e-12);
                         EXPECT_DOUBLE_EQ(r.movedZ, 0.3);
                         EXPECT_EQ(e.stepOffset, 0.0);
                         EXPECT_TRUE(e.collidedHorizontally);
                         EXPECT_EQ(e.motion.x, 0.0);
                     }});
    EntityBase sneakX = standing({0.5, 64, 0.5}, {0.9, -0.08, 0.9});
    sneakX.sneaking = true;
    // Only the strip of floor at x 0 is left. Unchecked, the box's rear edge would go from 0.2 to
    // 1.1 and leave the block, so the move along x is shortened until that edge is still over it.
    cases.push_back({"sneaking stops at an edge along x only",
                     [](Patch& p) {
                         for (int x = -16; x < 32; ++x)
                             for (int z = -16; z < 32; ++z)
                                 if (x != 0) p.put({x, kFloor, z}, block::kAir);
                     },
                     sneakX, 0,
                     [](const EntityBase& e, const MoveResult& r) {
                         EXPECT_LT(e.box().minX, 1.0); // still over the block
                         EXPECT_GT(e.box().minX, 0.9);
                         EXPECT_DOUBLE_EQ(r.movedZ, 0.9); // the floor goes on along z
                     }});
    // The same body and motion; only the strip that remains is turned, so the two axes are shown
    // to be limited separately.
    EntityBase sneakZ = sneakX;
    cases.push_back({"sneaking stops at an edge along z only",
                     [](Patch& p) {
                         for (int x = -16; x < 32; ++x)
                             for (int z = -16; z < 32; ++z)
                                 if (z != 0) p.put({x, kFloor, z}, block::kAir);
                     },
                     sneakZ, 0,
                     [](const EntityBase& e, const MoveResult& r) {
                         EXPECT_LT(e.box().minZ, 1.0);
                         EXPECT_GT(e.box().minZ, 0.9);
                         EXPECT_DOUBLE_EQ(r.movedX, 0.9);
                     }});
    // Only 0.3 of the 0.5 downward is free. Being stopped on the way down is what counts as
    // landing.
    cases.push_back({"falling onto the ground",
                     {},
                     standing({0.5, 64.3, 0.5}, {0, -0.5, 0}),
                     0,
                     [](const EntityBase& e, const MoveResult& r) {
                         EXPECT_DOUBLE_EQ(e.pos.y, 64.0);
                         EXPECT_TRUE(r.collidedY);
                         EXPECT_TRUE(e.onGround);
                         EXPECT_EQ(e.motion.y, 0.0);
                     }});
    // The head starts at 64 + 1.8 = 65.8, so only 0.2 of the 0.42 fits below the block at 66. The
    // collision is vertical but upward, and so must not count as standing on the ground.
    cases.push_back({"jumping into a ceiling",
                     [](Patch& p) {
                         p.put({0, 66, 0}, block::kStone);
                     },
                     standing({0.5, 64, 0.5}, {0, 0.42, 0}), 0,
                     [](const EntityBase& e, const MoveResult& r) {
                         EXPECT_NEAR(e.pos.y, 66 - 1.8, 1e-12);
                         EXPECT_FALSE(e.onGround);
                         EXPECT_TRUE(r.collidedY);
                         EXPECT_EQ(e.motion.y, 0.0);
                     }});
    EntityBase webbed = standing({0.5, 70, 0.5}, {0.4, -0.4, 0.4});
    // The flag set beforehand slows this move; the web blocks touched during the move set it again
    // for the next one. Both cells from 70 to 71 are web because the body is 1.8 high.
    webbed.inWeb = true;
    webbed.onGround = false;
    cases.push_back({"a cobweb slows one move and zeroes the motion",
                     [](Patch& p) {
                         p.put({0, 70, 0}, block::kWeb);
                         p.put({0, 71, 0}, block::kWeb);
                     },
                     webbed, 0,
                     [](const EntityBase& e, const MoveResult& r) {
                         // The web leaves a quarter of the sideways motion and a twentieth of the
                         // vertical: 0.4 * 0.25 = 0.1 and -0.4 * 0.05 = -0.02.
                         EXPECT_NEAR(r.movedX, 0.1, 1e-12);
                         EXPECT_NEAR(r.movedY, -0.02, 1e-12);
                         EXPECT_NEAR(r.movedZ, 0.1, 1e-12);
                         EXPECT_EQ(e.motion, (Vec3{}));
                         EXPECT_TRUE(e.inWeb); // still in the web for the next move
                     }});
    cases.push_back({"two soul sand blocks underfoot",
                     [](Patch& p) {
                         p.put({0, kFloor, 0}, block::kSoulSand);
                         p.put({1, kFloor, 0}, block::kSoulSand);
                     },
                     standing({1.0, 63.875, 0.5}, {0.1, -0.08, 0}), 0,
                     [](const EntityBase& e, const MoveResult&) { EXPECT_NEAR(e.motion.x, 0.1 * 0.16, 1e-12); }});
    EntityBase faller = standing({0.5, 64.4, 0.5}, {0, -0.5, 0});
    faller.onGround = false;
    cases.push_back({"a fall of 3 blocks does no harm",
                     {},
                     faller,
                     3.0f,
                     [](const EntityBase& e, const MoveResult&) { EXPECT_TRUE(e.onGround); },
                     0});
    // The first 3 blocks are free and the rest is rounded up: 3.5 - 3 = 0.5 costs 1.
    cases.push_back({"a fall of 3.5 blocks costs 1",
                     {},
                     faller,
                     3.5f,
                     [](const EntityBase& e, const MoveResult&) { EXPECT_TRUE(e.onGround); },
                     1});
    // The loaded chunks end at x 32. The box starts with its edge at 31.8 and ends at 32.4, partly
    // in a chunk that is not there, which offers nothing to collide with.
    EntityBase intoVoid = standing({31.5, 64, 0.5}, {0.6, 0, 0});
    cases.push_back({"nothing stops a move into an unloaded chunk",
                     [](Patch& p) {
                         p.put({31, 64, 0}, block::kAir);
                     },
                     intoVoid, 0,
                     [](const EntityBase& e, const MoveResult& r) {
                         EXPECT_DOUBLE_EQ(r.movedX, 0.6);
                         EXPECT_DOUBLE_EQ(e.pos.x, 32.1);
                         EXPECT_FALSE(e.collidedHorizontally);
                     }});
    return cases;
}

TEST(MoveEntity, Cases) {
    for (const MoveCase& c : moveCases()) {
        SCOPED_TRACE(c.name);
        Patch patch;
        if (c.build) c.build(patch);
        GameRandom random(1);
        MobHandle mob = createMob(MobKind::Zombie, c.entity.pos, random);
        // Replaces the whole base the mob was created with, including position, size and flags, so
        // that the case alone decides how the body starts.
        mob->base = c.entity;
        // The fall so far; the landing move adds nothing to it.
        mob->fallDistance = c.fallBefore;
        const int32_t health = mob->health;
        const MoveResult r = moveEntity(mob->base, patch.world);
        // Must follow the move: it uses the distance really moved, after collisions, and the
        // onGround the move has just set.
        updateFallState(*mob, patch.world, r.movedY, random);
        c.check(mob->base, r);
        EXPECT_EQ(health - mob->health, c.healthLost);
        // Landing has to clear the fall, or the next landing would be charged for it again.
        if (mob->base.onGround) {
            EXPECT_EQ(mob->fallDistance, 0.0f);
        }
    }
}

TEST(MoveEntity, WalkingRecordsTheSteppedBlockAndPlaysItsSound) {
    Patch patch;
    EntityBase e = standing({0.5, 64, 0.5}, {0.9, -0.08, 0});
    // Just short of one, so this move takes the distance walked past 1. That makes a step, and the
    // next one is due at 2.
    e.distanceWalked = 0.9f;
    moveEntity(e, patch.world);
    EXPECT_TRUE(e.stepped);
    // The block under the end of the move, 0.5 + 0.9 = 1.4, and not the one the entity started on.
    EXPECT_EQ(e.steppedBlock, (BlockPos{1, kFloor, 0}));
    EXPECT_EQ(e.nextStepDistance, 2);
    ASSERT_EQ(patch.sounds.size(), 1u);
    EXPECT_EQ(patch.sounds[0], stepSoundOf(StepSound::Stone).name);
    // Sneaking at an edge takes no step.
    EntityBase quiet = standing({0.5, 64, 0.5}, {0.9, -0.08, 0});
    quiet.sneaking = true;
    quiet.distanceWalked = 0.9f;
    moveEntity(quiet, patch.world);
    EXPECT_FALSE(quiet.stepped);
}

TEST(BlockQueries, UnloadedChunksLiquidHeightsAndFallingWater) {
    Patch patch;
    patch.put({30, 64, 0}, block::kWeb);
    EXPECT_EQ(countBlocksInBox(patch.world, {30, 64, 0, 31, 65, 1}, block::kWeb), 1u);
    // Reaching into chunk x 2, which is not loaded, counts nothing at all.
    EXPECT_EQ(countBlocksInBox(patch.world, {30, 64, 0, 33, 65, 1}, block::kWeb), 0u);

    patch.put({0, 64, 0}, block::kStillWater, 0);
    patch.put({2, 64, 0}, block::kFlowingWater, 7);
    EXPECT_TRUE(isPointInLiquid(patch.world, Material::Water, 0.5, 64.95, 0.5));
    // Water of level 7 is shallow: its surface lies below 64.95 but above 64.2, while the still
    // water of level 0 reaches past 64.95. The point's height within the cell therefore matters,
    // not only the block.
    EXPECT_FALSE(isPointInLiquid(patch.world, Material::Water, 2.5, 64.95, 0.5));
    EXPECT_TRUE(isPointInLiquid(patch.world, Material::Water, 2.5, 64.2, 0.5));

    // Falling water beside a wall pulls down, not sideways.
    patch.put({10, 64, 10}, block::kFlowingWater, 8);
    patch.put({11, 64, 10}, block::kStone);
    // The box stays inside one cell, so the push comes from that cell's flow alone.
    const WaterPush push = pushByWaterFlow(patch.world, {10.2, 64.2, 10.2, 10.8, 64.8, 10.8});
    EXPECT_TRUE(push.inWater);
    EXPECT_LT(push.push.y, 0.0);
    EXPECT_GT(-push.push.y, std::abs(push.push.x));
    EXPECT_GT(-push.push.y, std::abs(push.push.z));
    // Still water with no difference around it does not push.
    const WaterPush still = pushByWaterFlow(patch.world, {0.2, 64.2, 0.2, 0.8, 64.8, 0.8});
    EXPECT_TRUE(still.inWater);
    EXPECT_EQ(still.push, (Vec3{}));
}

// The flow of a pool is the same wherever it lies: inside a chunk, across
// chunk borders (also below zero), at the foot and at the top of the world,
// where the flow reads its neighbours by other roads.
TEST(BlockQueries, WaterPushIsTheSameAcrossChunkBordersAndHeights) {
    // Layers from the bottom, rows of z, cells of x: '#' stone, '.' air,
    // 'S' still water, a digit flowing water of that level ('8' falling).
    const std::array<std::array<const char*, 5>, 4> pool = {{
        {"#####", "#####", "##4##", "#4###", "#####"},
        {".....", ".S35.", ".8#2.", "..1..", "....."},
        {".....", ".8#..", "..1..", "...S.", "....."},
        {".....", ".....", ".....", ".....", "....."},
    }};
    // Builds the pool in a new world with its lowest corner at o and returns the push on the box
    // inside it. Any character other than the three named ones becomes flowing water, so a new
    // symbol in the layout needs its own branch here.
    auto pushAt = [&](BlockPos o) {
        Patch patch;
        for (int y = 0; y < 4; ++y) {
            for (int z = 0; z < 5; ++z) {
                for (int x = 0; x < 5; ++x) {
                    const BlockPos p = o.offset(x, y, z);
                    if (!inHeightRange(p.y)) continue; // above the world is air, as the top layer is
                    const char c = pool[y][z][x];
                    const uint8_t id = c == '#'   ? block::kStone
                                       : c == '.' ? block::kAir
                                       : c == 'S' ? block::kStillWater
                                                  : block::kFlowingWater;
                    patch.put(p, id, c >= '0' && c <= '9' ? static_cast<uint8_t>(c - '0') : 0);
                }
            }
        }
        // Covers the inner cells only: 3 by 3 across and the two middle layers. The outer ring and
        // the top and bottom layers take part just as neighbours that the flow looks at.
        const Box box{o.x + 1.0, o.y + 1.0, o.z + 1.0, o.x + 4.0, o.y + 3.0, o.z + 4.0};
        return pushByWaterFlow(patch.world, box);
    };
    const WaterPush inside = pushAt({5, 64, 5});
    ASSERT_TRUE(inside.inWater);
    // If the push were zero here, the comparisons below would hold without showing anything.
    ASSERT_NE(inside.push, (Vec3{}));
    // The first two cross chunk borders at 16 and at 0. The third has its bottom layer at y 0, the
    // fourth would have its top layer at y 128, and the last fills the heights 124 to 127.
    for (const BlockPos o : {BlockPos{13, 64, 13}, BlockPos{-3, 64, -3}, BlockPos{14, 0, -2}, BlockPos{-2, 125, 14},
                             BlockPos{5, 124, 5}}) {
        const WaterPush there = pushAt(o);
        EXPECT_EQ(there.inWater, inside.inWater) << o.x << " " << o.y << " " << o.z;
        // Compared without a tolerance, so even adding up the cells in another order, with other
        // rounding, could fail.
        EXPECT_EQ(there.push, inside.push) << o.x << " " << o.y << " " << o.z;
    }
}

TEST(BlockQueries, OffsetFreeAndFireAndLava) {
    Patch patch;
    const EntityBase e = standing({0.5, 64, 0.5}, {});
    EXPECT_TRUE(isOffsetFree(e, patch.world, 0, 0, 0));
    EXPECT_FALSE(isOffsetFree(e, patch.world, 0, -0.1, 0));
    patch.put({1, 64, 0}, block::kStillWater);
    // Water does not stop a move, yet a place with liquid in it does not count as free.
    EXPECT_FALSE(isOffsetFree(e, patch.world, 1, 0, 0));
    patch.put({5, 64, 5}, block::kFire);
    EXPECT_TRUE(boxTouchesFireOrLava(patch.world, {5.2, 64, 5.2, 5.8, 65.8, 5.8}));
    EXPECT_FALSE(boxTouchesLava(patch.world, {5.2, 64, 5.2, 5.8, 65.8, 5.8}));
    patch.put({7, 64, 7}, block::kStillLava);
    EXPECT_TRUE(boxTouchesLava(patch.world, {7.2, 64, 7.2, 7.8, 65.8, 7.8}));
}

// The box scans keep the last box's answer; a block written in its chunks
// between two asks, or another world, must be seen.
TEST(BlockQueries, AskingAgainAboutOneBoxSeesWhatChangedBetween) {
    Patch patch;
    Patch other;
    const Box body{15.7, 64, 3.2, 16.3, 65.8, 3.8}; // over the edge of chunks 0 and 1
    const EntityBase e = standing({16, 64, 3.5}, {});
    // The queries take body while the move below ends in an entity's box. The two must be equal to
    // the last bit to count as the same question.
    ASSERT_EQ(e.box(), body);
    EXPECT_FALSE(boxTouchesFireOrLava(patch.world, body));
    EXPECT_EQ(countBlocksInBox(patch.world, body, block::kCactus), 0u);
    // One block goes into chunk 1 at x 16 and the next into chunk 0 at x 15, so a write in either
    // chunk the box touches must make the kept answer invalid.
    patch.put({16, 65, 3}, block::kCactus);
    EXPECT_EQ(countBlocksInBox(patch.world, body, block::kCactus), 1u);
    patch.put({15, 64, 3}, block::kFire);
    EXPECT_TRUE(boxTouchesFireOrLava(patch.world, body));
    patch.put({15, 64, 3}, block::kAir);
    EXPECT_FALSE(boxTouchesFireOrLava(patch.world, body));
    // The same box in another world: an answer kept by box alone would be wrong here, and again
    // when the first world is asked afterwards.
    other.put({16, 64, 3}, block::kStillLava);
    EXPECT_TRUE(boxTouchesFireOrLava(other.world, body));
    EXPECT_FALSE(boxTouchesFireOrLava(patch.world, body));
    EXPECT_EQ(countBlocksInBox(other.world, body, block::kCactus), 0u);
    EXPECT_EQ(countBlocksInBox(patch.world, body, block::kCactus), 1u);
    // A move that ends in the box asked about slows on the soul sand put there since.
    patch.put({15, 65, 3}, block::kSoulSand);
    // 3.25 + 0.25 = 3.5 exactly, which brings the box onto body. The body overlaps the soul sand
    // from the start, so the block slows the motion to 0.25 * 0.4 but does not stop the move.
    EntityBase mover = standing({16, 64, 3.25}, {0, 0, 0.25});
    moveEntity(mover, patch.world);
    EXPECT_EQ(mover.box(), body);
    EXPECT_EQ(mover.motion.z, 0.25 * 0.4);
}

// A tall box's columns are read eight heights at a time where they are air;
// a block at any height of the box, or in the heights left over, counts.
TEST(BlockQueries, TallBoxSeesBlocksAtEveryHeight) {
    // Eleven heights make one group of eight and three left over. 0 and 7 are the ends of the
    // group; 8, 9 and 10 are the heights after it.
    for (int k : {0, 7, 8, 9, 10}) {
        Patch patch;
        const Box tall{2.2, 64, 2.2, 3.8, 75, 3.8}; // heights 64..74 of columns x and z 2..3
        patch.put({3, 64 + k, 2}, block::kCactus);
        EXPECT_EQ(countBlocksInBox(patch.world, tall, block::kCactus), 1u) << k;
        EXPECT_FALSE(boxTouchesFireOrLava(patch.world, tall)) << k;
        // Counts down from the top in another column, so the fire and the cactus test different
        // heights: for k 8 the cactus is at 72 and the fire at 66.
        patch.put({2, 74 - k, 3}, block::kFire);
        EXPECT_TRUE(boxTouchesFireOrLava(patch.world, tall)) << k;
    }
}

} // namespace
} // namespace quarrow
