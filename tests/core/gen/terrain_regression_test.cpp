// Pins the blocks and climate of a few generated chunks of two seeds. A
// change here means every world changes: update the figures only on purpose.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>

#include "core/gen/overworld_terrain.h"
#include "core/world/chunk.h"

namespace quarrow {
namespace {

// Takes the running hash as a parameter, so several arrays can be chained into one result by
// passing the last hash back in.
uint64_t fnv1a(uint64_t h, const uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ data[i]) * 0x100000001B3ull;
    return h;
}

uint64_t chunkHash(const Chunk& c) {
    uint64_t h = fnv1a(0xCBF29CE484222325ull, c.blocks.data(), c.blocks.size());
    // Climate floats are hashed by their bits, so even a change in the last bit of one value
    // shows. The hash also depends on the order: blocks, temperature, humidity.
    for (float t : c.temperature) {
        uint32_t bits = std::bit_cast<uint32_t>(t);
        h = fnv1a(h, reinterpret_cast<const uint8_t*>(&bits), sizeof bits);
    }
    for (float t : c.humidity) {
        uint32_t bits = std::bit_cast<uint32_t>(t);
        h = fnv1a(h, reinterpret_cast<const uint8_t*>(&bits), sizeof bits);
    }
    return h;
}

TEST(TerrainRegression, GeneratedChunksKeepTheirHash) {
    struct Case {
        uint64_t seed;
        int32_t cx, cz;
        uint64_t hash;
    };
    const Case cases[] = {
        {1, 0, 0, 0xffaa51d1c400d2bcull},
        {1, -1, 3, 0x4ab36692ff81e247ull},
        {1, 17, -40, 0x90dc12d243c19ae1ull},
        {0xFFFFFFFFFFFF8AD0ull, 0, 0, 0x3059c6fb487c2cfcull}, // seed -30000
        {0xFFFFFFFFFFFF8AD0ull, -250, 999, 0x05cebe30eb3af845ull},
        {0xFFFFFFFFFFFF8AD0ull, 5, 6, 0xa2934fb0371c03ffull},
    };
    // No case uses this value as its seed, so the first one always builds a generator. Rows of the
    // same seed stand together, so six chunks need only two builds.
    uint64_t lastSeed = ~0ull;
    TerrainGenerator g;
    for (const Case& k : cases) {
        if (k.seed != lastSeed) {
            g = initTerrainGenerator(Dimension::Overworld, k.seed);
            lastSeed = k.seed;
        }
        Chunk c(k.cx, k.cz);
        generateOverworldTerrain(g, c);
        uint64_t h = chunkHash(c);
        // On a mismatch the message gives the new hash in hex, the form in which the table holds
        // it.
        EXPECT_EQ(h, k.hash) << "seed " << k.seed << " chunk " << k.cx << "," << k.cz << " hash 0x" << std::hex << h;
    }
}

} // namespace
} // namespace quarrow
