#include <algorithm>
#include <array>
#include <string>

#include "core/blocks/tick_recovery.h"
#include "core/blocks/tile_entity.h"
#include "core/log.h"
#include "core/registry/block_table.h"
#include "core/stream/chunk_record.h"
#include "core/stream/chunk_storage.h"
#include "core/world/compression.h"
#include "core/world/region_file.h"
#include "core/world/tag.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

// What the stored record held, checked and ready to be copied in. The
// arrays stay in the parsed tree until every check has passed, so a failed
// load never touches the chunk map.
struct LoadedChunk {
    ChunkRecord<const TagList*> record;
    std::array<uint8_t, 256> remap{};
    bool remapped = false;
    bool hadEntities = false;
    std::vector<ParsedTileEntity> tiles;
};

bool damaged(Error e) {
    switch (e) {
    case Error::DamagedData: // the inflater's faults arrive as this too
    case Error::EndOfStream:
    case Error::ParseFailed:
    case Error::MissingField: return true;
    default: return false;
    }
}

// Fills the remap table from a stored palette; true when any id changes.
bool readPalette(std::span<const PaletteEntry> palette, std::array<uint8_t, 256>& remap) {
    for (int i = 0; i < 256; ++i) remap[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    bool changed = false;
    for (const PaletteEntry& entry : palette) {
        uint8_t target = 0;
        if (!entry.key.empty()) target = findBlockByName(entry.key).value_or(0);
        if (target != entry.id) {
            remap[entry.id] = target;
            changed = true;
        }
    }
    return changed;
}

// The stored tile entities of the chunk; records placed outside it are dropped.
void collectTiles(const TagList* list, int32_t cx, int32_t cz, std::vector<ParsedTileEntity>& out) {
    if (list == nullptr) return;
    for (const Tag& element : list->items) {
        const Compound* tag = element.as<Compound>();
        if (tag == nullptr) continue;
        auto parsed = parseTileEntity(*tag);
        if (!parsed) continue;
        const BlockPos p = parsed->pos;
        if ((p.x >> 4) != cx || (p.z >> 4) != cz || !inHeightRange(p.y)) continue;
        out.push_back(std::move(*parsed));
    }
}

Result<void> readLevel(const Compound& root, int32_t cx, int32_t cz, LoadedChunk& out) {
    CompoundReader reader(root);
    ChunkRecord<const TagList*>& r = out.record;
    walkChunkRoot(reader, r);
    if (reader.missing) return std::unexpected(Error::MissingField);
    // A record filed under another chunk's slot would later be saved to the wrong place.
    if (r.x != cx || r.z != cz) return std::unexpected(Error::DamagedData);
    out.remapped = readPalette(r.palette, out.remap);
    out.hadEntities = (r.entities && !r.entities->items.empty()) || (r.tileEntities && !r.tileEntities->items.empty());
    collectTiles(r.tileEntities, cx, cz, out.tiles);
    return kOk;
}

// Entity list lengths, so that a failed load can take back what it added.
struct EntityCounts {
    size_t items, arrows, fireballs, thrown, falling, tnt, mobs, paintings, boats, minecarts;
};

EntityCounts countEntities(const EntityStore& s) {
    return {s.items.size(),     s.arrows.size(), s.fireballs.size(), s.throwables.size(), s.fallingBlocks.size(),
            s.primedTnt.size(), s.mobs.size(),   s.paintings.size(), s.boats.size(),      s.minecarts.size()};
}

// Mobs taken back this way end through their kinds' destroy operations.
template <typename List> void truncate(List& list, size_t n) {
    if (list.size() > n) list.erase(list.begin() + static_cast<std::ptrdiff_t>(n), list.end());
}

void restoreEntities(EntityStore& s, const EntityCounts& c) {
    truncate(s.items, c.items);
    truncate(s.arrows, c.arrows);
    truncate(s.fireballs, c.fireballs);
    truncate(s.throwables, c.thrown);
    truncate(s.fallingBlocks, c.falling);
    truncate(s.primedTnt, c.tnt);
    truncate(s.mobs, c.mobs);
    truncate(s.paintings, c.paintings);
    truncate(s.boats, c.boats);
    truncate(s.minecarts, c.minecarts);
}

// A stored entity that cannot be read is left out; the rest of the chunk
// loads, and one warning per chunk says how many were lost.
Result<void> loadEntities(World& world, int32_t cx, int32_t cz, const TagList* entities) {
    if (entities == nullptr || !world.entityStoreHook.present()) return kOk;
    const EntityCounts before = countEntities(world.entities);
    size_t loaded = 0, skipped = 0;
    for (const Tag& element : entities->items) {
        const Compound* tag = element.as<Compound>();
        if (tag == nullptr || loaded == kMaxEntitiesPerChunk) {
            ++skipped;
            continue;
        }
        auto r = world.entityStoreHook.loadEntity(*tag);
        if (!r) {
            restoreEntities(world.entities, before);
            return std::unexpected(r.error());
        }
        ++(*r == EntityLoad::Loaded ? loaded : skipped);
    }
    if (skipped > 0) {
        logWarning("chunk " + std::to_string(cx) + ", " + std::to_string(cz) + ": " + std::to_string(skipped) +
                   " stored entities could not be read and were left out");
    }
    return kOk;
}

// Unpacks, parses and checks one stored record.
Result<std::unique_ptr<LoadedChunk>> parseRecord(uint8_t compression, std::span<const uint8_t> payload, int32_t cx,
                                                 int32_t cz, Tag& rootOut) {
    if (compression != 1 && compression != 2) return std::unexpected(Error::DamagedData);
    auto inflated = decompressBuffer(containerFromSelector(compression), payload, kStorageUnpackCap);
    if (!inflated)
        return std::unexpected(inflated.error() == Error::OutOfMemory ? Error::OutOfMemory : Error::DamagedData);
    auto root = readRootTag(*inflated);
    if (!root) return std::unexpected(root.error());
    rootOut = std::move(*root);
    const Compound* rootCompound = rootOut.as<Compound>();
    if (rootCompound == nullptr) return std::unexpected(Error::MissingField);
    auto loaded = std::make_unique<LoadedChunk>();
    if (auto r = readLevel(*rootCompound, cx, cz, *loaded); !r) return std::unexpected(r.error());
    return loaded;
}

void warnDamaged(int32_t cx, int32_t cz, Error e) {
    logWarning("chunk " + std::to_string(cx) + ", " + std::to_string(cz) +
               " is damaged in its region file and is generated again (" + std::string(errorName(e)) + ")");
}

} // namespace

