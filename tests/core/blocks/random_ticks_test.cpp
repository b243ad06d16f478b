/*
 * Checks what a random tick does to grass, saplings, crops, farmland, ice, snow, reeds, mushrooms
 * and locked chests, along with the neighbour rule that turns farmland to dirt. Each scene is
 * written straight into chunks, with light set by hand, and then ticked directly. Since many ticks
 * depend on a draw from the world's generator, tests either count outcomes over many seeded
 * worlds, replay the same seed in a second generator, or tick until the change happens. Seeds are
 * set just before ticking in the counting and replaying tests, so the result is repeatable.
 */
#include <gtest/gtest.h>

#include "core/blocks/random_ticks.h"
#include "core/gen/sapling.h"
#include "core/random.h"
#include "core/registry/block_ids.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

// Raw write of id and metadata. Negative coordinates work because the shift floors: x = -1 lands
// in chunk -1, which scenes around the origin need.
void put(World& w, BlockPos p, uint8_t id, uint8_t meta = 0) {
    Chunk* c = &getOrCreateChunk(w, p.x >> 4, p.z >> 4);
    int i = blockIndexOf(p);
    c->setBlockId(i, id);
    setNibble(c->metadata, i, meta);
}

// Loaded chunks around the origin with the same sky light in every cell.
void lit(World& w, uint8_t skyLight) {
    for (int cx = -1; cx <= 1; ++cx)
        for (int cz = -1; cz <= 1; ++cz) {
            Chunk* c = &getOrCreateChunk(w, cx, cz);
            c->skyLight.fill(static_cast<uint8_t>(skyLight | skyLight << 4));
        }
}

// Changes the stored level of this one cell and spreads nothing to its neighbours, so a test
// controls exactly what the tick reads.
void setBlockLight(World& w, BlockPos p, uint8_t level) {
    Chunk* c = &getOrCreateChunk(w, p.x >> 4, p.z >> 4);
    setNibble(c->blockLight, blockIndexOf(p), level);
}

// Runs op once on fresh copies of a scene, each with its own seed, and
// counts the outcomes. Consecutive seeds give nearly the same first draw,
// so they are spread out first.
template <typename Setup, typename Op, typename Done> int countOutcomes(int trials, Setup setup, Op op, Done done) {
    int n = 0;
    for (int seed = 0; seed < trials; ++seed) {
        World w;
        setup(w);
        // The product is taken unsigned because it overflows, which wraps for unsigned values but
        // is undefined for signed ones. Adding 1 keeps the first seed from being 0 times the
        // factor. Seeding comes after setup so that building the scene cannot shift the draws.
        w.random.setSeed(static_cast<int64_t>(static_cast<uint64_t>(seed + 1) * 0x9E3779B97F4A7C15ull));
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function returning int.
        EXPECT_TRUE(op(w).has_value());
        n += done(w) ? 1 : 0;
    }
    return n;
}

// The world is fully dark, so the block above alone decides. Death in one tick out of four gives
// 100 of 400 with a standard deviation of about 8.7, and the margin of 30 is some 3.5 of those.
// Where the grass must live, the count has to be exactly 0.
TEST(GrassTick, DiesInTheDarkUnderOpaqueBlocksOnly) {
    const BlockPos p{0, 40, 0};
    struct Case {
        uint8_t above;
        bool dies;
    };
    for (Case c : {Case{block::kStone, true}, Case{44, true} /* slab */, Case{block::kGlass, false},
                   Case{block::kLeaves, false}}) {
        int died = countOutcomes(
            400,
            [&](World& w) {
                lit(w, 0);
                put(w, p, block::kGrass);
                put(w, p.offset(0, 1, 0), c.above);
            },
            [&](World& w) { return tickGrass(w, p, block::kGrass); },
            [&](World& w) { return blockIdAt(w, p) == block::kDirt; });
        if (c.dies) {
            EXPECT_NEAR(died, 100, 30) << int(c.above);
        } else {
            EXPECT_EQ(died, 0) << int(c.above);
        }
    }
    // Under glass nothing is even drawn.
    World w;
    lit(w, 0);
    put(w, p, block::kGrass);
    put(w, p.offset(0, 1, 0), block::kGlass);
    w.random.setSeed(5);
    GameRandom copy = w.random;
    ASSERT_TRUE(tickGrass(w, p, block::kGrass).has_value());
    // An equal state proves that no number was drawn. An extra draw here would shift the results
    // of everything that uses the same generator afterwards.
    EXPECT_EQ(w.random.state, copy.state);
}

