/*
 * Checks the per-chunk updates on small worlds built by hand: leaf decay, snow and ice, lightning,
 * and the random draws that choose which blocks tick. Blocks are written straight into chunks, an
 * update function is run, and the blocks, queues and flags it leaves are compared. Two generators
 * are watched: the world's GameRandom, predicted by drawing from a copy, and the 32-bit
 * blockTickRandom, predicted by stepping the same recurrence. Where their states are compared
 * afterwards, one draw too many or too few fails the test even when the blocks look right.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/registry/block_ids.h"
#include "core/tick/chunk_updates.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

// Writes the id and metadata straight into the chunk, which has to be loaded already. On a missing
// chunk the assertion ends this helper, not the test that called it.
void put(World& world, BlockPos p, uint8_t id, uint8_t meta = 0) {
    Chunk* c = chunkAt(world, p);
    ASSERT_NE(c, nullptr);
    c->setBlockId(blockIndexOf(p), id);
    setNibble(c->metadata, blockIndexOf(p), meta);
}

void loadChunks(World& world, int32_t fromX, int32_t toX, int32_t fromZ, int32_t toZ) {
    for (int32_t cx = fromX; cx <= toX; ++cx)
        for (int32_t cz = fromZ; cz <= toZ; ++cz) getOrCreateChunk(world, cx, cz);
}

// The seed state after n picks of the block-position generator.
uint32_t afterPicks(uint32_t seed, int n) {
    // uint32_t arithmetic wraps modulo 2^32, as the expected sequence needs. One pick from 12345
    // gives 37035 + 1013904223 = 1013941258.
    for (int i = 0; i < n; ++i) seed = seed * 3u + 1013904223u;
    return seed;
}

constexpr uint8_t kMarkedOak = 8 | 1; // check-decay mark, leaf kind 1

// Kept means the leaf stays but loses its mark, Decayed means it turns to air, and LeftAlone means
// that neither the block, its metadata nor the chunk's modified flag changes.
enum class Outcome { Kept, Decayed, LeftAlone };

struct LeafCase {
    std::string name;
    std::function<void(World&)> setup;
    BlockPos leaf;
    Outcome outcome;
};

// A log at (8, 64, 8) with a chain of marked leaves along x.
TEST(LeafDecay, ConnectedWithinFourStepsOfALog) {
    const BlockPos log{8, 64, 8};
    auto chain = [log](World& w, int length) {
        put(w, log, block::kLog);
        for (int i = 1; i <= length; ++i) put(w, log.offset(i, 0, 0), block::kLeaves, kMarkedOak);
    };
    const LeafCase cases[] = {
        {"four steps through leaves", [&](World& w) { chain(w, 5); }, log.offset(4, 0, 0), Outcome::Kept},
        {"five steps through leaves", [&](World& w) { chain(w, 5); }, log.offset(5, 0, 0), Outcome::Decayed},
        {"a gap in the chain",
         [&](World& w) {
             // Stone at x 10 cuts the row, so the leaf at x 12 has no way through leaves although
             // the log is four blocks off.
             chain(w, 4);
             put(w, log.offset(2, 0, 0), block::kStone);
         },
         log.offset(4, 0, 0), Outcome::Decayed},
        {"a log around a corner",
         [&](World& w) {
             // The log's place becomes a leaf and the log moves to z 9. From x 11 the path is 10,
             // 9, 8 and then the log: four steps with a turn, which a straight-line search would
             // miss.
             chain(w, 3);
             put(w, log, block::kLeaves, kMarkedOak);
             put(w, log.offset(0, 0, 1), block::kLog);
         },
         log.offset(3, 0, 0), Outcome::Kept},
        {"without the mark",
         [&](World& w) {
             // Five steps would be too far, but metadata 1 lacks the 8 bit, so no check is due and
             // the leaf must stay.
             chain(w, 5);
             put(w, log.offset(5, 0, 0), block::kLeaves, 1);
         },
         log.offset(5, 0, 0), Outcome::LeftAlone},
        {"next to a chunk not loaded",
         [&](World& w) {
             chain(w, 5);
             w.chunks.erase(chunkKey(1, 0)); // x 13 + 5 reaches chunk 1
             // Reset together with the erase, so the world cannot keep a pointer to the chunk just
             // removed.
             w.lastChunk = nullptr;
         },
         log.offset(5, 0, 0), Outcome::LeftAlone},
    };
    for (const LeafCase& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        resetWorld(world);
        loadChunks(world, -1, 1, -1, 1);
        c.setup(world);
        Chunk& chunk = *chunkAt(world, c.leaf);
        chunk.modified = false;
        const uint8_t metaBefore = blockMetadataAt(world, c.leaf);
        GameRandom expected = world.random;
        // The && draws from the copy only for a decaying leaf, so in the other cases expected
        // stays at the world's own state. A 0 out of 20 means a sapling drops.
        const bool drops = c.outcome == Outcome::Decayed && expected.nextInt(20) == 0;
        ASSERT_TRUE(decayLeaf(world, chunk, c.leaf));
        EXPECT_EQ(world.random.state, expected.state); // a draw only when it decays
        EXPECT_EQ(world.pendingDrops.size(), drops ? 1u : 0u);
        switch (c.outcome) {
        case Outcome::Kept:
            EXPECT_EQ(blockIdAt(world, c.leaf), block::kLeaves);
            EXPECT_EQ(blockMetadataAt(world, c.leaf), 1); // the mark cleared, the kind kept
            EXPECT_TRUE(chunk.modified);
            break;
        case Outcome::Decayed: EXPECT_EQ(blockIdAt(world, c.leaf), block::kAir); break;
        case Outcome::LeftAlone:
            EXPECT_EQ(blockIdAt(world, c.leaf), block::kLeaves);
            EXPECT_EQ(blockMetadataAt(world, c.leaf), metaBefore);
            EXPECT_FALSE(chunk.modified);
            break;
        }
    }
}

TEST(LeafDecay, ADecayingLeafSometimesDropsASaplingOfItsKind) {
    for (int64_t seed = 0;; ++seed) {
        // Skips seeds until the first draw is the 0 that drops a sapling. The same seed then goes
        // into the world, whose first draw must be the decay's.
        if (GameRandom(seed).nextInt(20) != 0) continue;
        World world;
        resetWorld(world);
        world.random = GameRandom(seed);
        loadChunks(world, -1, 1, -1, 1);
        // Metadata 10 is the mark plus kind 2. With no log anywhere the leaf decays, and the
        // sapling must carry the 2 without the mark.
        put(world, {8, 64, 8}, block::kLeaves, 8 | 2);
        ASSERT_TRUE(decayLeaf(world, *chunkAt(world, {8, 64, 8}), {8, 64, 8}));
        EXPECT_EQ(blockIdAt(world, {8, 64, 8}), block::kAir);
        ASSERT_EQ(world.pendingDrops.size(), 1u);
        EXPECT_EQ(world.pendingDrops[0].pos, (BlockPos{8, 64, 8}));
        EXPECT_EQ(world.pendingDrops[0].stack, ItemStack::of(block::kSapling, 1, 2));
        return;
    }
}

// A chunk of flat ground at y 64 in a climate, ready for chunk updates.
struct GroundChunk {
    World world;
    Chunk* chunk = nullptr;
    GroundChunk(uint8_t ground, float temperature) {
        resetWorld(world);
        chunk = &getOrCreateChunk(world, 0, 0);
        chunk->temperature.fill(temperature);
        chunk->humidity.fill(0.3f);
        for (int x = 0; x < 16; ++x)
            for (int z = 0; z < 16; ++z) chunk->setBlockId(blockIndex(x, 64, z), ground);
        // Each visit takes one from this countdown, so 1 << 30 keeps it far from zero through the
        // 400 updates of a test.
        world.caveSoundCountdown = 1 << 30;
    }
    int count(uint8_t id, int y) const {
        int n = 0;
        for (int x = 0; x < 16; ++x)
            for (int z = 0; z < 16; ++z) n += chunk->blocks[static_cast<size_t>(blockIndex(x, y, z))] == id;
        return n;
    }
    void update(int times) {
        for (int i = 0; i < times; ++i) ASSERT_TRUE(updateChunk(world, *chunk));
    }
};

TEST(SnowAndIce, SnowFallsOnlyInRain) {
    GroundChunk dry(block::kStone, 0.05f);
    // A column is picked with chance 1 in 16 per update, so 400 updates give about 25 picks:
    // enough that snow would show if it could fall.
    dry.update(400);
    EXPECT_EQ(dry.count(block::kSnowLayer, 65), 0);

    GroundChunk rain(block::kStone, 0.05f);
    rain.world.rainStrength = rain.world.previousRainStrength = 1;
    rain.update(400);
    EXPECT_GT(rain.count(block::kSnowLayer, 65), 0);
    EXPECT_EQ(rain.count(block::kStone, 64), 256); // settles on the ground, replaces nothing

    GroundChunk warm(block::kStone, 0.8f);
    warm.world.rainStrength = warm.world.previousRainStrength = 1;
    warm.update(400);
    EXPECT_EQ(warm.count(block::kSnowLayer, 65), 0);
}

TEST(SnowAndIce, StillWaterFreezesInAnyWeatherWhereItIsCold) {
    GroundChunk cold(block::kStillWater, 0.05f);
    cold.update(400);
    EXPECT_GT(cold.count(block::kIce, 64), 0);
    EXPECT_EQ(cold.count(block::kSnowLayer, 65), 0); // water is no ground for snow

    GroundChunk warm(block::kStillWater, 0.8f);
    warm.update(400);
    EXPECT_EQ(warm.count(block::kIce, 64), 0);

    GroundChunk lava(block::kStillLava, 0.05f);
    lava.world.rainStrength = lava.world.previousRainStrength = 1;
    lava.update(400);
    EXPECT_EQ(lava.count(block::kSnowLayer, 65) + lava.count(block::kIce, 64), 0);
}

TEST(ChunkUpdates, TwoPlayersTogetherGiveEachChunkTheirTicksTwice) {
    World world;
    resetWorld(world);
    loadChunks(world, 0, 0, 0, 0);
    loadChunks(world, 10, 10, 0, 0); // out of reach: never visited
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_shared<PlayerEntity>();
        p->base.pos = {8.5, 64, 8.5};
        addPlayer(world, p);
    }
    world.caveSoundCountdown = 100;
    world.blockTickRandom = 12345;
    // Each visit draws the lightning and snow chances from the world random
    // and picks a column when the snow chance comes up.
    GameRandom expected = world.random;
    int picks = 0;
    for (int visit = 0; visit < 2; ++visit) {
        // Drawn and dropped: the lightning chance uses up a draw even in clear weather, and it
        // comes before the snow chance.
        expected.nextInt(100000);
        if (expected.nextInt(16) == 0) ++picks;
    }
    ASSERT_TRUE(updateChunksAroundPlayers(world));
    EXPECT_EQ(world.caveSoundCountdown, 98);
    EXPECT_EQ(world.random.state, expected.state);
    // The two visits' tick draws and the snow picks step the same generator, so their total is
    // enough, whatever their order.
    EXPECT_EQ(world.blockTickRandom, afterPicks(12345, 2 * kRandomTicksPerChunk + picks));
}

// The first draw of the seed is the lightning chance's 0.
int64_t seedForLightning() {
    for (int64_t seed = 0;; ++seed) {
        if (GameRandom(seed).nextInt(100000) == 0) return seed;
    }
}

TEST(Lightning, AStormStrikesTheTopOfARainyColumnAndMakesABolt) {
    GroundChunk storm(block::kStone, 0.8f);
    storm.chunk->humidity.fill(0.8f);
    World& w = storm.world;
    w.random = GameRandom(seedForLightning());
    w.rainStrength = w.previousRainStrength = 1;
    w.thunderStrength = w.previousThunderStrength = 1;
    // Saved before the update, which goes on to step blockTickRandom for its other picks.
    const uint32_t seed = w.blockTickRandom;
    ASSERT_TRUE(updateChunk(w, *storm.chunk));
    ASSERT_EQ(w.lightningPositions.size(), 1u);
    const uint32_t v = afterPicks(seed, 1);
    // Bits 2 to 5 give x and bits 10 to 13 give z; the chunk is (0, 0), so these are world
    // coordinates too. A v of 1013941258 would mean x 2, z 1. The strike lands at 65, right above
    // the ground at 64.
    const BlockPos strike{static_cast<int32_t>((v >> 2) & 15), 65, static_cast<int32_t>((v >> 10) & 15)};
    EXPECT_EQ(w.lightningPositions[0], strike);
    EXPECT_EQ(w.lightningFlash, 2u);

    const EntityId next = w.entities.nextEntityId;
    ASSERT_TRUE(makeLightningBolts(w));
    EXPECT_TRUE(w.lightningPositions.empty());
    ASSERT_EQ(w.entities.lightningBolts.size(), 1u);
    const LightningBolt& bolt = w.entities.lightningBolts[0];
    EXPECT_EQ(bolt.base.pos, (Vec3{static_cast<double>(strike.x), 65, static_cast<double>(strike.z)}));
    EXPECT_EQ(bolt.base.entityId, next);
    EXPECT_GE(bolt.flashesLeft, 1);
    EXPECT_LE(bolt.flashesLeft, 3);
    EXPECT_EQ(bolt.life, 2);
    ASSERT_EQ(w.entities.lightningEvents.size(), 1u);
    EXPECT_EQ(w.entities.lightningEvents[0].entityId, next);
}

// Both worlds use the seed whose lightning chance comes up, so the missing strike is due to the
// cold or the weak thunder and not to luck.
TEST(Lightning, NeverInASnowyColumnNorWithoutThunder) {
    GroundChunk snowy(block::kStone, 0.05f);
    snowy.world.random = GameRandom(seedForLightning());
    snowy.world.rainStrength = snowy.world.previousRainStrength = 1;
    snowy.world.thunderStrength = snowy.world.previousThunderStrength = 1;
    ASSERT_TRUE(updateChunk(snowy.world, *snowy.chunk));
    EXPECT_TRUE(snowy.world.lightningPositions.empty());
    EXPECT_EQ(snowy.world.lightningFlash, 0u);

    GroundChunk rain(block::kStone, 0.8f);
    rain.chunk->humidity.fill(0.8f);
    rain.world.random = GameRandom(seedForLightning());
    rain.world.rainStrength = rain.world.previousRainStrength = 1;
    rain.world.thunderStrength = rain.world.previousThunderStrength = 0.85f;
    ASSERT_TRUE(updateChunk(rain.world, *rain.chunk));
    EXPECT_TRUE(rain.world.lightningPositions.empty());
}

// The layer stage of a chunk's random ticks: both forms keep exactly the
// draws whose height (bits 18 to 24) is a marked layer, in order, for marks
// at the words' edges, none, all, and the layers of a chunk's surface.
TEST(ChunkUpdates, TheLayerStageKeepsTheDrawsOfMarkedLayersInOrder) {
    struct MarksCase {
        std::string name;
        std::vector<int> layers;
    };
    std::vector<MarksCase> cases = {
        {"none", {}}, {"edges of the words", {0, 31, 32, 63, 64, 95, 96, 127}}, {"surface", {62, 63, 64, 65, 66}}};
    cases.push_back({"all", {}});
    for (int y = 0; y < kWorldHeight; ++y) cases.back().layers.push_back(y);
    // Where the wide form is unavailable this is false, and the loop below runs the plain form
    // twice.
    const bool wide = wideLayerScan();
    GameRandom random(34);
    for (const MarksCase& c : cases) {
        std::array<uint64_t, 2> marks{};
        // Layer y is bit y % 64 of word y / 64: layer 95 is bit 31 of word 1.
        for (int y : c.layers) marks[static_cast<size_t>(y) / 64] |= uint64_t{1} << (y % 64);
        for (int round = 0; round < 200; ++round) {
            std::array<uint32_t, kRandomTicksPerChunk> draws;
            for (uint32_t& d : draws) d = static_cast<uint32_t>(random.nextInt());
            std::vector<uint8_t> expected;
            for (size_t k = 0; k < draws.size(); ++k) {
                const int y = static_cast<int>((draws[k] >> 18) & 127);
                if (std::find(c.layers.begin(), c.layers.end(), y) != c.layers.end()) {
                    // What is kept is the draw's index, not its layer, so a layer drawn twice
                    // appears twice.
                    expected.push_back(static_cast<uint8_t>(k));
                }
            }
            for (bool form : {false, wide}) {
                std::array<uint8_t, kRandomTicksPerChunk> picked{};
                const size_t count = drawsInMarkedLayers(marks, draws, picked, form);
                ASSERT_EQ(std::vector<uint8_t>(picked.begin(), picked.begin() + static_cast<std::ptrdiff_t>(count)),
                          expected)
                    << c.name << (form ? ", wide form" : ", plain form") << ", round " << round;
            }
        }
    }
}

// Both forms of a chunk's draws are the generator's next steps, one by one,
// also where the products wrap.
TEST(ChunkUpdates, AChunksDrawsAreTheGeneratorsNextSteps) {
    for (uint32_t seed : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x2545F491u}) {
        std::array<uint32_t, kRandomTicksPerChunk> expected;
        uint32_t step = seed;
        // The first draw is the state after one step, not the seed. From 0xFFFFFFFF the product
        // wraps to 0xFFFFFFFD, and adding 1013904223 wraps again to 1013904220.
        for (uint32_t& d : expected) d = step = step * 3u + 1013904223u;
        for (bool form : {false, wideLayerScan()}) {
            std::array<uint32_t, kRandomTicksPerChunk> draws{};
            makeChunkDraws(seed, draws, form);
            EXPECT_EQ(draws, expected) << "seed " << seed << (form ? ", wide form" : ", plain form");
        }
    }
}

} // namespace
} // namespace quarrow
