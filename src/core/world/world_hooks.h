// The six listener slots of a world. A slot is present when its operations
// are set; callers test that and do nothing when it is absent. What a slot
// captures is its user: the world does not own it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

class Compound;
class Tag;

struct BlockEventHook {
    // Note blocks pass instrument and pitch; a client mirroring a server a received block action.
    std::function<void(BlockPos, uint8_t first, uint8_t second)> blockEvent;
    bool present() const { return static_cast<bool>(blockEvent); }
};

// World events used by the world code.
enum WorldEventId : uint32_t {
    kEventDispenserFired = 1000,
    kEventDispenserEmpty = 1001,
    kEventBowFired = 1002,
    kEventDoorToggled = 1003,
    kEventFizz = 1004,
    kEventRecord = 1005, // data: record item id, or 0 when stopped
    kEventSmoke = 2000,
    kEventBlockBroken = 2001, // data: block id | metadata << 8
};

struct WorldEventHook {
    std::function<void(uint32_t event, BlockPos, int32_t data)> worldEvent;
    bool present() const { return static_cast<bool>(worldEvent); }
};

struct SoundHook {
    std::function<void(std::string_view name, Vec3, float volume, float pitch)> playSound;
    std::function<void(std::string_view name, BlockPos)> playRecord;
    bool present() const { return static_cast<bool>(playSound); }
};

struct RenderHook {
    std::function<Result<void>(BlockPos)> blockChanged;
    std::function<Result<void>()> allChanged;
    bool present() const { return static_cast<bool>(blockChanged); }
};

struct EntityQueryHook {
    std::function<bool(const Box&, bool playersAndMobsOnly)> anyEntityInBox;
    std::function<std::optional<Vec3>(Vec3 point, double radius)> findNearestPlayer;
    bool present() const { return static_cast<bool>(anyEntityInBox); }
};

// What became of one stored entity compound.
enum class EntityLoad : bool { Skipped, Loaded };

struct EntityStoreHook {
    // Appends one compound per entity of the chunk.
    std::function<Result<void>(int32_t cx, int32_t cz, std::vector<Tag>& out)> writeEntities;
    // An unknown or malformed compound is skipped, not an error.
    std::function<Result<EntityLoad>(const Compound& entity)> loadEntity;
    // Between these two, writeEntities answers from one sorting of the
    // entities by chunk, so that saving many chunks walks the store once.
    // The store must not change in between.
    std::function<void()> beginSaveRun;
    std::function<void()> endSaveRun;
    // Takes out of the store the entities writeEntities gives for the chunk,
    // once they are saved, so that they leave the world with their chunk.
    std::function<void(int32_t cx, int32_t cz)> releaseEntities;
    // When a chunk's record cannot hold all of its entities, those of the
    // lowest rank are kept first, each rank in the order writeEntities gave.
    std::function<int(const Compound& entity)> keepRank;
    bool present() const { return static_cast<bool>(writeEntities); }
};

} // namespace quarrow
