// Terrain ahead of demand. The terrain, caves, height map and first sky
// light of a new chunk depend only on the seed and the chunk's position, so
// a pool of worker threads makes them for chunks that are about to be
// needed. The thread that owns the World asks for chunks by position and
// picks the finished ones up; population, relighting and everything else
// that touches the World stay with it, in its own order, so a world comes
// out byte for byte the same with any number of workers.
//
// The chunk provider takes finished chunks from the pool when one is given
// to it; a streaming server or a client asks for the chunks around a player
// before it provides them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/gen/terrain_generator.h"
#include "core/random.h"
#include "core/types.h"
#include "core/work_pool.h"
#include "core/world/chunk.h"

namespace quarrow {

// Requests waiting, running or finished and not picked up, at most: a
// finished chunk holds about 84 KiB, so this bounds the pool to about 86 MiB
// however far ahead a caller asks.
inline constexpr size_t kMaxTerrainRequests = 1024;

// The most worker threads a pool starts.
inline constexpr size_t kMaxTerrainThreads = kMaxWorkerThreads;

// A chunk's new terrain as generateNewChunk leaves it, with the generator's
// running random as generating it left it (the nether's population goes on
// from there): the owner puts that into its own generator when it takes the
// chunk, as if it had generated the chunk itself.
struct NewTerrain {
    std::unique_ptr<Chunk> chunk; // null when the chunk was not asked for
    GameRandom runningRandom;
};

class TerrainPool {
public:
    // Workers generate from copies of the generator (the octave sets are
    // shared, never written). threads is at least 1 and at most
    // kMaxTerrainThreads. takeRunning: what take does with a chunk a
    // worker is on (work_pool.h).
    TerrainPool(const TerrainGenerator& generator, size_t threads,
                TakeRunning takeRunning = TakeRunning::HelpWithOthers);
    // Stops the workers; requests not picked up are dropped.
    ~TerrainPool() = default;
    TerrainPool(const TerrainPool&) = delete;
    TerrainPool& operator=(const TerrainPool&) = delete;

    // Asks for chunk (cx, cz), unless it is asked for already. False when
    // the pool holds kMaxTerrainRequests: the caller generates it itself.
    bool request(int32_t cx, int32_t cz);

    // The chunk's new terrain, removed from the pool: finished, or
    // generated now on the calling thread when no worker has started it.
    // While a worker is on it, the calling thread makes waiting requests
    // instead of waiting, and makes this one too when none is left (or at
    // once, with TakeRunning::MakeItNow): it never waits for a worker. A null chunk when it was never asked for (or the
    // request was cancelled). One thread at a time takes: the owner's.
    NewTerrain take(int32_t cx, int32_t cz);

    // Forgets a request that is no longer needed: a chunk loaded from the
    // world folder, or one a player has moved away from.
    void cancel(int32_t cx, int32_t cz);

    // Requests waiting, running or finished and not picked up.
    size_t pending() const { return pool_.pending(); }
    size_t threads() const { return pool_.threads(); }

private:
    struct NoInput {};
    // Each worker generates from its own copy of the generator.
    struct Generate {
        TerrainGenerator generator;
        NewTerrain operator()(ChunkKey key, const NoInput&);
    };

    WorkPool<ChunkKey, NoInput, NewTerrain, Generate> pool_;
};

} // namespace quarrow
