/*
 * Checks the rules that turn a player's click into a block: yaw to facing, whether a cell may take
 * a block, which metadata it gets, and how pistons and repeaters turn once they stand in the
 * world. The early tests call these helpers one at a time on tiny worlds built with raw chunk
 * writes. The last one drives placeBlock over a stone floor, where the same facings and refusals
 * must show up again. Scenes with a target at (4, 40, 4) keep its neighbours inside chunk (0, 0).
 */
#include <gtest/gtest.h>

#include "core/blocks/placement.h"
#include "core/registry/block_ids.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

// Writes id and metadata straight into the chunk without going through placeBlock, so a scene may
// hold blocks that placement would refuse. The shift by 4 floors negative coordinates too: x = -1
// gives chunk -1, not 0.
void put(World& w, BlockPos p, uint8_t id, uint8_t meta = 0) {
    Chunk* c = &getOrCreateChunk(w, p.x >> 4, p.z >> 4);
    int i = blockIndexOf(p);
    c->setBlockId(i, id);
    setNibble(c->metadata, i, meta);
}

// Quadrants are 90 degrees wide and centred on the axes, which fits floor(yaw / 90 + 0.5) & 3. Yaw
// 44.9 gives floor(0.999) = 0 and 45 gives 1. Negative and many-turn values wrap the same way:
// -1000 gives floor(-10.61) = -11, and -11 & 3 = 1.
TEST(PlacementYaw, QuadrantsAndFacings) {
    struct Case {
        float yaw;
        int quadrant;
        uint8_t stairs, furnace;
    };
    const Case cases[] = {
        {0, 0, 2, 2},   {44.9f, 0, 2, 2}, {45, 1, 1, 5},  {90, 1, 1, 5},  {180, 2, 3, 3},
        {270, 3, 0, 4}, {-90, 3, 0, 4},   {-45, 0, 2, 2}, {719, 0, 2, 2}, {-1000, 1, 1, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(yawQuadrant(c.yaw), c.quadrant) << c.yaw;
        EXPECT_EQ(stairsFacingFromYaw(c.yaw), c.stairs) << c.yaw;
        EXPECT_EQ(furnaceFacingFromYaw(c.yaw), c.furnace) << c.yaw;
    }
    // Pumpkins use the quadrant plus 2, wrapped at 4: 90 degrees gives 1 + 2 = 3 and 270 gives 5 &
    // 3 = 1.
    EXPECT_EQ(pumpkinFacingFromYaw(0), 2);
    EXPECT_EQ(pumpkinFacingFromYaw(90), 3);
    EXPECT_EQ(pumpkinFacingFromYaw(180), 0);
    EXPECT_EQ(pumpkinFacingFromYaw(270), 1);
    EXPECT_EQ(pumpkinFacingFromYaw(44.9f), 2);
}

struct PlaceCase {
    const char* name;
    // The face is the side of the clicked block, so the support lies on the opposite side of the
    // target: face 1 means the block below, face 2 the block at z+1.
    uint8_t id, face;
    std::vector<std::pair<BlockPos, uint8_t>> around; // offsets from the target
    bool allowed;
};

// Glass separates the kinds: a fence accepts it as support, while torches, buttons, levers,
// trapdoors and mushrooms do not. The clicked face matters for a button or trapdoor, which refuse
// face 1, but not for a ladder, which also takes a wall on another side.
TEST(CanPlace, SupportByKind) {
    const PlaceCase cases[] = {
        {"sapling on grass", block::kSapling, 1, {{{0, -1, 0}, block::kGrass}}, true},
        {"sapling on stone", block::kSapling, 1, {{{0, -1, 0}, block::kStone}}, false},
        {"dead bush on sand", block::kDeadBush, 1, {{{0, -1, 0}, block::kSand}}, true},
        {"mushroom on glass", block::kBrownMushroom, 1, {{{0, -1, 0}, block::kGlass}}, false},
        {"mushroom on stone (no light test)", block::kBrownMushroom, 1, {{{0, -1, 0}, block::kStone}}, true},
        {"fence on fence", block::kFence, 1, {{{0, -1, 0}, block::kFence}}, true},
        {"fence on glass", block::kFence, 1, {{{0, -1, 0}, block::kGlass}}, true},
        {"fence on air", block::kFence, 1, {}, false},
        {"torch on glass with a stone wall",
         block::kTorch,
         1,
         {{{0, -1, 0}, block::kGlass}, {{-1, 0, 0}, block::kStone}},
         true},
        {"torch on glass alone", block::kTorch, 1, {{{0, -1, 0}, block::kGlass}}, false},
        {"button on a top face", block::kButton, 1, {{{0, -1, 0}, block::kStone}}, false},
        {"button on a side", block::kButton, 2, {{{0, 0, 1}, block::kStone}}, true},
        {"button on a glass side", block::kButton, 2, {{{0, 0, 1}, block::kGlass}}, false},
        {"lever on top of stone", block::kLever, 1, {{{0, -1, 0}, block::kStone}}, true},
        {"lever on top of glass", block::kLever, 1, {{{0, -1, 0}, block::kGlass}}, false},
        {"ladder beside a wall whatever the face", block::kLadder, 1, {{{1, 0, 0}, block::kStone}}, true},
        {"ladder without a wall", block::kLadder, 2, {{{0, -1, 0}, block::kStone}}, false},
        {"trapdoor on a side", block::kTrapdoor, 2, {{{0, 0, 1}, block::kStone}}, true},
        {"trapdoor on a glass side", block::kTrapdoor, 2, {{{0, 0, 1}, block::kGlass}}, false},
        {"trapdoor on a top face",
         block::kTrapdoor,
         1,
         {{{0, 0, 1}, block::kStone}, {{0, -1, 0}, block::kStone}},
         false},
    };
    const BlockPos target{4, 40, 4};
    for (const PlaceCase& c : cases) {
        World w;
        // The case without neighbours never calls put, so the chunk is created here for the target
        // cell to exist.
        getOrCreateChunk(w, 0, 0);
        for (auto [offset, id] : c.around) put(w, target.offset(offset.x, offset.y, offset.z), id);
        EXPECT_EQ(canPlaceBlock(w, target, c.id, c.face), c.allowed) << c.name;
    }
}

// The clicked face wins while its block can hold the item; otherwise neighbours are tried in a
// fixed order. With face 1 and stone at x+1 and z+1, a button finds nothing at x-1, then stops at
// x+1 and gets 2. The trapdoor row has no neighbours at all and still gets 3 from its face.
TEST(PlacementMetadata, FacingsFromTheClickedFaceAndNeighbours) {
    struct Case {
        const char* name;
        uint8_t id, face;
        std::vector<std::pair<BlockPos, uint8_t>> around;
        uint8_t meta;
    };
    const Case cases[] = {
        {"torch on top", block::kTorch, 1, {{{0, -1, 0}, block::kStone}}, 5},
        {"torch on a z+1 wall", block::kTorch, 2, {{{0, 0, 1}, block::kStone}}, 4},
        {"torch on glass takes the first opaque neighbour",
         block::kTorch,
         1,
         {{{0, -1, 0}, block::kGlass}, {{0, 0, 1}, block::kStone}},
         4},
        {"ladder on the clicked wall", block::kLadder, 3, {{{0, 0, -1}, block::kStone}, {{0, 0, 1}, block::kStone}}, 3},
        {"ladder falls back to the first wall", block::kLadder, 3, {{{1, 0, 0}, block::kStone}}, 4},
        {"button by the clicked side", block::kButton, 5, {{{-1, 0, 0}, block::kStone}}, 1},
        {"button falls back by x-1, x+1, z-1, z+1",
         block::kButton,
         1,
         {{{0, 0, 1}, block::kStone}, {{1, 0, 0}, block::kStone}},
         2},
        {"button with nothing", block::kButton, 1, {}, 1},
        {"lever on a side", block::kLever, 4, {{{1, 0, 0}, block::kStone}}, 2},
        {"trapdoor by face", block::kTrapdoor, 5, {}, 3},
        {"wool keeps its colour", block::kWool, 1, {}, 14},
    };
    const BlockPos target{4, 40, 4};
    for (const Case& c : cases) {
        World w;
        getOrCreateChunk(w, 0, 0);
        for (auto [offset, id] : c.around) put(w, target.offset(offset.x, offset.y, offset.z), id);
        EXPECT_EQ(placementMetadata(w, target, c.id, c.face, 14), c.meta) << c.name;
    }
}

// The value is drawn anew at each call. An even draw over 64 calls gives about 32 of each with a
// standard deviation of 4, so the limit of 10 leaves wide room and still catches a constant
// result.
TEST(PlacementMetadata, LeverOnTopDrawsItsFacing) {
    World w;
    put(w, {4, 39, 4}, block::kStone);
    int fives = 0, sixes = 0;
    for (int i = 0; i < 64; ++i) {
        uint8_t m = placementMetadata(w, {4, 40, 4}, block::kLever, 1, 0);
        fives += m == 5;
        sixes += m == 6;
    }
    EXPECT_EQ(fives + sixes, 64);
    EXPECT_GT(fives, 10);
    EXPECT_GT(sixes, 10);
}

// Looking at the four direct neighbours is not enough: with chests at x = 3 and x = 2 the target
// touches just one chest, yet it is refused because that one already has a partner.
TEST(ChestRule, JoinsAtMostOneOtherChest) {
    struct Case {
        const char* name;
        std::vector<BlockPos> chests;
        bool allowed;
    };
    const Case cases[] = {
        {"alone", {}, true},
        {"next to a single chest", {{3, 40, 4}}, true},
        {"between two chests", {{3, 40, 4}, {5, 40, 4}}, false},
        {"next to half of a double chest", {{3, 40, 4}, {2, 40, 4}}, false},
        {"a double chest diagonally apart", {{3, 40, 3}, {2, 40, 3}}, true},
    };
    for (const Case& c : cases) {
        World w;
        getOrCreateChunk(w, 0, 0);
        for (BlockPos p : c.chests) put(w, p, block::kChest);
        EXPECT_EQ(canPlaceChest(w, {4, 40, 4}), c.allowed) << c.name;
    }
    World w;
    put(w, {3, 40, 4}, block::kChest);
    EXPECT_FALSE(isDoubleChestAt(w, {3, 40, 4}));
    put(w, {3, 40, 5}, block::kChest);
    EXPECT_TRUE(isDoubleChestAt(w, {3, 40, 4}));
}

// Eyes are 1.82 above the feet, and the vertical facings apply only within 2 blocks on x and z,
// measured from the block's corner. Feet at 40.1 put the eyes 1.92 above, not over 2, so yaw
// decides. At x = 6.0 the distance is exactly 2, which is already out of range. At x = 2.1 it is
// 1.9 from the corner but 2.4 from the centre, so only the corner measure gives 1.
TEST(Orientation, PistonsFaceThePlayer) {
    struct Case {
        const char* name;
        Vec3 player;
        float yaw;
        uint8_t facing;
    };
    const BlockPos p{4, 40, 4};
    const Case cases[] = {
        {"eyes more than 2 above", {4.5, 41, 5.5}, 0, 1}, // 41 + 1.82 - 40 > 2
        {"eyes just 2 above: by yaw", {4.5, 40.1, 5.5}, 0, 2}, {"below the piston", {4.5, 37, 4.5}, 90, 0},
        {"two blocks away: by yaw", {6.0, 44, 4.5}, 90, 5},    {"corner not centre", {2.1, 45, 2.1}, 0, 1},
    };
    for (const Case& c : cases) {
        World w;
        put(w, p, block::kPiston);
        ASSERT_TRUE(orientationOnPlace(w, p, block::kPiston, c.player, c.yaw).has_value());
        EXPECT_EQ(blockMetadataAt(w, p) & 7, c.facing) << c.name;
    }
}

// Metadata is the yaw quadrant plus 2, wrapped at 4: 45 degrees is quadrant 1 and gives 3, -90 is
// quadrant 3 and gives 5 & 3 = 1. The player position stays at its default, so yaw alone separates
// the cases.
TEST(Orientation, RepeatersFaceAwayByQuadrant) {
    struct Case {
        float yaw;
        uint8_t meta;
    };
    for (Case c : {Case{0, 2}, Case{45, 3}, Case{44.9f, 2}, Case{180, 0}, Case{-90, 1}}) {
        World w;
        put(w, {4, 39, 4}, block::kStone);
        put(w, {4, 40, 4}, block::kRepeaterOff);
        ASSERT_TRUE(orientationOnPlace(w, {4, 40, 4}, block::kRepeaterOff, {}, c.yaw).has_value());
        EXPECT_EQ(blockMetadataAt(w, {4, 40, 4}), c.meta) << c.yaw;
    }
}

// The steps share one world and the order of the chests matters: the third is refused only because
// the first two already form a pair.
TEST(PlaceBlock, WholeRoadOfAPlacedBlock) {
    World w;
    getOrCreateChunk(w, 0, 0);
    for (int x = 0; x < 16; ++x)
        for (int z = 0; z < 16; ++z) put(w, {x, 39, z}, block::kStone);
    const Vec3 player{8.5, 40, 0.5};
    // A furnace faces by yaw and gets its record.
    ASSERT_EQ(placeBlock(w, {2, 40, 2}, block::kFurnace, 1, 0, player, 90).value(), Placed::Yes);
    EXPECT_EQ(blockMetadataAt(w, {2, 40, 2}), 5);
    EXPECT_TRUE(w.furnaceTiles.contains({2, 40, 2}));
    ASSERT_EQ(placeBlock(w, {6, 40, 2}, block::kDispenser, 1, 0, player, 0).value(), Placed::Yes);
    EXPECT_TRUE(w.dispenserTiles.contains({6, 40, 2}));
    ASSERT_EQ(placeBlock(w, {4, 40, 2}, block::kWoodStairs, 1, 0, player, 180).value(), Placed::Yes);
    EXPECT_EQ(blockMetadataAt(w, {4, 40, 2}), 3);
    ASSERT_EQ(placeBlock(w, {4, 40, 6}, block::kPumpkin, 1, 0, player, 90).value(), Placed::Yes);
    EXPECT_EQ(blockMetadataAt(w, {4, 40, 6}), 3);
    ASSERT_EQ(placeBlock(w, {8, 40, 8}, block::kChest, 1, 0, player, 0).value(), Placed::Yes);
    EXPECT_TRUE(w.chestTiles.contains({8, 40, 8}));
    ASSERT_EQ(placeBlock(w, {9, 40, 8}, block::kChest, 1, 0, player, 0).value(), Placed::Yes);
    EXPECT_EQ(placeBlock(w, {10, 40, 8}, block::kChest, 1, 0, player, 0).value(), Placed::No);
    // Only into replaceable blocks, and only inside the world.
    EXPECT_EQ(placeBlock(w, {2, 39, 2}, block::kStone, 1, 0, player, 0).value(), Placed::No);
    put(w, {12, 40, 12}, block::kSnowLayer);
    EXPECT_EQ(placeBlock(w, {12, 40, 12}, block::kStone, 1, 0, player, 0).value(), Placed::Yes);
    put(w, {13, 40, 12}, block::kStillWater);
    EXPECT_EQ(placeBlock(w, {13, 40, 12}, block::kGlass, 1, 0, player, 0).value(), Placed::Yes);
    EXPECT_EQ(placeBlock(w, {2, 128, 2}, block::kStone, 1, 0, player, 0).value(), Placed::No);
    EXPECT_EQ(placeBlock(w, {14, 41, 14}, block::kSapling, 1, 0, player, 0).value(), Placed::No); // on air
}

} // namespace
} // namespace quarrow
