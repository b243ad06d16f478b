/*
 * Checks nether generation from the bare terrain of one chunk up to decorated chunks served by the
 * provider. The terrain tests fill chunks straight from a seeded generator, while the spring and
 * glowstone tests build a small artificial world, place one feature and read back what it did. The
 * population tests join the two: terrain is laid in the 3 x 3 chunks around the target before
 * populateNether runs, and whole worlds are then compared by hash.
 */
#include <gtest/gtest.h>

#include "core/gen/gen_blocks.h"
#include "core/gen/nether.h"
#include "core/gen/terrain_generator.h"
#include "core/stream/chunk_provider.h"
#include "gen_test_world.h"

namespace quarrow {
namespace {

using namespace gen;
using gentest::addChunks;
using gentest::changesSince;
using gentest::put;
using gentest::snapshot;

TerrainGenerator netherGenerator(uint64_t seed) { return initTerrainGenerator(Dimension::Nether, seed); }

TEST(NetherTerrain, BedrockClosesTopAndBottomWithRaggedEdges) {
    TerrainGenerator g = netherGenerator(42);
    // Summed over all three chunks, so a single chunk may have a smooth edge as long as the ragged
    // rows 1 to 4 and 123 to 126 hold bedrock somewhere.
    int raggedTop = 0, raggedBottom = 0;
    for (auto [cx, cz] : {std::pair{0, 0}, std::pair{-3, 5}, std::pair{7, -2}}) {
        Chunk c(cx, cz);
        generateNetherTerrain(g, c);
        for (int x = 0; x < 16; ++x) {
            for (int z = 0; z < 16; ++z) {
                EXPECT_EQ(c.blockAt(blockIndex(x, 127, z)), kBedrock);
                EXPECT_EQ(c.blockAt(blockIndex(x, 0, z)), kBedrock);
                for (int y = 1; y < 127; ++y) {
                    bool bedrock = c.blockAt(blockIndex(x, y, z)) == kBedrock;
                    if (y >= 5 && y <= 122) {
                        EXPECT_FALSE(bedrock) << y;
                    }
                    raggedTop += bedrock && y >= 123;
                    raggedBottom += bedrock && y <= 4;
                }
            }
        }
    }
    EXPECT_GT(raggedTop, 0);
    EXPECT_GT(raggedBottom, 0);
}

TEST(NetherTerrain, SameChunkTwiceIsIdenticalWhateverCameBetween) {
    TerrainGenerator g = netherGenerator(7);
    // The first and second chunk share coordinates and one generator. Anything that generating the
    // chunk between them left behind in g and that fed into the terrain would make them differ.
    Chunk first(3, -4), other(10, 10), second(3, -4);
    generateNetherTerrain(g, first);
    generateNetherTerrain(g, other);
    generateNetherTerrain(g, second);
    EXPECT_EQ(first.blocks, second.blocks);
    // Index 17 is column (1, 1) whichever axis comes first, since 1 * 16 + 1 = 17.
    EXPECT_EQ(first.temperature[17], 1.0f);
    EXPECT_EQ(first.humidity[17], 0.0f);
    int soul = 0, rack = 0;
    for (uint8_t b : first.blocks) {
        soul += b == kSoulSand || b == kGravel;
        rack += b == kNetherrack;
    }
    EXPECT_GT(rack, 10000);
    EXPECT_NE(first.blocks, other.blocks);
}

// Netherrack everywhere; the spring candidate sits at (8, 60, 8).
struct SpringCase {
    const char* name;
    // Absolute world positions, written over the netherrack fill before the spring is tried.
    std::vector<std::pair<BlockPos, uint8_t>> edits;
    bool placed;
};

TEST(NetherSpring, NeedsNetherrackAboveAndExactlyOneOpenSide) {
    const BlockPos p{8, 60, 8};
    // Five neighbours count as sides, the four horizontal ones and the one below. The block above
    // is a separate condition: "air above" fails although exactly one of the five sides is open.
    const SpringCase cases[] = {
        {"one open side", {{p.offset(1, 0, 0), kAir}}, true},
        {"open below", {{p.offset(0, -1, 0), kAir}}, true},
        {"inside an air cell", {{p, kAir}, {p.offset(0, 0, 1), kAir}}, true},
        {"closed on all five", {}, false},
        {"two open sides", {{p.offset(1, 0, 0), kAir}, {p.offset(-1, 0, 0), kAir}}, false},
        {"air above", {{p.offset(1, 0, 0), kAir}, {p.offset(0, 1, 0), kAir}}, false},
        {"on soul sand", {{p, kSoulSand}, {p.offset(1, 0, 0), kAir}}, false},
    };
    for (const SpringCase& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.dimension = Dimension::Nether;
        addChunks(w, -1, -1, 1, 1, [](int) { return kNetherrack; });
        for (auto [pos, id] : c.edits) put(w, pos, id);
        // An unsuitable spot is no error: the call must return a value in the rejected cases too,
        // so the outcome is read from the block at p.
        ASSERT_TRUE(placeNetherLavaSpring(w, p).has_value());
        uint8_t b = readBlock(w, p);
        EXPECT_EQ(b == kFlowingLava || b == kStillLava, c.placed); // its first flow may settle it
        // Checked for rejected spots as well: the flag must be off whichever way the call ends.
        EXPECT_FALSE(w.instantUpdates);
    }
}

TEST(NetherSpring, OpenSideInAnAbsentChunkCountsAsAir) {
    World w;
    w.dimension = Dimension::Nether;
    addChunks(w, 0, 0, 0, 0, [](int) { return kNetherrack; });
    // Column 15 is the last one of the only chunk held, and the other four sides are netherrack.
    // Lava can appear only if the missing cell at x = 16 counts as the one open side.
    ASSERT_TRUE(placeNetherLavaSpring(w, {15, 60, 8}).has_value()); // east of it: chunk (1, 0), absent
    uint8_t b = readBlock(w, 15, 60, 8);
    EXPECT_TRUE(b == kFlowingLava || b == kStillLava);
}

TEST(Glowstone, StartMustHangFromNetherrackIntoAir) {
    struct Case {
        const char* name;
        uint8_t above, at;
        bool grows;
    };
    const Case cases[] = {
        {"under netherrack", kNetherrack, kAir, true},
        {"under air", kAir, kAir, false},
        {"on a solid block", kNetherrack, kNetherrack, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        addChunks(w, -1, -1, 1, 1);
        BlockPos p{4, 80, 4};
        put(w, p.offset(0, 1, 0), c.above);
        put(w, p, c.at);
        // Taken after both puts, so the test's own edits do not show up as changes.
        auto before = snapshot(w);
        GameRandom r(5);
        ASSERT_TRUE(generateGlowstone(w, r, p).has_value());
        auto changes = changesSince(w, before);
        if (!c.grows) {
            EXPECT_TRUE(changes.empty());
            EXPECT_EQ(r.state, GameRandom(5).state); // a rejected start draws nothing
            continue;
        }
        EXPECT_EQ(readBlock(w, p), kGlowstone);
        // The start block is itself one change, so more than one means that the cluster really
        // grew.
        EXPECT_GT(changes.size(), 1u);
        for (const auto& ch : changes) {
            EXPECT_EQ(ch.after, kGlowstone);
            EXPECT_LE(ch.pos.y, p.y); // grows downwards only
            // With p at (4, 80, 4), the changes must lie in y 69 to 80 and in x and z from -3 to
            // 11, which the 3 x 3 chunks cover.
            EXPECT_GE(ch.pos.y, p.y - 11);
            EXPECT_LE(std::abs(ch.pos.x - p.x), 7);
            EXPECT_LE(std::abs(ch.pos.z - p.z), 7);
        }
    }
}

TEST(NetherPopulation, DependsOnTheRunningRandomsHistory) {
    // Hands the hash out by reference because ASSERT_TRUE returns without a value, which compiles
    // only in a function returning void.
    auto populateWith = [](uint64_t stateBefore, uint64_t& hash) {
        World w;
        w.dimension = Dimension::Nether;
        TerrainGenerator g = netherGenerator(99);
        for (int cx = -1; cx <= 1; ++cx) {
            for (int cz = -1; cz <= 1; ++cz) {
                Chunk* c = &getOrCreateChunk(w, cx, cz);
                generateNetherTerrain(g, *c);
            }
        }
        // Set after the terrain is built, so the runs start from equal terrain and differ only in
        // the state that population draws from.
        g.runningRandom.state = stateBefore;
        ASSERT_TRUE(populateNether(g, w, 0, 0).has_value());
        hash = gentest::worldHash(w);
    };
    uint64_t a = 0, b = 0, c = 0;
    populateWith(1111, a);
    populateWith(1111, b);
    populateWith(2222, c);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(NetherPopulation, ProviderInFixedOrderGivesPinnedArea) {
    World w;
    w.dimension = Dimension::Nether;
    TerrainGenerator g = netherGenerator(12345);
    // The order is part of the pinned result, because population continues from the state the
    // previous chunk left in the running random.
    for (auto [cx, cz] : {std::pair{-10, 7}, std::pair{-9, 7}}) { // an open part of this seed's nether
        ASSERT_TRUE(provideChunkFully(w, g, cx, cz).has_value());
    }
    EXPECT_EQ(w.populatedChunks.size(), 2u);
    int decorations = 0;
    for (auto& [key, chunk] : w.chunks) {
        for (uint8_t b : chunk->blocks) {
            decorations += b == kGlowstone || b == kFire || b == kBrownMushroom || b == kRedMushroom;
        }
    }
    EXPECT_GT(decorations, 0);
    uint64_t hash = gentest::worldHash(w);
    // Pins the exact blocks: a change in the number or order of random draws shows here even while
    // decorations still appear.
    EXPECT_EQ(hash, 0xe639dfdea765aee1ull) << std::hex << hash; // pinned
}

} // namespace
} // namespace quarrow
