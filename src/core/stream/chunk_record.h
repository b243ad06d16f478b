// The stored chunk: the record under "Level" in a chunk's region entry,
// walked once for the save and for the load. The save fills it from the
// chunk; the load takes it from the parsed tree, whose arrays and lists it
// points into until every check has passed.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/world/chunk.h"
#include "core/world/tag_fields.h"

namespace quarrow {

// A block kind past the built-in ones, stored by name so that a world
// keeps it when ids are given out differently.
struct PaletteEntry {
    uint8_t id = 0;
    std::string_view key;
};

template <typename V> void walkPaletteEntry(V& v, RecordOf<PaletteEntry> auto& e) {
    v("Id", e.id, CastTo<int16_t, int8_t>{}, Need::Required); // older chunks store the id as a byte
    v("Key", e.key, Need::Required);
}

// List is TagList* when saving (the caller's lists) and const TagList*
// when loading.
template <typename List> struct ChunkRecord {
    int32_t x = 0, z = 0;
    int64_t lastUpdate = 0; // written for other tools; the load has no use for it
    std::span<const uint8_t> blocks, metadata, skyLight, blockLight, heightMap;
    bool populated = false;
    std::vector<PaletteEntry> palette; // written only when a chunk holds such kinds
    List entities = nullptr;
    List tileEntities = nullptr;
};

template <typename V, typename R> void walkChunkLevel(V& v, R& r) {
    v("xPos", r.x, Need::Required);
    v("zPos", r.z, Need::Required);
    v("LastUpdate", r.lastUpdate);
    v.bytes("Blocks", r.blocks, kChunkBlocks, Need::Required);
    v.bytes("Data", r.metadata, kChunkBlocks / 2, Need::Required);
    v.bytes("SkyLight", r.skyLight, kChunkBlocks / 2, Need::Required);
    v.bytes("BlockLight", r.blockLight, kChunkBlocks / 2, Need::Required);
    v.bytes("HeightMap", r.heightMap, 256, Need::Required);
    v("TerrainPopulated", r.populated, Need::Required);
    v.omitEmptyList("BlockPalette", r.palette, [](auto& inner, auto& e) { walkPaletteEntry(inner, e); });
    // Entities belong to the entity layer: their compounds come and go
    // through the world's entityStoreHook, and pass through here whole.
    v.rawList("Entities", r.entities);
    v.rawList("TileEntities", r.tileEntities);
}

// The root compound holds the record under "Level".
template <typename V, typename R> void walkChunkRoot(V& v, R& r) {
    v.compound(
        "Level", r, [](auto& inner, auto& level) { walkChunkLevel(inner, level); }, Need::Required);
}

} // namespace quarrow