// Reach is one block sideways, three down and one up. The chance of hitting one given cell in a
// single tick is small, so a case asks only whether it happened at all in 300 worlds, and the
// negative cases need exactly 0.
TEST(GrassTick, SpreadsOnlyWithinReachToLitUncoveredDirt) {
    const BlockPos p{0, 40, 0};
    struct Case {
        BlockPos dirt;
        uint8_t cover; // block above the dirt (0 none)
        uint8_t skyAboveDirt;
        bool spreads;
    };
    const Case cases[] = {
        {{1, 37, 1}, 0, 15, true},  // three down, diagonal
        {{-1, 41, 0}, 0, 15, true}, // one up
        {{0, 42, 0}, 0, 15, false}, // two up is out of reach
        {{2, 40, 0}, 0, 15, false}, // two sideways is out of reach
        {{1, 39, 0}, block::kStone, 15, false},
        {{1, 39, 0}, block::kGlass, 15, true},
        {{1, 39, 0}, 0, 3, false}, // too dark above the dirt
    };
    for (const Case& c : cases) {
        int spread = countOutcomes(
            300,
            [&](World& w) {
                lit(w, 15);
                put(w, p, block::kGrass);
                put(w, c.dirt, block::kDirt);
                if (c.cover) put(w, c.dirt.offset(0, 1, 0), c.cover);
                Chunk* ch = getChunk(w, c.dirt.x >> 4, c.dirt.z >> 4);
                // This overrides the uniform light for the single cell above the dirt, so it has
                // to come after lit. The grass itself keeps level 15 and stays a valid source.
                setNibble(ch->skyLight, blockIndexOf(c.dirt.offset(0, 1, 0)), c.skyAboveDirt);
            },
            [&](World& w) { return tickGrass(w, p, block::kGrass); },
            [&](World& w) { return blockIdAt(w, c.dirt) == block::kGrass; });
        EXPECT_EQ(spread > 0, c.spreads) << c.dirt.x << "," << c.dirt.y << "," << c.dirt.z;
    }
}

// Growth takes two successful draws: the first sets metadata bit 8 and leaves the sapling
// standing, the second replaces it with a tree.
TEST(SaplingTick, MarksFirstThenGrowsAndNeedsLight) {
    const BlockPos p{0, 41, 0};
    auto scene = [&](World& w, uint8_t sky) {
        lit(w, sky);
        for (int x = -3; x <= 3; ++x)
            for (int z = -3; z <= 3; ++z) put(w, {x, 40, z}, block::kGrass);
        put(w, p, block::kSapling);
    };
    World w;
    scene(w, 15);
    w.random.setSeed(3);
    int ticks = 0;
    // The limit keeps the test from hanging if the mark never comes; the expectations after the
    // loop then fail instead. The counter runs on into the second loop, whose limit covers both.
    while (blockMetadataAt(w, p) == 0 && ticks < 10000) {
        ASSERT_TRUE(tickSapling(w, p, block::kSapling, growSapling).has_value());
        ++ticks;
    }
    EXPECT_EQ(blockIdAt(w, p), block::kSapling);
    EXPECT_EQ(blockMetadataAt(w, p), 8);
    while (blockIdAt(w, p) == block::kSapling && ticks < 20000) {
        ASSERT_TRUE(tickSapling(w, p, block::kSapling, growSapling).has_value());
        ++ticks;
    }
    EXPECT_EQ(blockIdAt(w, p), 17); // a tree trunk
    World dark;
    scene(dark, 8);
    // Level 8 is already too dark, so 500 ticks may not even set the mark.
    for (int i = 0; i < 500; ++i) ASSERT_TRUE(tickSapling(dark, p, block::kSapling, growSapling).has_value());
    EXPECT_EQ(blockMetadataAt(dark, p), 0);
}

