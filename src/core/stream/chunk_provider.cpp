/*
 * Brings a chunk to completion in resumable steps. The 3 x 3 neighbourhood is filled first, a
 * missing chunk coming from the world folder, else from the pool, else from generation on the
 * calling thread; only then is the centre populated. Progress lives in the world's chunk map and
 * populatedChunks, so nothing has to be carried from one call to the next.
 */
#include "core/stream/chunk_provider.h"

#include <unordered_set>

#include "core/gen/nether.h"
#include "core/gen/overworld_terrain.h"
#include "core/gen/terrain_generator.h"
#include "core/gen/terrain_pool.h"
#include "core/stream/chunk_storage.h"
#include "core/world/region_file.h"
#include "core/world/world.h"
#include "core/world/world_limits.h"

namespace quarrow {
namespace {

// Neighbour coordinates wrap rather than overflow at the edge of the int range.
constexpr int32_t offsetCoord(int32_t c, int32_t d) {
    // Signed overflow is undefined, so the sum is taken unsigned: 2147483647 + 1 gives
    // -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(c) + static_cast<uint32_t>(d));
}

// The climate of a loaded chunk, as a new chunk of the dimension gets it.
void storeLoadedClimate(const TerrainGenerator& generator, Chunk& chunk) {
    switch (generator.dimension) {
    case Dimension::Overworld: {
        ClimateGrid climate;
        storeChunkClimate(generator, chunk, climate);
        break;
    }
    case Dimension::Nether: storeNetherClimate(chunk); break;
    }
}

// Expects the chunk to be absent: emplace would not replace one already in the map.
Result<void> makePresent(World& world, TerrainGenerator& generator, int32_t tx, int32_t tz, StageWatch* watch,
                         TerrainPool* pool) {
    if (world.fileBacked) {
        // False covers a damaged record as well as none, and falls through to new terrain; an
        // error stops here.
        auto loaded = loadStoredChunk(world, generator, tx, tz);
        if (!loaded) return std::unexpected(loaded.error());
        if (*loaded) {
            // provideChunk asks the pool before the folder is read, so a request for this chunk
            // may be outstanding.
            if (pool != nullptr) pool->cancel(tx, tz);
            return kOk;
        }
    }
    if (pool != nullptr) {
        NewTerrain terrain = pool->take(tx, tz);
        // Without terrain from the pool, the chunk is generated on this thread below.
        if (terrain.chunk != nullptr) {
            world.chunks.emplace(chunkKey(tx, tz), std::move(terrain.chunk));
            generator.runningRandom = terrain.runningRandom;
            return kOk;
        }
    }
    generateNewChunk(generator, getOrCreateChunk(world, tx, tz), watch);
    return kOk;
}

// Asks the pool for the neighbourhood's missing chunks, so that workers make
// the later ones while this thread makes or waits for the first.
void requestMissing(World& world, TerrainPool& pool, int32_t cx, int32_t cz) {
    for (int32_t i = -1; i <= 1; ++i) {
        for (int32_t j = -1; j <= 1; ++j) {
            const int32_t tx = offsetCoord(cx, i), tz = offsetCoord(cz, j);
            // Runs on each call that finds a gap, so from an empty neighbourhood the last chunk is
            // requested nine times.
            if (getChunk(world, tx, tz) == nullptr) pool.request(tx, tz);
        }
    }
}

} // namespace

bool chunkIsStored(World& world, int32_t cx, int32_t cz) {
    if (!world.fileBacked || world.worldDir == nullptr) return false;
    auto region = existingRegionFileFor(*world.worldDir, cx, cz);
    // Only the location entry is examined, so a record that later proves damaged still counts as
    // stored.
    return region && *region != nullptr && (*region)->locations[regionEntryIndex(cx, cz)] != 0;
}

Result<bool> loadStoredChunk(World& world, const TerrainGenerator& generator, int32_t cx, int32_t cz) {
    auto loaded = loadChunk(world, cx, cz);
    // The dereference relies on loadChunk creating the chunk before it returns true.
    if (loaded && *loaded) storeLoadedClimate(generator, *getChunk(world, cx, cz));
    return loaded;
}

Result<ProvideStatus> provideChunk(World& world, TerrainGenerator& generator, int32_t cx, int32_t cz, StageWatch* watch,
                                   TerrainPool* pool) {
    if (!chunkInsideWorld(cx, cz)) return std::unexpected(Error::OutsideWorld);
    ChunkKey key = chunkKey(cx, cz);
    // Loading a record marked populated also adds its key here, so such a centre can finish while
    // some neighbours are still missing.
    if (world.populatedChunks.contains(key)) return ProvideStatus::AlreadyComplete;
    for (int32_t i = -1; i <= 1; ++i) {
        for (int32_t j = -1; j <= 1; ++j) {
            int32_t tx = offsetCoord(cx, i), tz = offsetCoord(cz, j);
            if (getChunk(world, tx, tz) != nullptr) continue;
            if (pool != nullptr) requestMissing(world, *pool, cx, cz);
            auto made = makePresent(world, generator, tx, tz, watch, pool);
            if (!made) return std::unexpected(made.error());
            // One chunk per call; the next call scans again from the first corner and skips those
            // now present.
            return ProvideStatus::MadePresent;
        }
    }
    auto completed = completeChunk(generator, world, cx, cz, watch);
    if (!completed) return std::unexpected(completed.error());
    // Marked only after success, so a call that failed in completeChunk leaves the chunk
    // incomplete and a later call tries again.
    world.populatedChunks.insert(key);
    return ProvideStatus::Completed;
}

Result<void> provideChunkFully(World& world, TerrainGenerator& generator, int32_t cx, int32_t cz, StageWatch* watch,
                               TerrainPool* pool) {
    constexpr int kMaxCalls = 10; // nine made present, then the completing call
    for (int i = 0; i < kMaxCalls; ++i) {
        auto status = provideChunk(world, generator, cx, cz, watch, pool);
        if (!status) return std::unexpected(status.error());
        if (*status != ProvideStatus::MadePresent) return kOk;
    }
    return kOk;
}

std::vector<std::pair<int32_t, int32_t>> chunksMadePresent(const std::vector<std::pair<int32_t, int32_t>>& provided) {
    std::vector<std::pair<int32_t, int32_t>> order;
    std::unordered_set<ChunkKey> present;
    for (auto [cx, cz] : provided) {
        for (int32_t i = -1; i <= 1; ++i) {
            for (int32_t j = -1; j <= 1; ++j) {
                const int32_t tx = offsetCoord(cx, i), tz = offsetCoord(cz, j);
                // Only the first sighting is listed: (0,0) then (1,0) gives nine chunks plus the
                // three at x = 2, twelve in all.
                if (present.insert(chunkKey(tx, tz)).second) order.emplace_back(tx, tz);
            }
        }
    }
    return order;
}

bool isAreaPopulated(const World& world, int32_t cx, int32_t cz) {
    for (int32_t i = -1; i <= 1; ++i) {
        for (int32_t j = -1; j <= 1; ++j) {
            // Tests completion rather than presence: a neighbour that is loaded but not yet
            // populated makes the answer false.
            if (!world.populatedChunks.contains(chunkKey(offsetCoord(cx, i), offsetCoord(cz, j)))) return false;
        }
    }
    return true;
}

} // namespace quarrow
