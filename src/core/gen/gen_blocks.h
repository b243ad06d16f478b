// Block access for the feature generators that run while chunks are being
// populated: reads that answer air outside the world or in a chunk not held,
// direct writes into the chunk arrays (no notification, light or hooks), the
// material tests they judge blocks by, and a straight-down light estimate
// for the chunks that are not lit yet.
#pragma once

#include <cstdint>

#include "core/registry/block_ids.h"
#include "core/types.h"
#include "core/world/chunk.h"
#include "core/world/world.h"

namespace quarrow::gen {

// Block ids the generators place or look for.
using block::kAir;
using block::kBedrock;
using block::kBrownMushroom;
using block::kCactus;
using block::kChest;
using block::kClay;
using block::kCoalOre;
using block::kCobblestone;
using block::kDandelion;
using block::kDeadBush;
using block::kDiamondOre;
using block::kDirt;
using block::kFire;
using block::kFlowingLava;
using block::kFlowingWater;
using block::kGlowstone;
using block::kGoldOre;
using block::kGrass;
using block::kGravel;
using block::kIronOre;
using block::kLapisOre;
using block::kLeaves;
using block::kLog;
using block::kMobSpawner;
using block::kMossyCobblestone;
using block::kNetherrack;
using block::kPumpkin;
using block::kRedMushroom;
using block::kRedstoneOre;
using block::kReed;
using block::kRose;
using block::kSand;
using block::kSapling;
using block::kSnowLayer;
using block::kSoulSand;
using block::kStillLava;
using block::kStillWater;
using block::kStone;
using block::kTallGrass;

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
    c->setBlockId(blockIndexOf(p), id);
    c->markModified();
}

inline void writeBlockAndMetadata(World& world, BlockPos p, uint8_t id, uint8_t metadata) {
    Chunk* c = chunkAt(world, p);
    if (c == nullptr) return;
    int index = blockIndexOf(p);
    c->setBlockId(index, id);
    setNibble(c->metadata, index, metadata);
    c->markModified();
}

inline void writeMetadata(World& world, BlockPos p, uint8_t metadata) {
    Chunk* c = chunkAt(world, p);
    if (c == nullptr) return;
    setNibble(c->metadata, blockIndexOf(p), metadata);
    c->markModified();
}

inline bool isChunkHeld(World& world, int32_t x, int32_t z) { return getChunk(world, x >> 4, z >> 4) != nullptr; }

// Solid: none of air, fire, portal, plants, snow, circuits, water, lava.
bool isSolidBlock(uint8_t id);
bool isLiquidBlock(uint8_t id);
// The registry's opaque-cube flag.
bool isOpaqueBlock(uint8_t id);
// Not air, fire, portal, plants, snow or circuits: liquids, leaves and ice count.
bool isFloorBlock(uint8_t id);

// Sky light judged from the blocks straight above only: 15 minus the opacity
// of each block from y 127 down to y + 1, 0 once it runs out; 15 for y >= 127.
int skyLightEstimate(World& world, int32_t x, int32_t y, int32_t z);

} // namespace quarrow::gen
