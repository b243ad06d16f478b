// Unloading a chunk: saved first, then everything the world keeps by its
// position goes with it. The populated flag goes too; the stored chunk
// carries it, so a later load brings it back.
#include <algorithm>

#include "core/records/entity_store.h"
#include "core/stream/chunk_storage.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

template <typename Tile>
void eraseTilesIn(TileMap<Tile>& tiles, int32_t cx, int32_t cz) {
    std::erase_if(tiles, [&](const auto& entry) { return (entry.first.x >> 4) == cx && (entry.first.z >> 4) == cz; });
}

} // namespace

Result<bool> unloadChunk(World& world, int32_t cx, int32_t cz) {
    if (!world.fileBacked || world.worldDir == nullptr) return false;
    if (getChunk(world, cx, cz) == nullptr) return false;
    if (anyEntityInChunk(world.entities, cx, cz)) return false;
    if (auto saved = saveChunk(world, cx, cz); !saved) return std::unexpected(saved.error());
    eraseTilesIn(world.spawnerTiles, cx, cz);
    eraseTilesIn(world.pistonMoves, cx, cz);
    eraseTilesIn(world.dispenserTiles, cx, cz);
    eraseTilesIn(world.furnaceTiles, cx, cz);
    eraseTilesIn(world.chestTiles, cx, cz);
    eraseTilesIn(world.signTiles, cx, cz);
    eraseTilesIn(world.jukeboxTiles, cx, cz);
    eraseTilesIn(world.noteBlockTiles, cx, cz);
    const ChunkKey key = chunkKey(cx, cz);
    world.populatedChunks.erase(key);
    if (world.lastChunk != nullptr && world.lastChunkX == cx && world.lastChunkZ == cz) world.lastChunk = nullptr;
    world.chunks.erase(key);
    return true;
}

} // namespace quarrow
