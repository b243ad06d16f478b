/*
 * Checks tree shapes, the space and soil conditions for growing, and saplings that turn into
 * trees. Trees grow in a flat meadow or a bare world built for the case, and the outcome is read
 * from the blocks or from the changes since a snapshot. Two rules run through the cases: a failed
 * tree writes nothing but still uses up its draws, and a grown sapling announces the chunks around
 * it. Where a height or kind is random, a second GameRandom with the same seed foretells it.
 */
#include <gtest/gtest.h>

#include "core/gen/gen_blocks.h"
#include "core/gen/sapling.h"
#include "core/gen/trees.h"
#include "gen_test_world.h"

namespace quarrow {
namespace {

using namespace gen;
using gentest::addChunks;
using gentest::changesSince;
using gentest::put;
using gentest::snapshot;

constexpr int kGround = 64;

// Grass at y 64 over dirt, air above: room for any tree.
void buildMeadow(World& w) {
    addChunks(w, -2, -2, 2, 2, [](int y) { return y < kGround ? kDirt : y == kGround ? kGrass : kAir; });
}

// The generators draw before they test the place, so a refusal still moves the random on. Skipping
// those draws would change whatever is generated next from the same random.
TEST(Tree, FailedTreesChangeNothingButKeepTheirDraws) {
    struct Case {
        const char* name;
        std::function<bool(World&, GameRandom&)> grow;
        std::function<void(GameRandom&)> draws; // what the failed tree must have drawn
    };
    const Case cases[] = {
        {"oak at y 0", [](World& w, GameRandom& r) { return generateTree(w, r, 0, 0, 0, 4, kWoodOak); },
         [](GameRandom& r) { r.nextInt(3); }},
        {"oak on stone", [](World& w, GameRandom& r) { return generateTree(w, r, 5, kGround + 1, 5, 4, kWoodOak); },
         [](GameRandom& r) { r.nextInt(3); }},
        {"spruce at y 0",
         [](World& w, GameRandom& r) {
             return generateSpruceTree(w, r, {0, 0, 0});
         },
         [](GameRandom& r) {
             // The spruce takes three draws for its shape before it looks at the ground; their
             // order and bounds are repeated here.
             r.nextInt(4);
             r.nextInt(2);
             r.nextInt(2);
         }},
        {"big oak in mid-air", [](World& w, GameRandom& r) { return generateBigTree(w, r, 0, kGround + 5, 0); },
         [](GameRandom& r) { r.nextLong(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        buildMeadow(w);
        // Only the oak on stone stands here, at (5, 65, 5); the other cases grow at x 0, z 0.
        put(w, {5, kGround, 5}, kStone);
        auto before = snapshot(w);
        GameRandom r(9);
        EXPECT_FALSE(c.grow(w, r));
        EXPECT_TRUE(changesSince(w, before).empty());
        GameRandom ref(9);
        c.draws(ref);
        EXPECT_EQ(r.state, ref.state);
    }
}

TEST(Tree, OakSpaceTestEndsOneLevelAboveItsTop) {
    for (int64_t seed : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(seed);
        GameRandom probe(seed);
        // Repeats the tree's own first draw to learn its height, 4 to 6. With height 4 the trunk
        // fills y 65 to 68 and the top leaves are at 69, so stone at 71 is allowed and stone at 70
        // is not.
        int height = 4 + probe.nextInt(3);
        int top = kGround + 1 + height;

        World blockedAbove;
        buildMeadow(blockedAbove);
        put(blockedAbove, {0, top + 2, 0}, kStone); // two above the top leaf level: allowed
        GameRandom r1(seed);
        EXPECT_TRUE(generateTree(blockedAbove, r1, 0, kGround + 1, 0, 4, kWoodOak));
        EXPECT_EQ(readBlock(blockedAbove, 0, top - 1, 0), kLog);
        EXPECT_EQ(readBlock(blockedAbove, 0, top, 0), kLeaves);
        EXPECT_EQ(readBlock(blockedAbove, 0, kGround, 0), kDirt); // soil turned to dirt

        World blockedAtTopPlusOne;
        buildMeadow(blockedAtTopPlusOne);
        // The stone stands diagonally beside the trunk's column, so this also shows that the space
        // test looks wider than the trunk.
        put(blockedAtTopPlusOne, {1, top + 1, 1}, kStone);
        GameRandom r2(seed);
        EXPECT_FALSE(generateTree(blockedAtTopPlusOne, r2, 0, kGround + 1, 0, 4, kWoodOak));
    }
}

TEST(Tree, OakReachingTheTopOfTheWorldFails) {
    for (int64_t seed : {1, 2, 3}) {
        GameRandom probe(seed);
        int height = 4 + probe.nextInt(3);
        World w;
        addChunks(w, -1, -1, 1, 1, [](int) { return kAir; });
        int y = kWorldHeight - 1 - height; // top level 127: the space test reaches 128
        // Grass below gives the tree valid soil, so that the height is what makes it fail.
        put(w, {0, y - 1, 0}, kGrass);
        auto before = snapshot(w);
        GameRandom r(seed);
        EXPECT_FALSE(generateTree(w, r, 0, y, 0, 4, kWoodOak));
        EXPECT_TRUE(changesSince(w, before).empty());
    }
}

TEST(Tree, LeafRingCoversTheSquareWithoutCorners) {
    struct Case {
        int radius;
        int cells;
    };
    // A ring of radius r is a square of side 2r + 1 less its four corners: radius 2 gives 25 - 4 =
    // 21 and radius 3 gives 49 - 4 = 45. Radius 0 keeps its single cell, and -1 places nothing.
    for (Case c : {Case{-1, 0}, Case{0, 1}, Case{1, 5}, Case{2, 21}, Case{3, 45}}) {
        World w;
        addChunks(w, -1, -1, 1, 1);
        auto before = snapshot(w);
        placeLeafRing(w, {0, 70, 0}, c.radius);
        auto changes = changesSince(w, before);
        EXPECT_EQ(static_cast<int>(changes.size()), c.cells) << c.radius;
        for (const auto& ch : changes) {
            EXPECT_EQ(ch.after, kLeaves);
            EXPECT_EQ(readMetadata(w, ch.pos), kWoodSpruce);
            // At radius 0 the only cell would count as a corner by this formula, hence the last
            // condition.
            EXPECT_FALSE(std::abs(ch.pos.x) == c.radius && std::abs(ch.pos.z) == c.radius && c.radius > 0);
        }
    }
}

TEST(Tree, LeavesReplaceAnythingNotOpaqueButBigOakLeavesOnlyAir) {
    const uint8_t kinds[] = {kDandelion, kStillWater, kSapling, kTallGrass};
    for (uint8_t kind : kinds) {
        World w;
        addChunks(w, -1, -1, 1, 1, [=](int y) { return y == 70 ? kind : kAir; });
        put(w, {1, 70, 0}, kStone);
        placeLeafRing(w, {0, 70, 0}, 1);
        EXPECT_EQ(readBlock(w, 0, 70, 0), kLeaves) << int(kind);
        EXPECT_EQ(readBlock(w, 1, 70, 0), kStone);
    }
    // A big oak grown inside a field of flowers leaves every flower standing.
    for (int64_t seed : {1, 2, 3, 4}) {
        World w;
        addChunks(w, -2, -2, 2, 2, [](int y) { return y < kGround ? kDirt : y == kGround ? kGrass : kAir; });
        // Flowers fill every second layer from y 67 to 83 wherever the crown could reach. The
        // trunk's column stays free. Whether the tree grows is not checked, only what its leaves
        // replaced.
        for (int x = -12; x <= 12; ++x) {
            for (int z = -12; z <= 12; ++z) {
                for (int y = kGround + 3; y < kGround + 20; y += 2) {
                    if (x != 0 || z != 0) put(w, {x, y, z}, kDandelion);
                }
            }
        }
        auto before = snapshot(w);
        GameRandom r(seed);
        generateBigTree(w, r, 0, kGround + 1, 0);
        for (const auto& ch : changesSince(w, before)) {
            if (ch.after == kLeaves) {
                EXPECT_NE(ch.before, kDandelion);
            }
        }
    }
}

TEST(Tree, LogLineRoundsTheOtherAxesAndSkipsEqualEnds) {
    struct Case {
        BlockPos from, to;
        std::vector<BlockPos> cells;
    };
    // The line steps along the axis with the largest difference and rounds the others. From (0,
    // 70, 0) to (3, 71, 0) y passes 70.33 and 70.67, giving 70, 70, 71, 71. Negative differences
    // round the same way: -0.33 gives 0 and -0.67 gives -1.
    const Case cases[] = {
        {{0, 70, 0}, {0, 70, 0}, {}},
        {{0, 70, 0}, {3, 71, 0}, {{0, 70, 0}, {1, 70, 0}, {2, 71, 0}, {3, 71, 0}}},
        {{0, 70, 0}, {0, 73, -1}, {{0, 70, 0}, {0, 71, 0}, {0, 72, -1}, {0, 73, -1}}},
        {{0, 70, 0}, {-2, 70, 2}, {{0, 70, 0}, {-1, 70, 1}, {-2, 70, 2}}}, // tie goes to x
        {{0, 70, 0}, {1, 70, -3}, {{0, 70, 0}, {0, 70, -1}, {1, 70, -2}, {1, 70, -3}}},
    };
    for (const Case& c : cases) {
        World w;
        addChunks(w, -1, -1, 1, 1);
        // The start cell begins as grass with metadata 5. Its change to a log is thus counted
        // among the cells, and the 5 shows whether metadata was touched. With equal ends it must
        // stay grass.
        put(w, c.from, kGrass, 5);
        auto before = snapshot(w);
        placeLogLine(w, c.from, c.to);
        auto changes = changesSince(w, before);
        ASSERT_EQ(changes.size(), c.cells.size());
        for (BlockPos p : c.cells) EXPECT_EQ(readBlock(w, p), kLog) << p.x << "," << p.y << "," << p.z;
        if (!c.cells.empty()) {
            EXPECT_EQ(readMetadata(w, c.from), 5); // ids only
        }
    }
}

TEST(Tree, SpruceAndBigOakGrowOnOpenGround) {
    for (int64_t seed : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(seed);
        World w;
        buildMeadow(w);
        GameRandom r(seed);
        EXPECT_TRUE(generateSpruceTree(w, r, {0, kGround + 1, 0}));
        EXPECT_EQ(readBlock(w, 0, kGround + 1, 0), kLog);
        EXPECT_EQ(readMetadata(w, {0, kGround + 1, 0}), kWoodSpruce);

        // The big oak gets a meadow of its own, so the spruce cannot stand in its way or add to
        // its counts.
        World w2;
        buildMeadow(w2);
        GameRandom r2(seed);
        EXPECT_TRUE(generateBigTree(w2, r2, 0, kGround + 1, 0));
        int logs = 0, leaves = 0;
        for (int y = kGround + 1; y < kWorldHeight; ++y) {
            for (int x = -10; x <= 10; ++x) {
                for (int z = -10; z <= 10; ++z) {
                    uint8_t b = readBlock(w2, x, y, z);
                    logs += b == kLog;
                    leaves += b == kLeaves;
                }
            }
        }
        // The big oak's shape varies with the seed, so only lower bounds are checked.
        EXPECT_GE(logs, 4);
        EXPECT_GT(leaves, 20);
        EXPECT_EQ(readBlock(w2, 0, kGround + 1, 0), kLog);
    }
}

// A seed whose first nextInt(10) gives the wanted outcome for the oak kinds.
int64_t seedWhereFirstTenthIs(bool zero) {
    // The loop has no limit; it ends because both outcomes turn up within a few seeds. The caller
    // must set the world's random to the returned seed just before growing, so that this draw
    // comes first.
    for (int64_t s = 0;; ++s) {
        GameRandom r(s);
        if ((r.nextInt(10) == 0) == zero) return s;
    }
}

TEST(Sapling, FailedSaplingIsPutBackWithItsKindAndWithoutItsGrowthFlag) {
    // The low two bits hold the kind and 8 is the growth flag, so 9 must come back as 1 and 11 as
    // 3.
    for (uint8_t meta : {0, 8, 1, 9, 2, 10, 3, 11}) {
        World w;
        addChunks(w, -1, -1, 1, 1, [](int y) { return y <= kGround ? kStone : kAir; });
        BlockPos p{3, kGround + 1, 3};
        put(w, p, kSapling, meta); // on stone: no tree can grow
        w.random.setSeed(1234);
        ASSERT_TRUE(growSapling(w, p).has_value());
        EXPECT_EQ(readBlock(w, p), kSapling);
        EXPECT_EQ(readMetadata(w, p), meta & 3);
        // A failed sapling restores its block quietly and announces no change.
        EXPECT_TRUE(w.changedPositions.empty());
    }
}

TEST(Sapling, GrownTreeAnnouncesTheNineChunkCentresAndBigOakKeepsTheSaplingMetadata) {
    World w;
    buildMeadow(w);
    BlockPos p{-3, kGround + 1, 20};
    put(w, p, kSapling, 8); // oak with the growth flag
    w.random.setSeed(seedWhereFirstTenthIs(true));
    std::vector<BlockPos> announced;
    w.renderHook.blockChanged = [&](BlockPos q) -> Result<void> {
        announced.push_back(q);
        return kOk;
    };
    ASSERT_TRUE(growSapling(w, p).has_value());
    EXPECT_EQ(readBlock(w, p), kLog);
    EXPECT_EQ(readMetadata(w, p), 8); // the big oak writes ids only
    std::vector<BlockPos> expected;
    for (int a = -1; a <= 1; ++a) {
        // The sapling at (-3, 20) is in the chunk that starts at (-16, 16). The centres are
        // therefore x -24, -8 and 8, each with z 8, 24 and 40, all at the sapling's height, and x
        // is the outer loop.
        for (int b = -1; b <= 1; ++b) expected.push_back({-16 + 16 * a + 8, p.y, 16 + 16 * b + 8});
    }
    EXPECT_EQ(w.changedPositions, expected);
    // The hook must see the same positions in the same order as the list the world keeps.
    EXPECT_EQ(announced, expected);
}

TEST(Sapling, RenderHookErrorIsReturned) {
    World w;
    buildMeadow(w);
    BlockPos p{0, kGround + 1, 0};
    put(w, p, kSapling, 2); // birch: no draw decides the kind
    w.random.setSeed(5);
    w.renderHook.blockChanged = [](BlockPos) -> Result<void> { return std::unexpected(Error::OutOfMemory); };
    auto r = growSapling(w, p);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), Error::OutOfMemory);
    // The position is recorded before the hook is called, and the first error ends the round: one
    // entry instead of nine.
    EXPECT_EQ(w.changedPositions.size(), 1u);
    EXPECT_EQ(readMetadata(w, p), kWoodBirch);
}

} // namespace
} // namespace quarrow
