// What the block mesher's shapes share: lookups through the chunk cache,
// light values and the tile arithmetic, inline for the meshing loops.
#pragma once

#include <algorithm>
#include <cstdint>

#include "client/render/block_mesher.h"
#include "core/registry/block_ids.h"
#include "core/world/chunk.h"
#include "core/world/world.h"

namespace quarrow::mesher {

// The chunk holding column (x, z): one of the nine, else the world's lookup.
inline const Chunk* chunkOf(const ChunkCache& cache, int32_t x, int32_t z) {
    // The shift rounds down for negative coordinates too: x = -1 gives chunk -1, where a division
    // by 16 would give 0.
    const int32_t cx = x >> 4, cz = z >> 4;
    // Unsigned, so that one comparison tests both ends. With a base of 10, chunk 12 gives 2 and is
    // cached, while chunk 9 wraps to 4294967295 and fails the test.
    const uint32_t dx = static_cast<uint32_t>(cx) - static_cast<uint32_t>(cache.baseChunkX);
    const uint32_t dz = static_cast<uint32_t>(cz) - static_cast<uint32_t>(cache.baseChunkZ);
    // Rows run along z. A null entry is returned as it is, without asking the world.
    if (dx < 3 && dz < 3) return cache.chunks[dz * 3 + dx];
    return cache.world != nullptr ? getChunk(*cache.world, cx, cz) : nullptr;
}

// A height outside the world and a chunk that is not there both read as id 0, so callers need no
// null check.
inline uint8_t idAt(const ChunkCache& cache, BlockPos p) {
    if (!inHeightRange(p.y)) return 0;
    const Chunk* chunk = chunkOf(cache, p.x, p.z);
    return chunk != nullptr ? chunk->blockAt(blockIndexOf(p)) : 0;
}

inline uint8_t rawLight(const ChunkCache& cache, BlockPos p) {
    if (p.y < 0) return 0;
    if (p.y >= kWorldHeight) return static_cast<uint8_t>(15 - cache.skyDarkening);
    const Chunk* chunk = chunkOf(cache, p.x, p.z);
    if (chunk == nullptr) return 0;
    const int index = blockIndexOf(p);
    // The darkening lowers sky light only. Sky 3 with darkening 11 gives -8, which is raised to 0,
    // so a block light of 7 decides the result.
    const int sky = chunk->skyLightAt(index) - cache.skyDarkening;
    const int block = chunk->blockLightAt(index);
    return static_cast<uint8_t>(std::max(std::max(sky, 0), block));
}

inline bool takesLightAround(uint8_t id) {
    return id == block::kSlab || id == block::kWoodStairs || id == block::kStoneStairs;
}

// For the ids that take light from around them, the brightest of the cell above and the four
// beside it, but not the one below. The neighbours are read with rawLight, so a slab next to a
// slab does not spread the search further.
inline uint8_t renderLight(const ChunkCache& cache, BlockPos p) {
    if (!takesLightAround(idAt(cache, p))) return rawLight(cache, p);
    uint8_t light = rawLight(cache, above(p));
    light = std::max(light, rawLight(cache, p.offset(1, 0, 0)));
    light = std::max(light, rawLight(cache, p.offset(-1, 0, 0)));
    light = std::max(light, rawLight(cache, p.offset(0, 0, 1)));
    return std::max(light, rawLight(cache, p.offset(0, 0, -1)));
}

// An axis other than 0 or 1 counts as z.
inline BlockPos axisStep(BlockPos p, int axis, int d) {
    switch (axis) {
    case 0: return p.offset(d, 0, 0);
    case 1: return p.offset(0, d, 0);
    default: return p.offset(0, 0, d);
    }
}

inline BlockPos faceNeighbour(BlockPos p, int face) {
    const auto& n = kFaceTable[static_cast<size_t>(face)].normal;
    return p.offset(n[0], n[1], n[2]);
}

struct TileRect {
    float uMin, uMax, vMin, vMax;
};
inline TileRect tileRect(uint8_t tile) {
    // Sixteen tiles to a row: tile 37 is column 5, row 2, so u runs from 0.3125 to 0.375 and v
    // from 0.125 to 0.1875.
    const auto column = static_cast<float>(tile & 15), row = static_cast<float>(tile >> 4);
    return {column / 16.0f, (column + 1.0f) / 16.0f, row / 16.0f, (row + 1.0f) / 16.0f};
}

// The emission acts as a floor under the light level. The larger of the two indexes the brightness
// table unchecked, so it must lie within the table.
inline float brightnessAt(const ChunkCache& cache, BlockPos p, uint8_t emission) {
    return cache.brightness[std::max(renderLight(cache, p), emission)];
}

} // namespace quarrow::mesher
