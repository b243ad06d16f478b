// Opening and closing doors and trapdoors, by hand or by power.
#include "core/blocks/doors.h"

#include "core/blocks/block_update.h"
#include "core/registry/block_ids.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

bool isDoor(uint8_t id) { return id == block::kWoodDoor || id == block::kIronDoor; }

void doorEvent(World& world, BlockPos p) {
    if (world.worldEventHook.present()) world.worldEventHook.worldEvent(kEventDoorToggled, p, 0);
}

} // namespace

Result<void> toggleDoor(World& world, BlockPos p) {
    const uint8_t id = blockIdAt(world, p);
    if (!isDoor(id)) return kOk;
    const uint8_t m = blockMetadataAt(world, p);
    const BlockPos lower = below(p);
    if (m & 8) {
        return blockIdAt(world, lower) == id ? toggleDoor(world, lower) : kOk;
    }
    const BlockPos upper = above(p);
    if (blockIdAt(world, upper) == id) {
        // The top takes the bottom's new state and low bits, whatever it held.
        if (auto r = setBlockMetadata(world, upper, m ^ 12); !r) return r;
    }
    if (auto r = setBlockMetadata(world, p, m ^ 4); !r) return r;
    doorEvent(world, p);
    return kOk;
}

Result<void> setDoorPowered(World& world, BlockPos p, bool powered) {
    const uint8_t id = blockIdAt(world, p);
    if (!isDoor(id)) return kOk;
    const uint8_t m = blockMetadataAt(world, p);
    if (m & 8) {
        const BlockPos lower = below(p);
        return blockIdAt(world, lower) == id ? setDoorPowered(world, lower, powered) : kOk;
    }
    return powered != ((m & 4) != 0) ? toggleDoor(world, p) : kOk;
}

Result<void> toggleTrapdoor(World& world, BlockPos p) {
    if (chunkAt(world, p) != nullptr) {
        if (auto r = setBlockMetadata(world, p, blockMetadataAt(world, p) ^ 4); !r) return r;
    }
    doorEvent(world, p); // sent also when nothing could be written
    return kOk;
}

} // namespace quarrow