// The rates fit 1 plus the farmland below plus a quarter of each of the eight around, with moist
// worth 3 and dry worth 1. Moist all around is 1 + 3 + 8 * 0.75 = 10, dry is 1 + 1 + 8 * 0.25 = 4.
// Other crops halve the rate when one is diagonal or when both axes have one, but a single row
// keeps the full 10.
TEST(CropTick, GrowthRate) {
    struct Case {
        const char* name;
        uint8_t ownFarmland, aroundFarmland; // metadata; 255 no farmland
        std::vector<BlockPos> otherCrops;    // offsets from the crop
        float rate;
    };
    const Case cases[] = {
        {"moist all around", 7, 7, {}, 10.0f},
        {"dry all around", 0, 0, {}, 4.0f},
        {"moist under only", 7, 255, {}, 4.0f},
        {"a diagonal neighbour halves", 7, 7, {{1, 0, 1}}, 5.0f},
        {"a row neighbour does not", 7, 7, {{1, 0, 0}, {-1, 0, 0}}, 10.0f},
        {"neighbours on both axes halve", 7, 7, {{1, 0, 0}, {0, 0, -1}}, 5.0f},
    };
    const BlockPos p{0, 41, 0};
    for (const Case& c : cases) {
        World w;
        lit(w, 15);
        for (int x = -1; x <= 1; ++x)
            for (int z = -1; z <= 1; ++z) {
                uint8_t m = (x == 0 && z == 0) ? c.ownFarmland : c.aroundFarmland;
                // 255 cannot be real metadata, which has four bits, so it can mark a cell left as
                // air.
                if (m != 255) put(w, {x, 40, z}, block::kFarmland, m);
            }
        put(w, p, block::kCrops);
        for (BlockPos o : c.otherCrops) put(w, p.offset(o.x, 0, o.z), block::kCrops);
        // Comparing floats exactly works because the rates are built from quarters and halves,
        // which binary floats hold without rounding.
        EXPECT_EQ(cropGrowthRate(w, p), c.rate) << c.name;
    }
}

// Moist farmland all around has rate 10, and here that means one stage in ten ticks: 200 of 2000,
// with a standard deviation of about 13.
TEST(CropTick, GrowsOneStageInTenOnMoistFarmland) {
    const BlockPos p{0, 41, 0};
    int grew = countOutcomes(
        2000,
        [&](World& w) {
            lit(w, 15);
            for (int x = -1; x <= 1; ++x)
                for (int z = -1; z <= 1; ++z) put(w, {x, 40, z}, block::kFarmland, 7);
            put(w, p, block::kCrops, 3);
        },
        [&](World& w) { return tickCrops(w, p, block::kCrops); }, [&](World& w) { return blockMetadataAt(w, p) == 4; });
    EXPECT_NEAR(grew, 200, 45);
}

// The first row puts water at the far corner of the range, four away on both x and z and one level
// up; the second moves it to five and the soil dries out. Dry soil turns to dirt only when bare,
// so crops hold it at metadata 0.
TEST(FarmlandTick, WetsDriesAndReverts) {
    const BlockPos p{0, 40, 0};
    struct Case {
        const char* name;
        uint8_t meta;
        std::optional<BlockPos> water;
        uint8_t above;
        uint8_t idAfter, metaAfter;
    };
    const Case cases[] = {
        {"water within four", 0, BlockPos{4, 41, -4}, 0, block::kFarmland, 7},
        {"water too far", 0, BlockPos{5, 40, 0}, 0, block::kDirt, 0},
        {"moist dries by one", 5, std::nullopt, 0, block::kFarmland, 4},
        {"dry and bare reverts", 0, std::nullopt, 0, block::kDirt, 0},
        {"crops keep it", 0, std::nullopt, block::kCrops, block::kFarmland, 0},
    };
    for (const Case& c : cases) {
        World w;
        lit(w, 15);
        put(w, p, block::kFarmland, c.meta);
        if (c.water) put(w, *c.water, block::kStillWater);
        if (c.above) put(w, p.offset(0, 1, 0), c.above);
        // Ticks until the 1-in-5 draw succeeds once.
        GameRandom probe(0);
        // The world gets the same seed as the probe, so both produce the same draws. The probe
        // counts the failures before the first 0, and that many ticks must change nothing; the one
        // after them must act. This relies on a failed tick using exactly one draw.
        w.random.setSeed(0);
        int tries = 0;
        while (probe.nextInt(5) != 0) ++tries;
        for (int i = 0; i < tries; ++i) ASSERT_TRUE(tickFarmland(w, p, block::kFarmland).has_value());
        EXPECT_EQ(blockIdAt(w, p), block::kFarmland) << c.name << ": nothing before the successful draw";
        EXPECT_EQ(blockMetadataAt(w, p), c.meta) << c.name;
        ASSERT_TRUE(tickFarmland(w, p, block::kFarmland).has_value());
        EXPECT_EQ(blockIdAt(w, p), c.idAfter) << c.name;
        EXPECT_EQ(blockMetadataAt(w, p), c.metaAfter) << c.name;
    }
}

