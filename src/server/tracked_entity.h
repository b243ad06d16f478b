// What one client was last told about one entity it sees, and about its
// own player: the tick compares the entities with these copies and sends
// only what changed.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <unordered_map>

#include "core/error.h"
#include "core/registry/item_stack.h"
#include "core/types.h"

namespace quarrow {

inline constexpr size_t kMetadataSnapshotBytes = 256;  // a longer metadata packet is never sent again
inline constexpr size_t kShortMetadataBytes = 22;      // most mobs' packets; keeps an entry in two cache lines
inline constexpr uint32_t kNeverUpdated = 0xFFFFFFFFu; // paintings hang still

// The entity metadata packet last sent about an entity, to compare the next
// one with. Most are a dozen bytes and stay in the entry; a longer one, up
// to kMetadataSnapshotBytes, is kept on the heap.
class MetadataSnapshot {
public:
    bool holds(std::span<const uint8_t> bytes) const { return std::ranges::equal(stored(), bytes); }

    // False when a long packet found no memory; the snapshot is then unchanged.
    [[nodiscard]] bool store(std::span<const uint8_t> bytes) {
        QUARROW_CHECK(bytes.size() <= kMetadataSnapshotBytes, "a metadata packet longer than its snapshot");
        if (bytes.size() <= kShortMetadataBytes) {
            long_.reset();
            std::memcpy(short_.data(), bytes.data(), bytes.size());
        } else {
            if (!long_) long_.reset(new (std::nothrow) uint8_t[kMetadataSnapshotBytes]);
            if (!long_) return false;
            std::memcpy(long_.get(), bytes.data(), bytes.size());
        }
        length_ = static_cast<uint16_t>(bytes.size());
        return true;
    }

private:
    std::span<const uint8_t> stored() const { return {long_ ? long_.get() : short_.data(), length_}; }

    std::unique_ptr<uint8_t[]> long_;
    uint16_t length_ = 0; // 0: none stored
    std::array<uint8_t, kShortMetadataBytes> short_{};
};

// The fields the pass reads for every entity come first.
struct TrackedEntity {
    uint32_t seenInPass = 0; // the TrackingState pass that last found it in range
    uint32_t interval = 1;
    uint32_t ticks = 0;
    uint32_t ticksSinceTeleport = 0;
    int32_t sentHurtTime = 0;
    int32_t sentMount = 0;
    int32_t sentX = 0, sentY = 0, sentZ = 0; // 1/32 block
    int8_t sentYaw = 0, sentPitch = 0;
    bool alive = true;
    Vec3 sentMotion;
    MetadataSnapshot metadata;
};
static_assert(sizeof(TrackedEntity) <= 96, "a client holds one per entity it sees");

inline constexpr size_t kEquipmentSlots = 5; // the held stack, then the four armour slots

// The per-client state the closing steps of a tick keep.
struct TrackingState {
    std::unordered_map<int32_t, TrackedEntity> entities;
    uint32_t pass = 0; // counts this client's tracking passes
    int32_t sentHurtTime = 0;
    bool wasAlive = true;
    uint32_t keepAliveTicks = 0;
    std::optional<BlockPos> sentBed;
    int32_t sentVehicle = 0;
    std::array<ItemStack, kEquipmentSlots> sentEquipment{};
    bool sentRaining = false;
};

} // namespace quarrow
