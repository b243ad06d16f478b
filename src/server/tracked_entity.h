// What one client was last told about one entity it sees, and about its
// own player: the tick compares the entities with these copies and sends
// only what changed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "core/registry/item_stack.h"
#include "core/types.h"

namespace quarrow {

inline constexpr size_t kMetadataSnapshotBytes = 256;
inline constexpr uint32_t kNeverUpdated = 0xFFFFFFFFu; // paintings hang still

struct TrackedEntity {
    Vec3 sentMotion;
    uint64_t metadataLength = 0; // 0: no snapshot stored
    std::array<uint8_t, kMetadataSnapshotBytes> metadataBytes{};
    int32_t sentX = 0, sentY = 0, sentZ = 0; // 1/32 block
    uint32_t interval = 1;
    uint32_t ticks = 0;
    uint32_t ticksSinceTeleport = 0;
    int32_t sentHurtTime = 0;
    int32_t sentMount = 0;
    int8_t sentYaw = 0, sentPitch = 0;
    bool alive = true;
    bool seen = true;
};

inline constexpr size_t kEquipmentSlots = 5; // the held stack, then the four armour slots

// The per-client state the closing steps of a tick keep.
struct TrackingState {
    std::unordered_map<int32_t, TrackedEntity> entities;
    int32_t sentHurtTime = 0;
    bool wasAlive = true;
    uint32_t keepAliveTicks = 0;
    std::optional<BlockPos> sentBed;
    int32_t sentVehicle = 0;
    std::array<ItemStack, kEquipmentSlots> sentEquipment{};
    bool sentRaining = false;
};

} // namespace quarrow