TEST(FarmlandTick, RainWetsOpenFarmland) {
    const BlockPos p{0, 40, 0};
    World w;
    lit(w, 15);
    put(w, p, block::kFarmland, 0);
    w.rainStrength = 1.0f;
    Chunk* c = getChunk(w, 0, 0);
    // Height 41 is one above the farmland at y 40, so the cell over it is open to the sky. Rain
    // also needs the right climate, hence the temperature and humidity.
    c->heightMap[static_cast<size_t>(columnIndex(0, 0))] = 41;
    c->temperature[static_cast<size_t>(columnIndex(0, 0))] = 0.8f;
    c->humidity[static_cast<size_t>(columnIndex(0, 0))] = 0.8f;
    EXPECT_TRUE(isRainingAt(w, p.offset(0, 1, 0)));
    w.random.setSeed(0);
    // The loop ends on either outcome, rain or drying out, since reverting to dirt changes the id.
    // The check for 7 afterwards tells them apart.
    while (blockIdAt(w, p) == block::kFarmland && blockMetadataAt(w, p) == 0) {
        ASSERT_TRUE(tickFarmland(w, p, block::kFarmland).has_value());
    }
    EXPECT_EQ(blockMetadataAt(w, p), 7);
    // No rain in a cold column, under a roof, or in light rain.
    c->temperature[static_cast<size_t>(columnIndex(0, 0))] = 0.05f;
    EXPECT_FALSE(isRainingAt(w, p.offset(0, 1, 0)));
    c->temperature[static_cast<size_t>(columnIndex(0, 0))] = 0.8f;
    put(w, {0, 60, 0}, block::kStone);
    EXPECT_FALSE(isRainingAt(w, p.offset(0, 1, 0)));
    put(w, {0, 60, 0}, 0);
    w.rainStrength = 0.2f;
    EXPECT_FALSE(isRainingAt(w, p.offset(0, 1, 0)));
}

// No draw is involved: the change happens on the call itself. Crops are not solid, so planting
// does not destroy the soil.
TEST(FarmlandNeighbour, SolidBlockAboveTurnsItToDirt) {
    for (auto [above, dirt] : {std::pair<uint8_t, bool>{block::kStone, true}, {block::kCrops, false}, {0, false}}) {
        World w;
        put(w, {0, 40, 0}, block::kFarmland, 7);
        put(w, {0, 41, 0}, above);
        ASSERT_TRUE(farmlandNeighborChanged(w, {0, 40, 0}, block::kFarmland).has_value());
        EXPECT_EQ(blockIdAt(w, {0, 40, 0}), dirt ? block::kDirt : block::kFarmland) << int(above);
    }
}

