/*
 * Runs the lake and spring generators on small hand-built worlds and reads back the blocks. A lake
 * first draws its shape, then checks what borders it, and only then changes blocks, so an
 * abandoned lake leaves the world untouched but its draws consumed. The random's state is compared
 * as well as the blocks, because a draw too many or too few would alter whatever is generated
 * next. Springs are tested by editing the blocks around one candidate cell.
 */
#include <gtest/gtest.h>

#include "core/gen/gen_blocks.h"
#include "core/gen/lakes.h"
#include "core/gen/springs.h"
#include "gen_test_world.h"

namespace quarrow {
namespace {

using namespace gen;
using gentest::addChunks;
using gentest::changesSince;
using gentest::snapshot;

// The draws of a lake's shape alone: a count, then six doubles per ellipsoid.
GameRandom afterShapeDraws(int64_t seed) {
    GameRandom r(seed);
    // The count is 4 to 7, so 24 to 42 doubles follow it; a count of 5, for instance, means 30.
    int count = r.nextInt(4) + 4;
    for (int i = 0; i < count * 6; ++i) r.nextDouble();
    return r;
}

// Stone from y 0 to 127 with a four-block layer of `liquid` starting at `layerY`.
// A lake called at `layerY + 4` has its base at `layerY`.
void buildLayeredWorld(World& w, int layerY, uint8_t liquid) {
    // Nine chunks around the origin, so a lake called at (8, 8) has loaded chunks on all sides.
    addChunks(w, -1, -1, 1, 1, [=](int y) { return (y >= layerY && y < layerY + 4) ? liquid : kStone; });
}

// The lake's base is lakeY - 4 and its surface lies at lakeY. With lakeY 44, a layer from 40 fills
// the levels below the surface, 40..43, and a layer from 44 fills the four above it.
struct LakeCase {
    const char* name;
    int layerY;    // where the liquid layer starts
    int lakeY;     // y handed to the lake
    uint8_t layer; // the block of the layer
    uint8_t lake;  // the lake's liquid
    bool placed;
};

TEST(Lake, AbandonedOrPlacedByWhatBordersIt) {
    // Below the surface the lake accepts solid blocks and its own still liquid, but not the
    // flowing form. Above the surface liquid rules it out, even its own. The last case puts the
    // base at -4.
    const LakeCase cases[] = {
        {"lower border next to its own still water", 40, 44, kStillWater, kStillWater, true},
        {"lower border next to flowing water", 40, 44, kFlowingWater, kStillWater, false},
        {"lower border next to still lava", 40, 44, kStillLava, kStillLava, true},
        {"upper border next to still water", 44, 44, kStillWater, kStillWater, false},
        {"upper border next to lava", 44, 44, kStillLava, kStillLava, false},
        {"base below the world (lake at y 0)", 40, 0, kStone, kStillWater, false},
    };
    for (const LakeCase& c : cases) {
        // The seeds give different shapes, but what borders the lake must decide the outcome,
        // whatever the shape.
        for (int64_t seed : {1, 2, 3, 99}) {
            SCOPED_TRACE(::testing::Message() << c.name << " seed " << seed);
            World w;
            buildLayeredWorld(w, c.layerY, c.layer);
            auto before = snapshot(w);
            GameRandom r(seed);
            generateLake(w, r, 8, c.lakeY, 8, c.lake);
            auto changes = changesSince(w, before);
            EXPECT_EQ(!changes.empty(), c.placed);
            if (!c.placed) {
                EXPECT_EQ(r.state, afterShapeDraws(seed).state); // the shape's draws stay consumed
            }
        }
    }
}

TEST(Lake, WaterFillsBelowItsSurfaceAndClearsAboveAndDrawsNothingMore) {
    for (int64_t seed : {5, 6, 7, 8}) {
        SCOPED_TRACE(seed);
        World w;
        addChunks(w, -1, -1, 1, 1, [](int) { return kStone; });
        auto before = snapshot(w);
        GameRandom r(seed);
        generateLake(w, r, 8, 60, 8, kStillWater); // ground at 60: base 56
        auto changes = changesSince(w, before);
        ASSERT_FALSE(changes.empty());
        // The outermost cells of the lake's box, 16 by 16 and 8 high, are never changed. That
        // leaves x and z 1..14 and heights 57..62, of which 57..59 become water and 60..62 air.
        for (const auto& ch : changes) {
            ASSERT_GE(ch.pos.x, 1);
            ASSERT_LE(ch.pos.x, 14);
            ASSERT_GE(ch.pos.z, 1);
            ASSERT_LE(ch.pos.z, 14);
            ASSERT_GE(ch.pos.y, 57);
            ASSERT_LE(ch.pos.y, 62);
            EXPECT_EQ(ch.after, ch.pos.y < 60 ? kStillWater : kAir) << ch.pos.y;
        }
        // Equal states mean that placing a water lake takes no draw beyond those for its shape.
        EXPECT_EQ(r.state, afterShapeDraws(seed).state);
    }
}

TEST(Lake, DirtUnderOpenSkyTurnsToGrass) {
    // Stone, a dirt layer at the level just below the lake's surface, stone
    // over it for three levels, then air: dirt becomes grass exactly where the
    // lake opened the whole column above it to the sky.
    constexpr int kBase = 56;
    for (int64_t seed : {11, 12, 13, 14, 15}) {
        SCOPED_TRACE(seed);
        World w;
        // With the base at 56, the dirt lies at 59 with stone at 60..62 over it, and the air
        // begins at 63.
        addChunks(w, -1, -1, 1, 1, [](int y) {
            if (y == kBase + 3) return kDirt;
            return y <= kBase + 6 ? kStone : kAir;
        });
        GameRandom r(seed);
        generateLake(w, r, 8, kBase + 4, 8, kStillWater);
        for (int x = 0; x < 16; ++x) {
            for (int z = 0; z < 16; ++z) {
                bool open = true;
                // The lake opens a column to the sky only if it clears all three stone levels; a
                // single one left over keeps the dirt dark.
                for (int y = kBase + 4; y <= kBase + 6; ++y) open = open && readBlock(w, x, y, z) == kAir;
                uint8_t below = readBlock(w, x, kBase + 3, z);
                // Here the lake dug out the dirt itself, so there is nothing left to turn to
                // grass.
                if (below == kStillWater) continue;
                EXPECT_EQ(below, open ? kGrass : kDirt) << x << "," << z;
            }
        }
    }
}

TEST(Lake, LavaLakeIsWalledWithStoneBelowItsSurface) {
    for (int64_t seed : {21, 22, 23}) {
        SCOPED_TRACE(seed);
        World w;
        // There is no stone in this world before the lake, so any found beside the lava was put
        // there by the lake.
        addChunks(w, -1, -1, 1, 1, [](int y) { return y < 100 ? kDirt : kAir; });
        GameRandom r(seed);
        generateLake(w, r, 8, 60, 8, kStillLava);
        int lava = 0;
        for (int x = 0; x < 16; ++x) {
            for (int z = 0; z < 16; ++z) {
                for (int y = 56; y < 60; ++y) {
                    if (readBlock(w, x, y, z) != kStillLava) continue;
                    ++lava;
                    // The four sides and the cell below. The cell above is left out, since the
                    // walling is checked only for what holds the lava in.
                    for (BlockPos n : {BlockPos{x - 1, y, z}, BlockPos{x + 1, y, z}, BlockPos{x, y, z - 1},
                                       BlockPos{x, y, z + 1}, BlockPos{x, y - 1, z}}) {
                        uint8_t b = readBlock(w, n);
                        EXPECT_TRUE(b == kStillLava || b == kStone) << int(b);
                    }
                }
            }
        }
        // Without lava the checks above would never run, so at least one cell must have been
        // filled.
        EXPECT_GT(lava, 0);
    }
}

// Stone everywhere; the spring candidate sits at (8, 40, 8).
TEST(Spring, NeedsStoneAboveAndBelowAndExactlyThreeStoneSidesAndOneOpen) {
    const BlockPos p{8, 40, 8};
    struct Case {
        const char* name;
        BlockPos at;
        std::vector<std::pair<BlockPos, uint8_t>> edits;
        bool placed;
    };
    // The edits are made in solid stone, so each case lists only what differs. The candidate cell
    // may be stone or air. At y 0 and y 127 the sides are right, but there is no block below or
    // above to hold the spring.
    const Case cases[] = {
        {"three stone, one open", p, {{p.offset(1, 0, 0), kAir}}, true},
        {"in an air pocket", p, {{p, kAir}, {p.offset(0, 0, -1), kAir}}, true},
        {"two open sides", p, {{p.offset(1, 0, 0), kAir}, {p.offset(-1, 0, 0), kAir}}, false},
        {"no open side", p, {}, false},
        {"open side is dirt", p, {{p.offset(1, 0, 0), kDirt}}, false},
        {"three stone, one open, one dirt", p, {{p.offset(1, 0, 0), kAir}, {p.offset(-1, 0, 0), kDirt}}, false},
        {"air above", p, {{p.offset(1, 0, 0), kAir}, {p.offset(0, 1, 0), kAir}}, false},
        {"dirt below", p, {{p.offset(1, 0, 0), kAir}, {p.offset(0, -1, 0), kDirt}}, false},
        {"at y 0", {8, 0, 8}, {{{9, 0, 8}, kAir}}, false},
        {"at y 127", {8, 127, 8}, {{{9, 127, 8}, kAir}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        addChunks(w, -1, -1, 1, 1, [](int) { return kStone; });
        for (auto [pos, id] : c.edits) gentest::put(w, pos, id);
        // The result has a value even when no spring is placed, so success has to be read from the
        // block itself.
        ASSERT_TRUE(placeSpring(w, c.at, kFlowingWater).has_value());
        uint8_t b = readBlock(w, c.at);
        // The first flow may already have turned the source into its still form, so either one
        // counts as placed.
        EXPECT_EQ(b == kFlowingWater || b == kStillWater, c.placed) << int(b);
        // Must be off after the call whether or not a spring was placed, or later block changes in
        // this world would run their updates at once.
        EXPECT_FALSE(w.instantUpdates);
    }
}

TEST(Spring, FirstFlowRunsBeforeItReturns) {
    World w;
    addChunks(w, -1, -1, 1, 1, [](int y) { return y < 40 ? kStone : kAir; });
    BlockPos p{8, 45, 8};
    // A stone cube of 3 by 3 by 3 hanging in the air, with the candidate at its centre. Opening
    // the cell at x 9 leaves three stone sides, with stone above and below, and a way out for the
    // water.
    gentest::fillBox(w, {7, 44, 7}, {9, 46, 9}, kStone);
    gentest::put(w, p.offset(1, 0, 0), kAir); // the one open side, over open air
    ASSERT_TRUE(placeSpring(w, p, kFlowingWater).has_value());
    EXPECT_TRUE(isLiquidBlock(readBlock(w, p.offset(1, 0, 0)))); // the water has already left the wall
}

TEST(Spring, SideInAnAbsentChunkCountsAsOpen) {
    World w;
    // One chunk only. The candidate at x 0 has stone on its other three sides, so it is placed
    // only if the missing west side is taken as the open one.
    addChunks(w, 0, 0, 0, 0, [](int) { return kStone; });
    ASSERT_TRUE(placeSpring(w, {0, 40, 8}, kFlowingLava).has_value()); // west of it: chunk (-1, 0), absent
    uint8_t b = readBlock(w, 0, 40, 8);
    EXPECT_TRUE(b == kFlowingLava || b == kStillLava);
}

} // namespace
} // namespace quarrow
