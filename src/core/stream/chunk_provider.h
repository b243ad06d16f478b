// The chunk provider: makes a chunk ready for play (present, populated, lit)
// in small steps, so callers with a time budget can call it from a frame or
// tick loop until it reports the chunk complete.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/gen/generation_stages.h"

namespace quarrow {

class TerrainPool;
struct TerrainGenerator;
struct World;

enum class ProvideStatus : uint8_t {
    MadePresent = 0,     // one missing chunk of the 3 x 3 was loaded or generated; call again
    Completed = 1,       // the centre was populated and relit on this call
    AlreadyComplete = 2, // nothing was done
};

// One bounded unit of work towards chunk (cx, cz): load or generate one
// missing chunk of its 3 x 3 neighbourhood (x outer, z inner), or, when all
// nine are present, populate and relight the centre. The watch, when given,
// is told of every generation stage run on this thread. A chunk beyond the
// world's limit (chunkInsideWorld) is OutsideWorld: nothing is done; the
// neighbours of one at the limit are generated but never populated.
//
// With a pool, the missing chunks of the neighbourhood are asked of it and a
// new chunk's terrain is taken from it (the generator's running random then
// set as generating it would have left it); a chunk loaded from the world
// folder instead has its request cancelled. The world is the same with or
// without a pool, with any number of workers.
Result<ProvideStatus> provideChunk(World& world, TerrainGenerator& generator, int32_t cx, int32_t cz,
                                   StageWatch* watch = nullptr, TerrainPool* pool = nullptr);

// Calls provideChunk until the chunk is complete: at most the nine chunks of
// its neighbourhood made present, then the centre populated.
Result<void> provideChunkFully(World& world, TerrainGenerator& generator, int32_t cx, int32_t cz,
                               StageWatch* watch = nullptr, TerrainPool* pool = nullptr);

// The chunks provideChunkFully would make present for each of the given
// chunks in turn, in the order it would make them, none of them held yet: what
// a caller asks a pool for ahead of providing them.
std::vector<std::pair<int32_t, int32_t>> chunksMadePresent(const std::vector<std::pair<int32_t, int32_t>>& provided);

// Whether the world folder holds a record of chunk (cx, cz), found without
// making a region file: a chunk that is loaded rather than generated, which
// a caller need not ask a pool for. False for a world without a folder and
// when the region file cannot be read.
bool chunkIsStored(World& world, int32_t cx, int32_t cz);

// Loads the stored chunk (cx, cz) when the world folder has a readable one,
// with the climate that records do not keep. False means generate it (never
// stored, or damaged); an I/O error or lack of memory is an error, so a good
// record is never overwritten by a new chunk.
Result<bool> loadStoredChunk(World& world, const TerrainGenerator& generator, int32_t cx, int32_t cz);

// All nine chunks around (cx, cz) are complete.
bool isAreaPopulated(const World& world, int32_t cx, int32_t cz);

} // namespace quarrow
