// Many passes of chunk updates over a generated world with a garden of
// things that grow, spread and decay: the world they leave is pinned, so
// any change to which cells tick, in which order, with which draws, shows
// here. Every chunk's random-tick marks must still agree with its blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/blocks/block_update.h"
#include "core/gen/terrain_generator.h"
#include "core/player/player.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/stream/chunk_provider.h"
#include "core/tick/chunk_updates.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

constexpr uint64_t kSeed = 7;
constexpr int32_t kRadius = 5;
constexpr int kPasses = 400;

constexpr int kGardenY = 100; // above the ground, under open sky

// Three chunk-wide beds high in the air: saplings on grass, crops on wet
// farmland, and loose leaves marked for a decay check.
void plantGarden(World& world) {
    for (int32_t x = 0; x < 16; ++x) {
        for (int32_t z = 0; z < 16; ++z) {
            ASSERT_TRUE(setBlockAndMetadata(world, {x, kGardenY, z}, block::kGrass, 0));
            ASSERT_TRUE(setBlockAndMetadata(world, {x, kGardenY + 1, z}, block::kSapling, static_cast<uint8_t>(x % 3)));
            const bool water = x % 4 == 0 && z % 4 == 0;
            ASSERT_TRUE(setBlockAndMetadata(world, {32 + x, kGardenY, z}, water ? block::kStillWater : block::kFarmland,
                                            water ? 0 : 7));
            if (!water) {
                ASSERT_TRUE(setBlockAndMetadata(world, {32 + x, kGardenY + 1, z}, block::kCrops, 0));
            }
            ASSERT_TRUE(setBlockAndMetadata(world, {-32 + x, kGardenY, -32 + z}, block::kLeaves,
                                            static_cast<uint8_t>(8 | (z % 3))));
        }
    }
}

int countIn(World& world, int32_t x0, int32_t z0, int y, uint8_t id) {
    int n = 0;
    for (int32_t x = x0; x < x0 + 16; ++x) {
        for (int32_t z = z0; z < z0 + 16; ++z) n += blockIdAt(world, {x, y, z}) == id;
    }
    return n;
}

uint64_t worldHash(const World& world) {
    std::vector<ChunkKey> keys;
    for (const auto& [key, chunk] : world.chunks) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
    for (const ChunkKey key : keys) {
        const Chunk& c = *world.chunks.at(key);
        for (const uint8_t b : c.blocks) mix(b);
        for (const uint8_t b : c.metadata) mix(b);
    }
    return h;
}

TEST(RandomTickPass, AGrowingWorldEndsAsPinnedWithEveryMarkRight) {
    World world;
    resetWorld(world);
    world.generator = makeTerrainGenerator(initTerrainGenerator(Dimension::Overworld, kSeed));
    for (int32_t cx = -kRadius; cx <= kRadius; ++cx) {
        for (int32_t cz = -kRadius; cz <= kRadius; ++cz)
            ASSERT_TRUE(provideChunkFully(world, *world.generator, cx, cz));
    }
    plantGarden(world);
    world.random.setSeed(static_cast<int64_t>(kSeed));
    world.blockTickRandom = 12345;
    std::vector<std::shared_ptr<PlayerEntity>> players;
    for (const Vec3 at : {Vec3{8, 80, 8}, Vec3{-24, 80, -8}, Vec3{40, 80, 30}}) {
        auto p = newClientPlayer();
        p->base.pos = p->base.prevPos = at;
        addPlayer(world, p);
        players.push_back(p);
    }
    const uint64_t before = worldHash(world);
    for (int pass = 0; pass < kPasses; ++pass) {
        ASSERT_TRUE(updateChunksAroundPlayers(world));
        world.pendingDrops.clear();
        world.changedPositions.clear();
    }
    EXPECT_LT(countIn(world, 0, 0, kGardenY + 1, block::kSapling), 256) << "no tree grew";
    int grownCrops = 0;
    for (int32_t x = 32; x < 48; ++x) {
        for (int32_t z = 0; z < 16; ++z) grownCrops += blockMetadataAt(world, {x, kGardenY + 1, z}) > 0;
    }
    EXPECT_GT(grownCrops, 0);
    EXPECT_LT(countIn(world, -32, -32, kGardenY, block::kLeaves), 256) << "no loose leaf decayed";
    EXPECT_NE(worldHash(world), before);
    EXPECT_EQ(worldHash(world), 17614644290860425671u);
    EXPECT_EQ(world.blockTickRandom, 1000781501u);
    for (const auto& [key, chunk] : world.chunks) EXPECT_TRUE(chunk->blocks.marksAgree()) << key;
}

} // namespace
} // namespace quarrow
