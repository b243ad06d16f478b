// Every block kind in rows on a stone platform built through the core, with
// pools of water, lava and ice, for the pictures of the block shapes.
#pragma once

#include <cstdint>

#include "core/blocks/block_update.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/world/world.h"

namespace quarrow {

struct BlockZoo {
    static constexpr int kFloor = 110; // over the hills of the generated worlds
    static constexpr int kMinX = 0, kMaxX = 33, kMinZ = 0, kMaxZ = 19;
};

// A metadata that shows the kind standing on the floor, facing the viewer.
inline uint8_t zooMetadata(uint8_t id) {
    switch (id) {
    case block::kTorch:
    case block::kRedstoneTorchOff:
    case block::kRedstoneTorchOn: return 5;
    case block::kLever: return 5;
    case block::kButton: return 4;
    case block::kRedstoneWire: return 15;
    case block::kCrops: return 7;
    case block::kLadder: return 2;
    case block::kPiston:
    case block::kStickyPiston: return 1;
    case block::kPistonHead: return 1;
    case block::kWool: return 14;
    case block::kRail:
    case block::kPoweredRail: return 8 | 0;
    case block::kCake: return 2;
    case block::kRepeaterOff:
    case block::kRepeaterOn: return 4 | 2;
    default: return 0;
    }
}

// Builds the zoo; false when a block cannot be set (a chunk not loaded).
inline bool buildBlockZoo(World& world) {
    using Z = BlockZoo;
    const auto set = [&](int x, int y, int z, uint8_t id, uint8_t m) {
        return setBlockAndMetadata(world, {x, y, z}, id, m);
    };
    for (int x = Z::kMinX; x <= Z::kMaxX; ++x) {
        for (int z = Z::kMinZ; z <= Z::kMaxZ; ++z) {
            if (!set(x, Z::kFloor, z, block::kStone, 0)) return false;
        }
    }
    const int y = Z::kFloor + 1;
    int slot = 0;
    for (int id = 1; id < kBlockKindCount; ++id) {
        const auto kind = static_cast<uint8_t>(id);
        if (id == block::kFlowingWater || id == block::kStillWater || id == block::kFlowingLava ||
            id == block::kStillLava || id == block::kIce || id == block::kMovingPiston || id == block::kBed ||
            id == block::kWoodDoor || id == block::kIronDoor) {
            continue; // in the pools, or in pairs below
        }
        const int x = 1 + 2 * (slot % 16), z = 1 + 2 * (slot / 16);
        ++slot;
        if (!set(x, y, z, kind, zooMetadata(kind))) return false;
    }
    // Two-block kinds: the bed's foot and head along z, the doors' halves.
    const int z = 1 + 2 * (slot / 16) + 2;
    bool ok = set(1, y, z, block::kBed, 2) && set(1, y, z - 1, block::kBed, 2 | 8);
    ok = ok && set(4, y, z, block::kWoodDoor, 3) && set(4, y + 1, z, block::kWoodDoor, 3 | 8);
    ok = ok && set(6, y, z, block::kIronDoor, 3) && set(6, y + 1, z, block::kIronDoor, 3 | 8);
    // Pools sunk into the floor: still water, lava and ice.
    for (int px = 0; px < 4; ++px) {
        for (int pz = 0; pz < 3; ++pz) {
            for (int x : {10 + px, 16 + px, 22 + px}) ok = ok && set(x, Z::kFloor - 1, z - 1 + pz, block::kStone, 0);
            ok = ok && set(10 + px, Z::kFloor, z - 1 + pz, block::kStillWater, 0);
            ok = ok && set(16 + px, Z::kFloor, z - 1 + pz, block::kStillLava, 0);
            ok = ok && set(22 + px, Z::kFloor, z - 1 + pz, block::kIce, 0);
        }
    }
    return ok;
}

} // namespace quarrow
