// Sky light, block light and height maps. A chunk's light is never patched
// cell by cell: relightChunk recomputes it from the height map, the emitting
// blocks and the border light of the four neighbouring chunks.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/types.h"

namespace quarrow {

struct Chunk;
struct World;

uint8_t blockLightOpacity(uint8_t id);  // 0..255
uint8_t blockLightEmission(uint8_t id); // 0..15

// The two functions above by block id, and the cost of light stepping into a
// cell (its opacity, at least 1, so light fades through transparent blocks
// too). Built once: relighting and generation look them up for every cell.
struct LightTables {
    std::array<uint8_t, 256> opacity{};
    std::array<uint8_t, 256> emission{};
    std::array<uint8_t, 256> passingCost{};
};
const LightTables& lightTables();

// Per column the y above the highest cell with opacity; y 127 is never examined.
void recomputeHeightMap(Chunk& chunk);

// The sky light of a freshly generated chunk: straight down from 15, less
// each block's opacity, until it runs out; y 0 is never written.
void setInitialSkyLight(Chunk& chunk);

// A chunk not held is left alone. Neighbours are read, never written.
void relightChunk(World& world, int32_t cx, int32_t cz);

// The relight step after block changes: relights the chunk of every changed
// position (and the chunk across an edge for border positions), empties
// changedPositions, then relights each neighbour whose shared border light
// changed until the light is seamless.
void relightChangedPositions(World& world);

// The chunks that relight starts with: each changed position's chunk and,
// for a position on a chunk edge, the chunk across it (no diagonals), each
// once, in the order first reached.
std::vector<ChunkKey> chunksToRelight(std::span<const BlockPos> changed);

// Light seen at a cell, with the sky darkened by the time of day.
uint8_t lightValueAt(World& world, BlockPos p);
// As lightValueAt, except that slabs and stairs take the light around them.
uint8_t effectiveLightValueAt(World& world, BlockPos p);

} // namespace quarrow
