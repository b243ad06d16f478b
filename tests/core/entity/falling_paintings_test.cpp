/*
 * Checks two kinds of entity that depend on the blocks around them: falling blocks, which turn
 * back into a block or drop as an item, and paintings, which need a solid wall and free space. The
 * falling block tests add entities with addFalling() and tick them, often through settle(), then
 * look at the world and the item list. The painting tests use Wall to build candidate records and
 * ask canPaintingStay() directly, or store them and let tickPaintings() run its periodic check. In
 * both halves an entity that loses its place is expected to leave an item behind.
 */
#include <gtest/gtest.h>

#include "core/entity/falling_blocks.h"
#include "core/entity/paintings.h"
#include "core/living_world.h"
#include "core/records/entity_store.h"
#include "core/registry/item_ids.h"

namespace quarrow {
namespace {

using testing::kFloorY;
using testing::LivingWorld;

// The half-block offsets centre the 0.98 wide box in its column, so from x = 0 it spans 0.01 to
// 0.99 and touches no neighbouring column.
FallingBlock& addFalling(LivingWorld& w, BlockPos from, uint8_t id) {
    FallingBlock f;
    f.base = newEntityBase({from.x + 0.5, double(from.y), from.z + 0.5}, 0.98, 0.98);
    f.blockId = id;
    w.world.entities.fallingBlocks.push_back(f);
    return w.world.entities.fallingBlocks.back();
}

// Ticks until the falling blocks are gone; how many ticks that took.
int settle(LivingWorld& w, int limit = 200) {
    for (int t = 1; t <= limit; ++t) {
        // EXPECT is used because the ASSERT macros return without a value and so cannot be used in
        // a function that returns int.
        EXPECT_TRUE(tickFallingBlocks(w.world));
        if (w.world.entities.fallingBlocks.empty()) return t;
    }
    // Zero means the limit ran out. It cannot be mistaken for a result, since counting starts at
    // 1, and callers check for a value above 0.
    return 0;
}

TEST(FallingBlocks, SandLandsAsABlockOnSoundFloorAndGivesWayToNonSolids) {
    struct Case {
        uint8_t atLanding; // what fills the landing spot
        uint8_t under;     // the block it lands on
        bool placed;
    };
    const Case cases[] = {
        {0, block::kStone, true},
        {block::kTallGrass, block::kStone, true}, // plants give way
        {block::kSnowLayer, block::kStone, true},
        {block::kTorch, block::kStone, true}, // circuits
        {block::kSlab, block::kStone, false}, // a slab's spot is taken: dropped
    };
    for (const Case& c : cases) {
        LivingWorld w;
        w.put({0, kFloorY, 0}, c.under);
        // The landing spot is filled before the sand is added five blocks higher, so the sand
        // meets the block there on its way down.
        w.put({0, kFloorY + 1, 0}, c.atLanding);
        addFalling(w, {0, kFloorY + 6, 0}, block::kSand);
        ASSERT_GT(settle(w), 0);
        if (c.placed) {
            EXPECT_EQ(blockIdAt(w.world, {0, kFloorY + 1, 0}), block::kSand) << int{c.atLanding};
            EXPECT_TRUE(w.world.entities.items.empty());
        } else {
            // The sand must end up in exactly one form: as a block with no item, or as a single
            // item.
            ASSERT_EQ(w.world.entities.items.size(), 1u) << int{c.atLanding};
            EXPECT_EQ(w.world.entities.items[0].stack, ItemStack::of(block::kSand, 1));
        }
    }
}

// Off the middle of its column it lands on the stone beside the water; its
// floor position's block below is the water, which holds nothing up.
TEST(FallingBlocks, SandLandingAboveWaterDropsAsAnItem) {
    LivingWorld w;
    w.put({0, kFloorY, 0}, block::kStillWater);
    FallingBlock& f = addFalling(w, {0, kFloorY + 3, 0}, block::kGravel);
    // At x = 0.6 the box spans 0.11 to 1.09, so it overlaps column 1 and comes to rest there,
    // while its position still falls in column 0 over the water. The previous position is moved
    // too, so the shift does not look like movement.
    f.base.pos.x = f.base.prevPos.x = 0.6;
    ASSERT_GT(settle(w), 0);
    EXPECT_EQ(blockIdAt(w.world, {0, kFloorY + 1, 0}), 0);
    ASSERT_EQ(w.world.entities.items.size(), 1u);
    EXPECT_EQ(w.world.entities.items[0].stack, ItemStack::of(block::kGravel, 1));
}

// Resting on the last loaded column with its floor position in the chunk
// beyond, which is not loaded.
TEST(FallingBlocks, AFloorInAnUnloadedChunkHoldsNothingUp) {
    LivingWorld w;
    FallingBlock& f = addFalling(w, {32, kFloorY + 3, 0}, block::kSand);
    // The box reaches from 31.61 to 32.59. It is held up by loaded column 31, while the position
    // itself lies in column 32, where the next 16-wide chunk starts.
    f.base.pos.x = f.base.prevPos.x = 32.1;
    const int ticks = settle(w);
    EXPECT_GT(ticks, 0);
    // An item alone would not prove a landing, because a block that stays airborne too long also
    // drops one. Finishing in fewer than 100 ticks rules that out.
    EXPECT_LT(ticks, 100) << "it landed; it did not time out";
    EXPECT_EQ(blockIdAt(w.world, {31, kFloorY + 1, 0}), 0);
    EXPECT_EQ(w.world.entities.items.size(), 1u);
}

TEST(FallingBlocks, StillAirborneAfterAHundredTicksItDrops) {
    LivingWorld w(false);
    addFalling(w, {0, 120, 0}, block::kSand);
    // The hundredth tick still keeps the block falling; the one after it turns the block into an
    // item.
    EXPECT_EQ(settle(w), 101);
    EXPECT_EQ(w.world.entities.items.size(), 1u);
}

TEST(FallingBlocks, SettlingBlocksTakeTheirPlacesFromTheEndOfTheList) {
    LivingWorld w;
    // The blocks start at their resting height, so one tick is enough to settle them. Removing
    // several entries in a single pass must not skip a neighbour, or one block would remain in the
    // list.
    for (int x = 0; x < 3; ++x) addFalling(w, {x, kFloorY + 1, 0}, block::kSand);
    ASSERT_TRUE(tickFallingBlocks(w.world));
    EXPECT_TRUE(w.world.entities.fallingBlocks.empty()) << "all three in the same tick";
    for (int x = 0; x < 3; ++x) EXPECT_EQ(blockIdAt(w.world, {x, kFloorY + 1, 0}), block::kSand);
}

// A wall of stone at z = 0 facing -z (direction 0 hangs on its z - 1 side).
struct Wall {
    LivingWorld w;
    // The wall spans x -6 to 6 and eight rows above the floor, which leaves room around a four by
    // four art hung in its middle.
    Wall() { w.fill({-6, kFloorY + 1, 0}, {6, kFloorY + 8, 0}, block::kStone); }
    // Builds a painting record without storing it, so a test can ask about a candidate. It takes
    // part in ticks and overlap checks only after being pushed into the world's list.
    PaintingEntity hang(BlockPos tile, uint8_t direction, uint8_t art) {
        PaintingEntity p;
        paintingSetFacing(p, tile, direction, art);
        return p;
    }
    bool stays(const PaintingEntity& p) {
        // The last argument is the list index to skip. A candidate from hang() is not in the list,
        // so nothing is skipped and stored paintings can block it.
        return canPaintingStay(p, w.world, w.world.entities.paintings, std::nullopt);
    }
};

// Indices into the art table: the first covers a single block, the second four by four.
constexpr uint8_t kKebab = 0, kPointer = 20;

TEST(Paintings, TheWallBehindMustBeSolidEverywhereTheArtCovers) {
    Wall wall;
    const BlockPos tile{0, kFloorY + 4, 0};
    EXPECT_TRUE(wall.stays(wall.hang(tile, 0, kKebab)));
    EXPECT_TRUE(wall.stays(wall.hang(tile, 0, kPointer)));
    // The pointer covers x - 2 .. x + 1 and y - 1 .. y + 2 of its tile.
    for (const BlockPos hole : {BlockPos{-2, tile.y - 1, 0}, BlockPos{1, tile.y + 2, 0}}) {
        Wall w2;
        w2.w.put(hole, 0);
        EXPECT_FALSE(w2.stays(w2.hang(tile, 0, kPointer))) << hole.x << "," << hole.y;
    }
    Wall w3;
    // The covered columns are -2 to 1, so -3 and 2 are the nearest ones that must not matter.
    w3.w.put({-3, tile.y, 0}, 0);
    w3.w.put({2, tile.y, 0}, 0);
    EXPECT_TRUE(w3.stays(w3.hang(tile, 0, kPointer))) << "just outside the art";
}

TEST(Paintings, GlassHoldsAPaintingATorchOrWaterDoesNot) {
    for (const auto& [id, holds] :
         {std::pair{block::kGlass, true}, std::pair{block::kTorch, false}, std::pair{block::kStillWater, false}}) {
        Wall wall;
        const BlockPos tile{0, kFloorY + 4, 0};
        wall.w.world.entities.paintings.push_back(wall.hang(tile, 0, kKebab));
        // The wall block is swapped only after the painting is stored; the painting does not react
        // until its next periodic check.
        wall.w.put(tile, id);
        // Counting from 0 through the period gives one tick more than the period, which is what
        // the first check of a new painting takes.
        for (int t = 0; t <= kPaintingCheckPeriod; ++t) ASSERT_TRUE(tickPaintings(wall.w.world));
        EXPECT_EQ(wall.w.world.entities.paintings.size(), holds ? 1u : 0u) << int{id};
        if (!holds) {
            ASSERT_EQ(wall.w.world.entities.items.size(), 1u);
            EXPECT_EQ(wall.w.world.entities.items[0].stack, ItemStack::of(item::kPainting, 1));
            EXPECT_EQ(wall.w.world.entities.items[0].pickupDelay, 10);
        }
    }
}

TEST(Paintings, ANewPaintingIsFirstCheckedAHundredAndOneTicksLater) {
    Wall wall;
    const BlockPos tile{0, kFloorY + 4, 0};
    wall.w.world.entities.paintings.push_back(wall.hang(tile, 0, kKebab));
    wall.w.put(tile, 0);
    // These ticks use up the waiting period without a check, so the painting outlives its missing
    // wall. The single tick after the loop performs the check and removes it.
    for (int t = 0; t < kPaintingCheckPeriod; ++t) ASSERT_TRUE(tickPaintings(wall.w.world));
    EXPECT_EQ(wall.w.world.entities.paintings.size(), 1u);
    ASSERT_TRUE(tickPaintings(wall.w.world));
    EXPECT_TRUE(wall.w.world.entities.paintings.empty());
}

TEST(Paintings, PaintingsMayTouchButNotOverlap) {
    Wall wall;
    auto& list = wall.w.world.entities.paintings;
    list.push_back(wall.hang({0, kFloorY + 4, 0}, 0, kKebab));
    EXPECT_TRUE(wall.stays(wall.hang({1, kFloorY + 4, 0}, 0, kKebab))) << "side by side";
    EXPECT_FALSE(wall.stays(wall.hang({0, kFloorY + 4, 0}, 0, kKebab))) << "on top of it";
    // Hung at x = 1, the large art covers x -1 to 2 and so includes the small painting at 0,
    // though their tiles differ.
    EXPECT_FALSE(wall.stays(wall.hang({1, kFloorY + 4, 0}, 0, kPointer)));
    // Index 0 names the painting's own entry. Without it a stored painting would be found to
    // overlap itself and could not stay.
    EXPECT_TRUE(canPaintingStay(list[0], wall.w.world, list, 0)) << "it does not block itself";
}

TEST(Paintings, DirectionOneHangsOnTheXSideAndSpreadsAlongZ) {
    LivingWorld w;
    w.fill({0, kFloorY + 1, -6}, {0, kFloorY + 8, 6}, block::kStone);
    PaintingEntity p;
    paintingSetFacing(p, {0, kFloorY + 4, 0}, 1, kPointer); // covers z - 1 .. z + 2
    EXPECT_TRUE(canPaintingStay(p, w.world, {}, std::nullopt));
    w.put({1, kFloorY + 4, -1}, 0); // not behind it: the wall column is at the tile's x
    EXPECT_TRUE(canPaintingStay(p, w.world, {}, std::nullopt));
    w.put({0, kFloorY + 4, -1}, 0);
    EXPECT_FALSE(canPaintingStay(p, w.world, {}, std::nullopt));
    // Side face 4 maps to direction 1, while face 1 has no painting direction and yields an empty
    // result, which callers must handle.
    EXPECT_EQ(paintingDirectionOfFace(4), 1);
    EXPECT_EQ(paintingDirectionOfFace(1), std::nullopt);
}

TEST(Paintings, PlacingPicksOneOfTheArtsThatFit) {
    Wall wall;
    // A single free block of wall: only the 1 x 1 arts fit.
    wall.w.fill({-6, kFloorY + 1, -1}, {6, kFloorY + 8, -1}, block::kStone);
    // The layer at z = -1 fills the space in front of the wall, and this opens one cell of it. A
    // larger art would run into the surrounding stone.
    wall.w.put({0, kFloorY + 4, -1}, 0);
    const auto id = placePainting(wall.w.world, {0, kFloorY + 4, 0}, 0, wall.w.random);
    ASSERT_TRUE(id);
    ASSERT_EQ(wall.w.world.entities.paintings.size(), 1u);
    const PaintingEntity& p = wall.w.world.entities.paintings[0];
    EXPECT_EQ(p.entityId, *id);
    // Art indices 0 to 6 are the one by one pieces, so whichever is drawn has to be in that range.
    EXPECT_LE(p.art, 6) << "a 16 by 16 art";
    EXPECT_FALSE(placePainting(wall.w.world, {0, kFloorY + 4, 0}, 0, wall.w.random)) << "no room left";
}

} // namespace
} // namespace quarrow
