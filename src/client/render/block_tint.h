// Block tints and sprite tiles: the colour a block face is multiplied by
// (from the colour maps or fixed), the same colour found for a block in the
// world by its position, and the terrain tile that stands for a cross-shaped
// block drawn flat.
#pragma once

#include <cstdint>

#include "client/render/color_maps.h"
#include "core/types.h"

namespace quarrow {

struct World;

// Face 0..5 in the mesher's order (bottom, top, -z, +z, -x, +x).
Rgb blockFaceColor(const ColorMaps& maps, uint8_t id, uint8_t metadata, int face, double temperature, double humidity);

// The top-face colour of the block at a world position, with the climate and
// metadata of its chunk; white for grass (its particles stay untinted) and
// for a chunk that is not loaded.
Rgb blockTint(World& world, const ColorMaps& maps, uint8_t id, BlockPos pos);

// Tile of "terrain.png" for the block drawn flat; 0 for blocks without one.
uint8_t spriteTextureIndex(uint8_t id, uint8_t metadata);

} // namespace quarrow
