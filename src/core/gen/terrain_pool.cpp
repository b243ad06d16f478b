/*
 * Adapts chunk coordinates to the keys of a generic work pool, whose workers run Generate to build
 * a chunk away from the World.
 */
#include "core/gen/terrain_pool.h"

#include "core/gen/generation_stages.h"

namespace quarrow {

TerrainPool::TerrainPool(const TerrainGenerator& generator, size_t threads, TakeRunning takeRunning)
    : pool_(Generate{generator}, threads, kMaxTerrainRequests, takeRunning) {}

NewTerrain TerrainPool::Generate::operator()(ChunkKey key, const NoInput&) {
    NewTerrain terrain{std::make_unique<Chunk>(chunkKeyX(key), chunkKeyZ(key)), {}};
    generateNewChunk(generator, *terrain.chunk);
    // Copied after generateNewChunk, since the random's state at that point belongs to this chunk;
    // the next one generated may change it.
    terrain.runningRandom = generator.runningRandom;
    return terrain;
}

bool TerrainPool::request(int32_t cx, int32_t cz) { return pool_.request(chunkKey(cx, cz), NoInput{}); }

NewTerrain TerrainPool::take(int32_t cx, int32_t cz) {
    std::optional<NewTerrain> terrain = pool_.take(chunkKey(cx, cz));
    return terrain ? std::move(*terrain) : NewTerrain{};
}

void TerrainPool::cancel(int32_t cx, int32_t cz) { pool_.cancel(chunkKey(cx, cz)); }

} // namespace quarrow
