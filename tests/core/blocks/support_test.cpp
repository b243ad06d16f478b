/*
 * Checks where blocks may stand, what happens when one loses its support, and how sand and gravel
 * fall. The support tests rebuild a small stone-floored pocket around one cell, put a block in it,
 * shape the neighbours and then ask the support rules about that cell. The falling tests put a
 * block high above the floor and look at where it ends up: queued as a falling entity, landed at
 * once, or gone. The rules read the world itself, so blocks, metadata, height map and light have
 * to be in place before the call.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/blocks/falling.h"
#include "core/blocks/support.h"
#include "mechanism_fixture.h"

namespace quarrow::mechtest {
namespace {

class SupportTest : public MechanismTest {
public: // the case table builds through these
    // At y 64 this cell rests directly on the top stone layer, so a case that builds nothing is a
    // case of standing on stone.
    const BlockPos p{8, 64, 8};
    void clearAround() {
        // Resets a box reaching three blocks out from p on x and z and two up and down. That
        // covers each neighbour the tests touch, the highest being the top cactus at y 66.
        for (int x = 5; x <= 11; ++x)
            for (int z = 5; z <= 11; ++z)
                for (int y = 62; y <= 66; ++y) put({x, y, z}, y <= kFloorY ? block::kStone : block::kAir);
        // roofed() and light() write the height map and the block light directly, so both are put
        // back here. Otherwise a roof or a light of 8 from one case would still count in the next.
        Chunk* c = chunkAt(world, p);
        c->heightMap[static_cast<size_t>(columnIndex(p.x, p.z))] = 0;
        setNibble(c->blockLight, blockIndexOf(p), 0);
    }
    void under(uint8_t id) { put(p.offset(0, -1, 0), id); }
    void at(int dx, int dy, int dz, uint8_t id, uint8_t m = 0) { put(p.offset(dx, dy, dz), id, m); }
    void light(uint8_t level) { setNibble(chunkAt(world, p)->blockLight, blockIndexOf(p), level); }
    // A height of 100 puts p, at 64, below the top of its column, while the 0 from clearAround
    // leaves it open to the sky. No roof block is placed; the height map alone makes the
    // difference.
    void roofed() { chunkAt(world, p)->heightMap[static_cast<size_t>(columnIndex(p.x, p.z))] = 100; }
};

TEST_F(SupportTest, CanStayTable) {
    struct Case {
        const char* name;
        uint8_t id, meta;
        std::function<void(SupportTest&)> build;
        bool stays;
    };
    // Metadata picks the side that has to hold the block: torch 1, ladder 5 and trapdoor 3 look to
    // x-1, button 4 and wall sign 2 to z+1, and rail 2 rises towards x+1. For doors, 8 marks the
    // top half. For beds, 9 is the head belonging to foot 1, and it lies at x-1 of that foot.
    const Case cases[] = {
        {"flower on grass in a dark cave", block::kRose, 0,
         [](SupportTest& t) {
             t.under(block::kGrass);
             t.roofed();
         },
         false},
        {"flower on grass lit 8 under a roof", block::kRose, 0,
         [](SupportTest& t) {
             // The same cave as the row before, with only the light raised from 0 to 8, so light
             // can stand in for the open sky.
             t.under(block::kGrass);
             t.roofed();
             t.light(8);
         },
         true},
        {"sapling in the dark under open sky", block::kSapling, 0, [](SupportTest& t) { t.under(block::kDirt); }, true},
        {"sapling on stone", block::kSapling, 0, [](SupportTest&) {}, false},
        {"dead bush on sand", block::kDeadBush, 0, [](SupportTest& t) { t.under(block::kSand); }, true},
        {"crops on dirt", block::kCrops, 0, [](SupportTest& t) { t.under(block::kDirt); }, false},
        {"crops on farmland", block::kCrops, 0, [](SupportTest& t) { t.under(block::kFarmland); }, true},
        {"mushroom in light 13", block::kBrownMushroom, 0, [](SupportTest& t) { t.light(13); }, true},
        {"mushroom in light 14", block::kRedMushroom, 0, [](SupportTest& t) { t.light(14); }, false},
        {"reed on sand", block::kReed, 0,
         [](SupportTest& t) {
             // Water touches the sand at x+1, so the water condition is met and the ground itself
             // is what fails the reed.
             t.under(block::kSand);
             t.at(1, -1, 0, block::kStillWater);
         },
         false},
        {"reed on dirt beside water", block::kReed, 0,
         [](SupportTest& t) {
             t.under(block::kDirt);
             t.at(0, -1, 1, block::kStillWater);
         },
         true},
        {"reed on dirt with water only diagonal", block::kReed, 0,
         [](SupportTest& t) {
             // The water is one step away on both x and z, so it meets the dirt only along an
             // edge. Only the four direct sides count.
             t.under(block::kDirt);
             t.at(1, -1, 1, block::kStillWater);
         },
         false},
        {"reed on reed", block::kReed, 0, [](SupportTest& t) { t.under(block::kReed); }, true},
        {"cactus with stone beside", block::kCactus, 0,
         [](SupportTest& t) {
             t.under(block::kSand);
             t.at(-1, 0, 0, block::kStone);
         },
         false},
        {"cactus with a torch beside", block::kCactus, 0,
         [](SupportTest& t) {
             t.under(block::kSand);
             // A torch at x-1 does not push the cactus out as stone does in the row before, so the
             // rule depends on what the neighbour is, not on the cell being occupied.
             t.at(-1, 0, 0, block::kTorch, 5);
         },
         true},
        {"cactus on cactus", block::kCactus, 0, [](SupportTest& t) { t.under(block::kCactus); }, true},
        {"torch facing 0 with one opaque neighbour", block::kTorch, 0,
         [](SupportTest& t) {
             // Glass replaces the stone floor so that the block beneath gives no support and the
             // stone at z+1 decides alone.
             t.under(block::kGlass);
             t.at(0, 0, 1, block::kStone);
         },
         true},
        {"torch facing 0 with none", block::kTorch, 0, [](SupportTest& t) { t.under(block::kGlass); }, false},
        {"torch on the x-1 wall", block::kRedstoneTorchOn, 1, [](SupportTest& t) { t.at(-1, 0, 0, block::kStone); },
         true},
        {"torch on a missing x-1 wall", block::kRedstoneTorchOn, 1, [](SupportTest&) {}, false},
        {"floor lever over glass beside stone", block::kLever, 5,
         [](SupportTest& t) {
             // Lever value 5 looks at the floor. The stone at x+1 could carry a wall lever but
             // does not rescue this one.
             t.under(block::kGlass);
             t.at(1, 0, 0, block::kStone);
         },
         false},
        {"floor lever 6 on stone", block::kLever, 6, [](SupportTest&) {}, true},
        {"button on the z+1 wall", block::kButton, 4, [](SupportTest& t) { t.at(0, 0, 1, block::kStone); }, true},
        {"button with attachment 5", block::kButton, 5, [](SupportTest&) {}, false},
        {"wall sign on glass", block::kWallSign, 2, [](SupportTest& t) { t.at(0, 0, 1, block::kGlass); }, true},
        {"ladder on glass", block::kLadder, 2, [](SupportTest& t) { t.at(0, 0, 1, block::kGlass); }, false},
        {"ladder on stone", block::kLadder, 5, [](SupportTest& t) { t.at(-1, 0, 0, block::kStone); }, true},
        {"wire on glass", block::kRedstoneWire, 0, [](SupportTest& t) { t.under(block::kGlass); }, false},
        {"repeater on stone", block::kRepeaterOff, 0, [](SupportTest&) {}, true},
        {"sign post on sand", block::kSignPost, 0, [](SupportTest& t) { t.under(block::kSand); }, true},
        {"sign post on water", block::kSignPost, 0, [](SupportTest& t) { t.under(block::kStillWater); }, false},
        {"door bottom with its top", block::kWoodDoor, 0, [](SupportTest& t) { t.at(0, 1, 0, block::kWoodDoor, 8); },
         true},
        {"door bottom without its top", block::kWoodDoor, 0, [](SupportTest&) {}, false},
        {"door top over air", block::kIronDoor, 8, [](SupportTest& t) { t.under(block::kAir); }, false},
        {"bed foot with its head", block::kBed, 1, [](SupportTest& t) { t.at(-1, 0, 0, block::kBed, 9); }, true},
        {"bed head without its foot", block::kBed, 9, [](SupportTest&) {}, false},
        {"snow layer on glass", block::kSnowLayer, 0, [](SupportTest& t) { t.under(block::kGlass); }, false},
        {"trapdoor on stone at x-1", block::kTrapdoor, 3, [](SupportTest& t) { t.at(-1, 0, 0, block::kStone); }, true},
        {"trapdoor without its wall", block::kTrapdoor, 1, [](SupportTest&) {}, false},
        {"rail slope without its raised side", block::kRail, 2, [](SupportTest&) {}, false},
        {"rail slope against stone", block::kRail, 2, [](SupportTest& t) { t.at(1, 0, 0, block::kStone); }, true},
        {"rail on glass", block::kPoweredRail, 8, [](SupportTest& t) { t.under(block::kGlass); }, false},
        {"stone anywhere", block::kStone, 0, [](SupportTest& t) { t.under(block::kAir); }, true},
    };
    for (const Case& c : cases) {
        clearAround();
        // The block goes in before build runs and carries its metadata with it. canStay receives
        // only the id, so an attachment such as torch 1 can reach it only through the world.
        put(p, c.id, c.meta);
        c.build(*this);
        // A failed expectation prints the row's name and the loop goes on, so one wrong rule does
        // not hide the rows after it.
        EXPECT_EQ(canStay(world, p, c.id), c.stays) << c.name;
    }
}

// The stone touches only the lowest of three cacti. The upper two have clear sides and go because
// the cactus beneath each of them is gone, which is the cascade from y 64 to 66.
TEST_F(SupportTest, UnsupportedBlockDropsAndTheCascadeFollows) {
    clearAround();
    under(block::kSand);
    put(p, block::kCactus);
    put(p.offset(0, 1, 0), block::kCactus);
    put(p.offset(0, 2, 0), block::kCactus);
    put(p.offset(-1, 0, 0), block::kStone);
    ASSERT_TRUE(dropIfCannotStay(world, p, block::kCactus));
    for (int dy = 0; dy <= 2; ++dy) EXPECT_EQ(id(p.offset(0, dy, 0)), block::kAir) << dy;
    // One drop for each cactus: the cascade neither loses an item nor drops one twice.
    EXPECT_EQ(world.pendingDrops.size(), 3u);
}

TEST_F(SupportTest, WallSignLosesItsRecordWhenItFalls) {
    clearAround();
    // Wall sign 2 hangs on z+1, which clearAround has left as air, so the sign is unsupported from
    // the start.
    put(p, block::kWallSign, 2);
    world.signTiles[p].lineLengths[0] = 3;
    ASSERT_TRUE(dropIfCannotStay(world, p, block::kWallSign));
    EXPECT_EQ(id(p), block::kAir);
    // The text record lives in a map apart from the blocks. Left behind, it would be found again
    // by a later sign at the same position.
    EXPECT_FALSE(world.signTiles.contains(p));
}

TEST_F(SupportTest, TorchAndButtonSupportHelpers) {
    clearAround();
    under(block::kGlass);
    EXPECT_FALSE(torchFacingFromNeighbours(world, p).has_value());
    at(0, 0, 1, block::kStone);
    EXPECT_EQ(torchFacingFromNeighbours(world, p), std::optional<uint8_t>{4});
    at(1, 0, 0, block::kStone);
    // With stone at both z+1 and x+1 the answer changes from 4 to 2, so the x+1 side is tried
    // before z+1.
    EXPECT_EQ(torchFacingFromNeighbours(world, p), std::optional<uint8_t>{2});
    EXPECT_TRUE(hasButtonSupport(world, p));
    // This brings the stone floor back and clears the sides. A lever accepts the floor, while a
    // button needs a wall, so the two helpers part here.
    clearAround();
    EXPECT_FALSE(hasButtonSupport(world, p));
    EXPECT_TRUE(hasLeverSupport(world, p));
}

class FallingTest : public MechanismTest {
protected:
    const BlockPos sand{8, 70, 8};
};

// Nothing here calls startFallingBlock: setting the sand is enough to start the fall, which comes
// with the ticks. The block is still in place right after the set and has left the world by the
// fourth tick.
TEST_F(FallingTest, SandOverWaterIsQueuedToFall) {
    put({8, 64, 8}, block::kStillWater);
    set(sand, block::kSand);
    EXPECT_EQ(id(sand), block::kSand);
    tick(4);
    EXPECT_EQ(id(sand), block::kAir);
    ASSERT_EQ(world.pendingFallingBlocks.size(), 1u);
    // The queued entry keeps the position the fall started from, not a landing place.
    EXPECT_EQ(world.pendingFallingBlocks[0].pos, sand);
    EXPECT_EQ(world.pendingFallingBlocks[0].blockId, block::kSand);
}

TEST_F(FallingTest, InstantModeLandsAtOnceOverwritingTheLiquid) {
    for (int y = 64; y <= 65; ++y) { // a well, so the water has nowhere to spread
        for (BlockPos side : {BlockPos{7, y, 8}, BlockPos{9, y, 8}, BlockPos{8, y, 7}, BlockPos{8, y, 9}}) {
            put(side, block::kStone);
        }
        put({8, y, 8}, block::kStillWater, 0);
    }
    // Instant mode is on only around the placing and the fall, so the fall is carried out inside
    // the call instead of being queued.
    world.instantUpdates = true;
    put(sand, block::kGravel, 3);
    ASSERT_TRUE(startFallingBlock(world, sand));
    world.instantUpdates = false;
    EXPECT_EQ(id(sand), block::kAir);
    // The gravel passes through the water at y 65 and replaces the water at 64, the lowest cell
    // above the stone floor.
    EXPECT_EQ(id({8, 64, 8}), block::kGravel);
    EXPECT_EQ(meta({8, 64, 8}), 0) << "metadata is not kept";
    EXPECT_TRUE(world.pendingFallingBlocks.empty());
}

TEST_F(FallingTest, FarFromLoadedGroundItFallsAtOnceAndOverTheVoidIsLost) {
    // Within 32 blocks of the loaded patch's edge a fall cannot become an entity.
    const BlockPos edge{40, 70, 8};
    put(edge, block::kSand);
    ASSERT_TRUE(startFallingBlock(world, edge));
    EXPECT_EQ(id({40, 64, 8}), block::kSand);
    EXPECT_TRUE(world.pendingFallingBlocks.empty());

    const BlockPos hole{41, 70, 8};
    // The column is emptied down to y 0 so that nothing can catch the sand. It uses x 41 because
    // the sand from the first half now lies at x 40.
    for (int y = 0; y <= kFloorY; ++y) put({41, y, 8}, block::kAir);
    put(hole, block::kSand);
    ASSERT_TRUE(startFallingBlock(world, hole));
    for (int y = 0; y <= 70; ++y) ASSERT_EQ(id({41, y, 8}), block::kAir) << y;
}

TEST_F(FallingTest, SandOnGroundStays) {
    put({8, 64, 8}, block::kSand);
    // The call returns true although the block has not moved, so a true result must not be read as
    // proof that something fell.
    ASSERT_TRUE(startFallingBlock(world, {8, 64, 8}));
    EXPECT_EQ(id({8, 64, 8}), block::kSand);
    EXPECT_TRUE(world.pendingFallingBlocks.empty());
}

} // namespace
} // namespace quarrow::mechtest
