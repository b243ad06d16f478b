// Sky light, block light and height maps. relightChunk recomputes a chunk's
// light from the height map, the emitting blocks and the border light of the
// four neighbouring chunks; after block changes, the chunks of the changes
// are relit that way and the light they cut off or let through elsewhere is
// taken away and spread again cell by cell.
#pragma once

#include <array>
#include <cstddef>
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
    // The ids that emit light, in id order: relighting looks for them.
    std::array<uint8_t, 256> emitters{};
    size_t emitterCount = 0;
};
const LightTables& lightTables();

// Per column the y above the highest cell with opacity; y 127 is never examined.
void recomputeHeightMap(Chunk& chunk);

// The sky light of a freshly generated chunk: straight down from 15, less
// each block's opacity, until it runs out; y 0 is never written.
void setInitialSkyLight(Chunk& chunk);

// A chunk not held is left alone. Neighbours are read, never written.
void relightChunk(World& world, int32_t cx, int32_t cz);

// The relight step after block changes, which empties changedPositions.
// First a darkening pass takes away, across chunk borders, the light that
// may have come through the changed cells; then the chunk of every changed
// position is relit (its sky light only where the change could alter it),
// and the light refills the darkened cells and crosses the relit chunks'
// borders until no cell can rise. On light that was seamless before, the
// result is the light of one flood over all chunks.
void relightChangedPositions(World& world);

// The chunks whose light a set of changed positions can alter first: each
// changed position's chunk and, for a position on a chunk edge, the chunk
// across it (no diagonals), each once, in the order first reached. The
// relight itself darkens and refills cell by cell from the changes.
std::vector<ChunkKey> chunksToRelight(std::span<const BlockPos> changed);

// Light seen at a cell, with the sky darkened by the time of day.
uint8_t lightValueAt(World& world, BlockPos p);
// As lightValueAt, except that slabs and stairs take the light around them.
uint8_t effectiveLightValueAt(World& world, BlockPos p);

} // namespace quarrow
