// Unloading a chunk: saved first, then everything the world keeps by its
// position goes with it. The populated flag goes too; the stored chunk
// carries it, so a later load brings it back.
#include <algorithm>

#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/saturate.h"
#include "core/stream/chunk_storage.h"
#include "core/world/tile_kinds.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

template <typename Tile> void eraseTilesIn(TileMap<Tile>& tiles, int32_t cx, int32_t cz) {
    std::erase_if(tiles, [&](const auto& entry) { return (entry.first.x >> 4) == cx && (entry.first.z >> 4) == cz; });
}

// The stored entities go with the chunk; a player, an entity that is never
// stored, or a world without the entity store's operations keeps it loaded.
bool canLeaveWithItsEntities(World& world, int32_t cx, int32_t cz) {
    for (const PlayerEntity* p : world.playerEntities) {
        if ((floorToInt(p->base.pos.x) >> 4) == cx && (floorToInt(p->base.pos.z) >> 4) == cz) return false;
    }
    if (!world.entityStoreHook.releaseEntities) return !anyEntityInChunk(world.entities, cx, cz);
    return !anyUnstorableEntityInChunk(world.entities, cx, cz);
}

} // namespace

Result<bool> unloadChunk(World& world, int32_t cx, int32_t cz) {
    if (!world.fileBacked || world.worldDir == nullptr) return false;
    if (getChunk(world, cx, cz) == nullptr) return false;
    if (!canLeaveWithItsEntities(world, cx, cz)) return false;
    if (auto saved = saveChunk(world, cx, cz); !saved) return std::unexpected(saved.error());
    if (getChunk(world, cx, cz)->modified) return false; // no record could hold it: it stays
    if (world.entityStoreHook.releaseEntities) world.entityStoreHook.releaseEntities(cx, cz);
    forEachTileKind([&](const auto& kind) { eraseTilesIn(world.*kind.map, cx, cz); });
    const ChunkKey key = chunkKey(cx, cz);
    world.populatedChunks.erase(key);
    eraseChunk(world, key);
    return true;
}

} // namespace quarrow