Result<bool> loadChunkRecord(World& world, int32_t cx, int32_t cz, uint8_t compression,
                             std::span<const uint8_t> payload) {
    Tag root;
    auto parsed = parseRecord(compression, payload, cx, cz, root);
    if (!parsed) {
        if (!damaged(parsed.error())) return std::unexpected(parsed.error());
        warnDamaged(cx, cz, parsed.error());
        return false;
    }
    LoadedChunk& loaded = **parsed;

    // Entities first: they are the only step that can fail, and are taken
    // back when they do, so a failed load leaves nothing behind.
    if (auto r = loadEntities(world, cx, cz, loaded.record.entities); !r) {
        if (!damaged(r.error())) return std::unexpected(r.error());
        warnDamaged(cx, cz, r.error());
        return false;
    }
    for (const ParsedTileEntity& tile : loaded.tiles) applyTileEntity(world, tile);

    Chunk& c = getOrCreateChunk(world, cx, cz);
    const ChunkRecord<const TagList*>& r = loaded.record;
    const std::span<uint8_t, kChunkBlocks> ids = c.blocks.writable();
    std::copy(r.blocks.begin(), r.blocks.end(), ids.begin());
    std::copy(r.metadata.begin(), r.metadata.end(), c.metadata.begin());
    std::copy(r.skyLight.begin(), r.skyLight.end(), c.skyLight.begin());
    std::copy(r.blockLight.begin(), r.blockLight.end(), c.blockLight.begin());
    std::copy(r.heightMap.begin(), r.heightMap.end(), c.heightMap.begin());
    if (loaded.remapped) {
        for (uint8_t& b : ids) b = loaded.remap[b];
    }
    c.modified = false;
    c.hadEntities = loaded.hadEntities;
    if (r.populated) world.populatedChunks.insert(chunkKey(cx, cz));
    if (auto r = rescheduleLoadedChunkTicks(world, c); !r) return std::unexpected(r.error());
    return true;
}

Result<bool> loadChunk(World& world, int32_t cx, int32_t cz) {
    if (!world.fileBacked || world.worldDir == nullptr) return false;
    auto region = regionFileFor(*world.worldDir, cx, cz);
    if (!region) return std::unexpected(region.error());
    auto record = readRegionChunk(**region, cx, cz);
    if (!record) {
        if (record.error() != Error::DamagedData) return std::unexpected(record.error());
        warnDamaged(cx, cz, record.error());
        return false;
    }
    if (!record->has_value()) return false;
    return loadChunkRecord(world, cx, cz, (*record)->compression, (*record)->payload);
}

} // namespace quarrow
