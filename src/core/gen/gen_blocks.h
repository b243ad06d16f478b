// Block access for the feature generators that run while chunks are being
// populated: reads that answer air outside the world or in a chunk not held,
// direct writes into the chunk arrays (no notification, light or hooks), the
// material tests they judge blocks by, and a straight-down light estimate
// for the chunks that are not lit yet.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "core/world/chunk.h"
#include "core/world/world.h"

namespace quarrow::gen {

// Block ids the generators place or look for.
inline constexpr uint8_t kAir = 0;
inline constexpr uint8_t kStone = 1;
inline constexpr uint8_t kGrass = 2;
inline constexpr uint8_t kDirt = 3;
inline constexpr uint8_t kCobblestone = 4;
inline constexpr uint8_t kSapling = 6;
inline constexpr uint8_t kBedrock = 7;
inline constexpr uint8_t kFlowingWater = 8;
inline constexpr uint8_t kStillWater = 9;
inline constexpr uint8_t kFlowingLava = 10;
inline constexpr uint8_t kStillLava = 11;
inline constexpr uint8_t kSand = 12;
inline constexpr uint8_t kGravel = 13;
inline constexpr uint8_t kGoldOre = 14;
inline constexpr uint8_t kIronOre = 15;
inline constexpr uint8_t kCoalOre = 16;
inline constexpr uint8_t kLog = 17;
inline constexpr uint8_t kLeaves = 18;
inline constexpr uint8_t kLapisOre = 21;
inline constexpr uint8_t kTallGrass = 31;
inline constexpr uint8_t kDeadBush = 32;
inline constexpr uint8_t kDandelion = 37;
inline constexpr uint8_t kRose = 38;
inline constexpr uint8_t kBrownMushroom = 39;
inline constexpr uint8_t kRedMushroom = 40;
inline constexpr uint8_t kMossyCobblestone = 48;
inline constexpr uint8_t kFire = 51;
inline constexpr uint8_t kMobSpawner = 52;
inline constexpr uint8_t kChest = 54;
inline constexpr uint8_t kDiamondOre = 56;
inline constexpr uint8_t kRedstoneOre = 73;
inline constexpr uint8_t kSnowLayer = 78;
inline constexpr uint8_t kCactus = 81;
inline constexpr uint8_t kClay = 82;
inline constexpr uint8_t kReed = 83;
inline constexpr uint8_t kPumpkin = 86;
inline constexpr uint8_t kNetherrack = 87;
inline constexpr uint8_t kSoulSand = 88;
inline constexpr uint8_t kGlowstone = 89;

// Block coordinate of a chunk's corner, wrapping instead of overflowing.
constexpr int32_t blockBase(int32_t chunkCoord) {
    return static_cast<int32_t>(static_cast<uint32_t>(chunkCoord) * 16u);
}

// Air outside y 0..127 or in a chunk not held.
inline uint8_t readBlock(World& world, BlockPos p) { return blockIdAt(world, p); }
inline uint8_t readBlock(World& world, int32_t x, int32_t y, int32_t z) { return blockIdAt(world, {x, y, z}); }

inline uint8_t readMetadata(World& world, BlockPos p) { return blockMetadataAt(world, p); }

// Skipped outside y 0..127 or in a chunk not held.
inline void writeBlock(World& world, BlockPos p, uint8_t id) {
    Chunk* c = chunkAt(world, p);
    if (c == nullptr) return;
    c->blocks[static_cast<size_t>(blockIndexOf(p))] = id;
    c->modified = true;
}

inline void writeBlockAndMetadata(World& world, BlockPos p, uint8_t id, uint8_t metadata) {
    Chunk* c = chunkAt(world, p);
    if (c == nullptr) return;
    int index = blockIndexOf(p);
    c->blocks[static_cast<size_t>(index)] = id;
    setNibble(c->metadata, index, metadata);
    c->modified = true;
}

inline void writeMetadata(World& world, BlockPos p, uint8_t metadata) {
    Chunk* c = chunkAt(world, p);
    if (c == nullptr) return;
    setNibble(c->metadata, blockIndexOf(p), metadata);
    c->modified = true;
}

inline bool isChunkHeld(World& world, int32_t x, int32_t z) { return getChunk(world, x >> 4, z >> 4) != nullptr; }

// Solid: none of air, fire, portal, plants, snow, circuits, water, lava.
bool isSolidBlock(uint8_t id);
bool isLiquidBlock(uint8_t id);
// The registry's opaque-cube flag.
bool isOpaqueBlock(uint8_t id);
// Not air, fire, portal, plants, snow or circuits: liquids, leaves and ice count.
bool isFloorBlock(uint8_t id);

// blockLightOpacity, from a table.
uint8_t lightOpacity(uint8_t id);

// Sky light judged from the blocks straight above only: 15 minus the opacity
// of each block from y 127 down to y + 1, 0 once it runs out; 15 for y >= 127.
int skyLightEstimate(World& world, int32_t x, int32_t y, int32_t z);

} // namespace quarrow::gen
