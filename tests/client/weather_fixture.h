// Small worlds for the weather, effects and map tests: chunks made by hand
// with a floor, a climate set per chunk and blocks placed raw.
#pragma once

#include <gtest/gtest.h>

#include "core/world/chunk.h"
#include "core/world/light.h"
#include "core/world/world.h"

namespace quarrow::test {

struct Climate {
    float temperature, humidity;
};
inline constexpr Climate kPlains{0.8f, 0.4f}; // rain
inline constexpr Climate kDesert{1.0f, 0.0f}; // neither
inline constexpr Climate kTundra{0.0f, 0.5f}; // snow

// The chunks cx0..cx1 by cz0..cz1, each with a stone floor up to floorTop - 1.
inline void makeChunks(World& world, int32_t cx0, int32_t cx1, int32_t cz0, int32_t cz1, int floorTop,
                       Climate climate = kPlains) {
    for (int32_t cx = cx0; cx <= cx1; ++cx) {
        for (int32_t cz = cz0; cz <= cz1; ++cz) {
            Chunk& c = getOrCreateChunk(world, cx, cz);
            c.temperature.fill(climate.temperature);
            c.humidity.fill(climate.humidity);
            for (int x = 0; x < 16; ++x) {
                for (int z = 0; z < 16; ++z) {
                    for (int y = 0; y < floorTop; ++y) c.setBlockId(blockIndex(x, y, z), 1);
                }
            }
            recomputeHeightMap(c);
        }
    }
}

inline void putBlock(World& world, BlockPos p, uint8_t id, uint8_t metadata = 0) {
    Chunk* c = chunkAt(world, p);
    ASSERT_NE(c, nullptr);
    c->setBlockId(blockIndexOf(p), id);
    setNibble(c->metadata, blockIndexOf(p), metadata);
    recomputeHeightMap(*c);
}

inline void setClimate(World& world, int32_t cx, int32_t cz, Climate climate) {
    Chunk* c = getChunk(world, cx, cz);
    ASSERT_NE(c, nullptr);
    c->temperature.fill(climate.temperature);
    c->humidity.fill(climate.humidity);
}

} // namespace quarrow::test