// Ice melts from block light 9 and snow from 12; the rows one level lower must stay as they are,
// even in full daylight.
TEST(MeltTick, StoredBlockLightMeltsSnowAndIce) {
    struct Case {
        uint8_t id, blockLight, sky;
        uint8_t after;
    };
    const Case cases[] = {
        {block::kIce, 9, 0, block::kStillWater}, {block::kIce, 8, 15, block::kIce}, // sky light never melts
        {block::kSnowLayer, 12, 0, 0},           {block::kSnowLayer, 11, 15, block::kSnowLayer},
        {block::kSnowBlock, 12, 0, 0},
    };
    for (const Case& c : cases) {
        World w;
        lit(w, c.sky);
        put(w, {0, 40, 0}, c.id);
        setBlockLight(w, {0, 40, 0}, c.blockLight);
        ASSERT_TRUE(runRandomTick(w, {0, 40, 0}, c.id, growSapling).has_value());
        EXPECT_EQ(blockIdAt(w, {0, 40, 0}), c.after) << int(c.id) << " at " << int(c.blockLight);
    }
}

// The age is counted in the top block's metadata, 0 to 15. The sixteenth tick adds a block and
// puts the count back to 0, and a column of three gains nothing.
TEST(ColumnGrowth, ReedsGrowEverySixteenTicksUpToThree) {
    for (int height : {1, 2, 3}) {
        World w;
        put(w, {0, 39, 0}, block::kDirt);
        put(w, {1, 39, 0}, block::kStillWater); // reeds need water beside their ground
        for (int i = 0; i < height; ++i) put(w, {0, 40 + i, 0}, block::kReed);
        const BlockPos top{0, 40 + height - 1, 0};
        for (int t = 0; t < 16; ++t) ASSERT_TRUE(growCactusOrReed(w, top, block::kReed).has_value());
        bool grew = blockIdAt(w, top.offset(0, 1, 0)) == block::kReed;
        EXPECT_EQ(grew, height < 3) << height;
        EXPECT_EQ(blockMetadataAt(w, top), 0);
        if (height < 3) {
            // Fifteen ticks only count up; the sixteenth grows.
            World v;
            put(v, {0, 39, 0}, block::kDirt);
            put(v, {1, 39, 0}, block::kStillWater);
            put(v, {0, 40, 0}, block::kReed);
            for (int t = 0; t < 15; ++t) ASSERT_TRUE(growCactusOrReed(v, {0, 40, 0}, block::kReed).has_value());
            EXPECT_EQ(blockMetadataAt(v, {0, 40, 0}), 15);
            EXPECT_EQ(blockIdAt(v, {0, 41, 0}), 0);
        }
    }
}

TEST(LockedChest, VanishesAtItsFirstTick) {
    World w;
    put(w, {0, 40, 0}, block::kLockedChest);
    ASSERT_TRUE(runRandomTick(w, {0, 40, 0}, block::kLockedChest, growSapling).has_value());
    EXPECT_EQ(blockIdAt(w, {0, 40, 0}), 0);
    EXPECT_TRUE(w.pendingDrops.empty());
}

TEST(MushroomSpread, OnlyToDarkAirOnOpaqueGround) {
    const BlockPos p{0, 41, 0};
    int spreadSomewhere = 0;
    // One spread is rare, so worlds are tried until three have been seen or the seeds run out. The
    // final check that at least one was found keeps the test from passing without having examined
    // anything.
    for (int seed = 0; seed < 3000 && spreadSomewhere < 3; ++seed) {
        World w;
        lit(w, 0);
        for (int x = -2; x <= 2; ++x)
            for (int z = -2; z <= 2; ++z) put(w, {x, 40, z}, block::kStone);
        put(w, p, 39);
        w.random.setSeed(seed);
        ASSERT_TRUE(spreadMushroom(w, p, 39).has_value());
        for (int x = -1; x <= 1; ++x)
            for (int z = -1; z <= 1; ++z)
                for (int y = 40; y <= 42; ++y) {
                    BlockPos q{x, y, z};
                    if (q == p || blockIdAt(w, q) != 39) continue;
                    ++spreadSomewhere;
                    // Stone below means the new mushroom stands at y 41. One that had replaced a
                    // floor block at y 40 would have air under it and fail here.
                    EXPECT_EQ(blockIdAt(w, q.offset(0, -1, 0)), block::kStone);
                }
    }
    EXPECT_GT(spreadSomewhere, 0);
}

} // namespace
} // namespace quarrow
