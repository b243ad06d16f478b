#include <gtest/gtest.h>

#include <functional>

#include "core/blocks/falling.h"
#include "core/blocks/support.h"
#include "mechanism_fixture.h"

namespace quarrow::mechtest {
namespace {

class SupportTest : public MechanismTest {
public: // the case table builds through these
    const BlockPos p{8, 64, 8};
    void clearAround() {
        for (int x = 5; x <= 11; ++x)
            for (int z = 5; z <= 11; ++z)
                for (int y = 62; y <= 66; ++y) put({x, y, z}, y <= kFloorY ? bid::kStone : bid::kAir);
        Chunk* c = chunkAt(world, p);
        c->heightMap[static_cast<size_t>(columnIndex(p.x, p.z))] = 0;
        setNibble(c->blockLight, blockIndexOf(p), 0);
    }
    void under(uint8_t id) { put(p.offset(0, -1, 0), id); }
    void at(int dx, int dy, int dz, uint8_t id, uint8_t m = 0) { put(p.offset(dx, dy, dz), id, m); }
    void light(uint8_t level) { setNibble(chunkAt(world, p)->blockLight, blockIndexOf(p), level); }
    void roofed() { chunkAt(world, p)->heightMap[static_cast<size_t>(columnIndex(p.x, p.z))] = 100; }
};

TEST_F(SupportTest, CanStayTable) {
    struct Case {
        const char* name;
        uint8_t id, meta;
        std::function<void(SupportTest&)> build;
        bool stays;
    };
    const Case cases[] = {
        {"flower on grass in a dark cave", bid::kRose, 0, [](SupportTest& t) { t.under(bid::kGrass); t.roofed(); }, false},
        {"flower on grass lit 8 under a roof", bid::kRose, 0,
         [](SupportTest& t) { t.under(bid::kGrass); t.roofed(); t.light(8); }, true},
        {"sapling in the dark under open sky", bid::kSapling, 0, [](SupportTest& t) { t.under(bid::kDirt); }, true},
        {"sapling on stone", bid::kSapling, 0, [](SupportTest&) {}, false},
        {"dead bush on sand", bid::kDeadBush, 0, [](SupportTest& t) { t.under(bid::kSand); }, true},
        {"crops on dirt", bid::kCrops, 0, [](SupportTest& t) { t.under(bid::kDirt); }, false},
        {"crops on farmland", bid::kCrops, 0, [](SupportTest& t) { t.under(bid::kFarmland); }, true},
        {"mushroom in light 13", bid::kBrownMushroom, 0, [](SupportTest& t) { t.light(13); }, true},
        {"mushroom in light 14", bid::kRedMushroom, 0, [](SupportTest& t) { t.light(14); }, false},
        {"reed on sand", bid::kReed, 0, [](SupportTest& t) { t.under(bid::kSand); t.at(1, -1, 0, bid::kStillWater); }, false},
        {"reed on dirt beside water", bid::kReed, 0,
         [](SupportTest& t) { t.under(bid::kDirt); t.at(0, -1, 1, bid::kStillWater); }, true},
        {"reed on dirt with water only diagonal", bid::kReed, 0,
         [](SupportTest& t) { t.under(bid::kDirt); t.at(1, -1, 1, bid::kStillWater); }, false},
        {"reed on reed", bid::kReed, 0, [](SupportTest& t) { t.under(bid::kReed); }, true},
        {"cactus with stone beside", bid::kCactus, 0, [](SupportTest& t) { t.under(bid::kSand); t.at(-1, 0, 0, bid::kStone); }, false},
        {"cactus with a torch beside", bid::kCactus, 0,
         [](SupportTest& t) { t.under(bid::kSand); t.at(-1, 0, 0, bid::kTorch, 5); }, true},
        {"cactus on cactus", bid::kCactus, 0, [](SupportTest& t) { t.under(bid::kCactus); }, true},
        {"torch facing 0 with one opaque neighbour", bid::kTorch, 0,
         [](SupportTest& t) { t.under(bid::kGlass); t.at(0, 0, 1, bid::kStone); }, true},
        {"torch facing 0 with none", bid::kTorch, 0, [](SupportTest& t) { t.under(bid::kGlass); }, false},
        {"torch on the x-1 wall", bid::kRedstoneTorchOn, 1, [](SupportTest& t) { t.at(-1, 0, 0, bid::kStone); }, true},
        {"torch on a missing x-1 wall", bid::kRedstoneTorchOn, 1, [](SupportTest&) {}, false},
        {"floor lever over glass beside stone", bid::kLever, 5,
         [](SupportTest& t) { t.under(bid::kGlass); t.at(1, 0, 0, bid::kStone); }, false},
        {"floor lever 6 on stone", bid::kLever, 6, [](SupportTest&) {}, true},
        {"button on the z+1 wall", bid::kButton, 4, [](SupportTest& t) { t.at(0, 0, 1, bid::kStone); }, true},
        {"button with attachment 5", bid::kButton, 5, [](SupportTest&) {}, false},
        {"wall sign on glass", bid::kWallSign, 2, [](SupportTest& t) { t.at(0, 0, 1, bid::kGlass); }, true},
        {"ladder on glass", bid::kLadder, 2, [](SupportTest& t) { t.at(0, 0, 1, bid::kGlass); }, false},
        {"ladder on stone", bid::kLadder, 5, [](SupportTest& t) { t.at(-1, 0, 0, bid::kStone); }, true},
        {"wire on glass", bid::kRedstoneWire, 0, [](SupportTest& t) { t.under(bid::kGlass); }, false},
        {"repeater on stone", bid::kRepeaterOff, 0, [](SupportTest&) {}, true},
        {"sign post on sand", bid::kSignPost, 0, [](SupportTest& t) { t.under(bid::kSand); }, true},
        {"sign post on water", bid::kSignPost, 0, [](SupportTest& t) { t.under(bid::kStillWater); }, false},
        {"door bottom with its top", bid::kWoodDoor, 0, [](SupportTest& t) { t.at(0, 1, 0, bid::kWoodDoor, 8); }, true},
        {"door bottom without its top", bid::kWoodDoor, 0, [](SupportTest&) {}, false},
        {"door top over air", bid::kIronDoor, 8, [](SupportTest& t) { t.under(bid::kAir); }, false},
        {"bed foot with its head", bid::kBed, 1, [](SupportTest& t) { t.at(-1, 0, 0, bid::kBed, 9); }, true},
        {"bed head without its foot", bid::kBed, 9, [](SupportTest&) {}, false},
        {"snow layer on glass", bid::kSnowLayer, 0, [](SupportTest& t) { t.under(bid::kGlass); }, false},
        {"trapdoor on stone at x-1", bid::kTrapdoor, 3, [](SupportTest& t) { t.at(-1, 0, 0, bid::kStone); }, true},
        {"trapdoor without its wall", bid::kTrapdoor, 1, [](SupportTest&) {}, false},
        {"rail slope without its raised side", bid::kRail, 2, [](SupportTest&) {}, false},
        {"rail slope against stone", bid::kRail, 2, [](SupportTest& t) { t.at(1, 0, 0, bid::kStone); }, true},
        {"rail on glass", bid::kPoweredRail, 8, [](SupportTest& t) { t.under(bid::kGlass); }, false},
        {"stone anywhere", bid::kStone, 0, [](SupportTest& t) { t.under(bid::kAir); }, true},
    };
    for (const Case& c : cases) {
        clearAround();
        put(p, c.id, c.meta);
        c.build(*this);
        EXPECT_EQ(canStay(world, p, c.id), c.stays) << c.name;
    }
}

TEST_F(SupportTest, UnsupportedBlockDropsAndTheCascadeFollows) {
    clearAround();
    under(bid::kSand);
    put(p, bid::kCactus);
    put(p.offset(0, 1, 0), bid::kCactus);
    put(p.offset(0, 2, 0), bid::kCactus);
    put(p.offset(-1, 0, 0), bid::kStone);
    ASSERT_TRUE(dropIfCannotStay(world, p, bid::kCactus));
    for (int dy = 0; dy <= 2; ++dy) EXPECT_EQ(id(p.offset(0, dy, 0)), bid::kAir) << dy;
    EXPECT_EQ(world.pendingDrops.size(), 3u);
}

TEST_F(SupportTest, WallSignLosesItsRecordWhenItFalls) {
    clearAround();
    put(p, bid::kWallSign, 2);
    world.signTiles[p].lineLengths[0] = 3;
    ASSERT_TRUE(dropIfCannotStay(world, p, bid::kWallSign));
    EXPECT_EQ(id(p), bid::kAir);
    EXPECT_FALSE(world.signTiles.contains(p));
}

TEST_F(SupportTest, TorchAndButtonSupportHelpers) {
    clearAround();
    under(bid::kGlass);
    EXPECT_FALSE(torchFacingFromNeighbours(world, p).has_value());
    at(0, 0, 1, bid::kStone);
    EXPECT_EQ(torchFacingFromNeighbours(world, p), std::optional<uint8_t>{4});
    at(1, 0, 0, bid::kStone);
    EXPECT_EQ(torchFacingFromNeighbours(world, p), std::optional<uint8_t>{2});
    EXPECT_TRUE(hasButtonSupport(world, p));
    clearAround();
    EXPECT_FALSE(hasButtonSupport(world, p));
    EXPECT_TRUE(hasLeverSupport(world, p));
}

class FallingTest : public MechanismTest {
protected:
    const BlockPos sand{8, 70, 8};
};

TEST_F(FallingTest, SandOverWaterIsQueuedToFall) {
    put({8, 64, 8}, bid::kStillWater);
    set(sand, bid::kSand);
    EXPECT_EQ(id(sand), bid::kSand);
    tick(4);
    EXPECT_EQ(id(sand), bid::kAir);
    ASSERT_EQ(world.pendingFallingBlocks.size(), 1u);
    EXPECT_EQ(world.pendingFallingBlocks[0].pos, sand);
    EXPECT_EQ(world.pendingFallingBlocks[0].blockId, bid::kSand);
}

TEST_F(FallingTest, InstantModeLandsAtOnceOverwritingTheLiquid) {
    for (int y = 64; y <= 65; ++y) { // a well, so the water has nowhere to spread
        for (BlockPos side : {BlockPos{7, y, 8}, BlockPos{9, y, 8}, BlockPos{8, y, 7}, BlockPos{8, y, 9}}) {
            put(side, bid::kStone);
        }
        put({8, y, 8}, bid::kStillWater, 0);
    }
    world.instantUpdates = true;
    put(sand, bid::kGravel, 3);
    ASSERT_TRUE(startFallingBlock(world, sand));
    world.instantUpdates = false;
    EXPECT_EQ(id(sand), bid::kAir);
    EXPECT_EQ(id({8, 64, 8}), bid::kGravel);
    EXPECT_EQ(meta({8, 64, 8}), 0) << "metadata is not kept";
    EXPECT_TRUE(world.pendingFallingBlocks.empty());
}

TEST_F(FallingTest, FarFromLoadedGroundItFallsAtOnceAndOverTheVoidIsLost) {
    // Within 32 blocks of the loaded patch's edge a fall cannot become an entity.
    const BlockPos edge{40, 70, 8};
    put(edge, bid::kSand);
    ASSERT_TRUE(startFallingBlock(world, edge));
    EXPECT_EQ(id({40, 64, 8}), bid::kSand);
    EXPECT_TRUE(world.pendingFallingBlocks.empty());

    const BlockPos hole{41, 70, 8};
    for (int y = 0; y <= kFloorY; ++y) put({41, y, 8}, bid::kAir);
    put(hole, bid::kSand);
    ASSERT_TRUE(startFallingBlock(world, hole));
    for (int y = 0; y <= 70; ++y) ASSERT_EQ(id({41, y, 8}), bid::kAir) << y;
}

TEST_F(FallingTest, SandOnGroundStays) {
    put({8, 64, 8}, bid::kSand);
    ASSERT_TRUE(startFallingBlock(world, {8, 64, 8}));
    EXPECT_EQ(id({8, 64, 8}), bid::kSand);
    EXPECT_TRUE(world.pendingFallingBlocks.empty());
}

} // namespace
} // namespace quarrow::mechtest
