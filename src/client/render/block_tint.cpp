/*
 * Chooses tints by block id: fixed colours for redstone wire and two kinds of leaves, a climate
 * lookup for grass tops, tall grass and the remaining leaves, and white otherwise. blockFaceColor
 * holds these rules and takes the climate from its caller. blockTint reads metadata and climate
 * from the block's chunk, then asks blockFaceColor for face 1. spriteTextureIndex stands apart and
 * needs no map or climate.
 */
#include "client/render/block_tint.h"

#include <algorithm>
#include <cmath>

#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr Rgb kSpruceLeaves = {0x61, 0x99, 0x61};
constexpr Rgb kBirchLeaves = {0x80, 0xA7, 0x55};
constexpr Rgb kRedstoneWire = {0x80, 0x00, 0x00};

// std::clamp lets NaN through, and casting NaN to an integer is undefined, so NaN becomes the
// middle climate.
double clampClimate(double value) { return std::isnan(value) ? 0.5 : std::clamp(value, 0.0, 1.0); }

} // namespace

// With both factors held to 0..1, column and row stay within 0..255. Humidity is scaled by
// temperature, so row is never less than column. Climate 0.5 and 0.5 gives h = 0.25, column 127
// and row 191. A map of the wrong size gives white, since the index could pass its end.
Rgb colorMapEntry(std::span<const uint8_t> map, double temperature, double humidity) {
    if (map.size() != ColorMaps::kBytes) return kWhite;
    const double t = clampClimate(temperature);
    const double h = clampClimate(humidity) * t;
    const auto column = static_cast<uint32_t>((1.0 - t) * 255.0);
    const auto row = static_cast<uint32_t>((1.0 - h) * 255.0);
    const size_t at = (row * kColorMapSide + column) * 3;
    return {map[at], map[at + 1], map[at + 2]};
}

Rgb blockFaceColor(const ColorMaps& maps, uint8_t id, uint8_t metadata, int face, double temperature, double humidity) {
    switch (id) {
    case block::kGrass: return face == 1 ? colorMapEntry(maps.grass, temperature, humidity) : kWhite;
    case block::kLeaves:
        if ((metadata & 1) != 0) return kSpruceLeaves;
        if ((metadata & 2) != 0) return kBirchLeaves;
        return colorMapEntry(maps.foliage, temperature, humidity);
    case block::kTallGrass: return (metadata & 15) != 0 ? colorMapEntry(maps.grass, temperature, humidity) : kWhite;
    case block::kRedstoneWire: return kRedstoneWire;
    default: return kWhite;
    }
}

Rgb blockTint(World& world, const ColorMaps& maps, uint8_t id, BlockPos pos) {
    if (id == block::kGrass) return kWhite;
    const Chunk* chunk = getChunk(world, pos.x >> 4, pos.z >> 4);
    if (chunk == nullptr) return kWhite;
    const uint8_t metadata = inHeightRange(pos.y) ? chunk->metadataAt(blockIndexOf(pos)) : 0;
    const int column = columnIndex(pos.x, pos.z);
    return blockFaceColor(maps, id, metadata, 1, chunk->temperature[static_cast<size_t>(column)],
                          chunk->humidity[static_cast<size_t>(column)]);
}

uint8_t spriteTextureIndex(uint8_t id, uint8_t metadata) {
    switch (id) {
    case block::kSapling:
        switch (metadata & 3) {
        case 1: return 63;
        case 2: return 79;
        default: return 15;
        }
    case block::kWeb: return 11;
    case block::kTallGrass: return (metadata & 15) == 2 ? 56 : 39;
    case block::kDeadBush: return 55;
    case block::kDandelion: return 13;
    case block::kRose: return 12;
    case block::kBrownMushroom: return 29;
    case block::kRedMushroom: return 28;
    case block::kReed: return 73;
    default: return id >= kBlockKindCount ? blockInfo(id).faceTextures[0] : 0;
    }
}

} // namespace quarrow
