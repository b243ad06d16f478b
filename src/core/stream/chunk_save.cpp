#include <algorithm>
#include <array>

#include "core/registry/block_table.h"
#include "core/blocks/tile_entity.h"
#include "core/stream/chunk_record.h"
#include "core/stream/chunk_storage.h"
#include "core/world/compression.h"
#include "core/world/map_data.h"
#include "core/world/region_file.h"
#include "core/world/tag.h"
#include "core/world/world.h"
#include "core/world/world_dir.h"

namespace quarrow {

namespace {

// The built-in kinds need no palette entry: their ids are the same everywhere.
std::vector<PaletteEntry> blockPalette(const Chunk& chunk) {
    std::array<bool, 256> present{};
    for (uint8_t id : chunk.blocks) present[id] = true;
    std::vector<PaletteEntry> palette;
    for (int id = kBlockKindCount; id < 256; ++id) {
        if (!present[static_cast<size_t>(id)]) continue;
        std::string_view name = blockInfo(static_cast<uint8_t>(id)).registryName;
        if (!name.empty()) palette.push_back({static_cast<uint8_t>(id), name});
    }
    return palette;
}

Result<void> writeRecord(World& world, int32_t cx, int32_t cz, const Compound& root) {
    if (auto lock = checkSessionLock(*world.worldDir); !lock) return lock;
    // Kept between saves: an 80 KiB buffer per chunk made the heap grow and shrink.
    static thread_local std::vector<uint8_t> bytes;
    if (auto r = serializeRootInto(bytes, root); !r) return r;
    auto region = regionFileFor(*world.worldDir, cx, cz);
    if (!region) return std::unexpected(region.error());
    auto packed = compressBuffer(Container::Zlib, bytes);
    if (!packed) return std::unexpected(packed.error());
    return storeChunkData(**region, cx, cz, *packed);
}

} // namespace

EntitySaveRun::EntitySaveRun(World& world) : world_(world) {
    if (world_.entityStoreHook.beginSaveRun) world_.entityStoreHook.beginSaveRun();
}

EntitySaveRun::~EntitySaveRun() {
    if (world_.entityStoreHook.endSaveRun) world_.entityStoreHook.endSaveRun();
}

Compound buildChunkCompound(World& world, const Chunk& chunk, TagList entities, TagList tileEntities) {
    const ChunkRecord<TagList*> record{
        .x = chunk.cx,
        .z = chunk.cz,
        .lastUpdate = world.time,
        .blocks = chunk.blocks,
        .metadata = chunk.metadata,
        .skyLight = chunk.skyLight,
        .blockLight = chunk.blockLight,
        .heightMap = chunk.heightMap,
        .populated = world.populatedChunks.contains(chunkKey(chunk.cx, chunk.cz)),
        .palette = blockPalette(chunk),
        .entities = &entities,
        .tileEntities = &tileEntities,
    };
    Compound root;
    CompoundWriter writer(root);
    walkChunkRoot(writer, record);
    return root;
}

Result<bool> saveChunk(World& world, int32_t cx, int32_t cz) {
    if (!world.fileBacked || world.worldDir == nullptr) return false;
    Chunk* chunk = getChunk(world, cx, cz);
    if (chunk == nullptr) return false;

    TagList entities{TagType::Compound, {}};
    if (world.entityStoreHook.present()) {
        if (auto r = world.entityStoreHook.writeEntities(cx, cz, entities.items); !r) return std::unexpected(r.error());
    }
    TagList tiles{TagType::Compound, {}};
    writeTileEntities(world, cx, cz, tiles);
    const bool holdsAny = !entities.items.empty() || !tiles.items.empty();
    if (!chunk->modified && !chunk->hadEntities && !holdsAny) return false;

    Compound root = buildChunkCompound(world, *chunk, std::move(entities), std::move(tiles));
    if (auto r = writeRecord(world, cx, cz, root); !r) return std::unexpected(r.error());
    chunk->modified = false;
    chunk->hadEntities = holdsAny;
    return true;
}

void queueChunksForSave(World& world) {
    world.saveQueue.clear();
    if (!world.fileBacked) return;
    world.saveQueue.reserve(world.chunks.size());
    for (const auto& [key, chunk] : world.chunks) world.saveQueue.push_back(key);
}

Result<void> saveAllChunks(World& world) {
    EntitySaveRun run(world);
    for (const auto& [key, chunk] : world.chunks) {
        if (auto r = saveChunk(world, chunk->cx, chunk->cz); !r) return std::unexpected(r.error());
    }
    world.saveQueue.clear();
    return kOk;
}

namespace {

// Takes keys from the end of the queue until `budget` records were written.
Result<void> drainQueue(World& world, int budget) {
    EntitySaveRun run(world);
    int written = 0;
    while (!world.saveQueue.empty() && written < budget) {
        const ChunkKey key = world.saveQueue.back();
        world.saveQueue.pop_back();
        auto saved = saveChunk(world, chunkKeyX(key), chunkKeyZ(key));
        if (!saved) return std::unexpected(saved.error());
        if (*saved) ++written;
    }
    return kOk;
}

} // namespace

Result<void> saveWorldStep(World& world, SaveProgress& progress, const SaveLevelData& saveLevel) {
    if (!world.fileBacked || world.worldDir == nullptr) {
        progress.saving = false;
        return kOk;
    }
    if (progress.step == 0) {
        if (saveLevel) {
            if (auto r = saveLevel(); !r) return r;
        }
        queueChunksForSave(world);
    }
    ++progress.step;
    if (auto r = drainQueue(world, kChunksPerSaveStep); !r) return r;
    progress.saving = !world.saveQueue.empty();
    return kOk;
}

Result<void> autosaveWorld(World& world, const SaveLevelData& saveLevel) {
    if (!world.fileBacked || world.worldDir == nullptr) return kOk;
    if (auto r = saveMapData(world); !r) return r;
    if (saveLevel) {
        if (auto r = saveLevel(); !r) return r;
    }
    if (world.saveQueue.empty()) queueChunksForSave(world);
    return drainQueue(world, kChunksPerSaveStep);
}

} // namespace quarrow
