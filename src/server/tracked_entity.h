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
#include <vector>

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

struct TrackedEntity {
    uint32_t seenInPass = 0;       // kept by TrackedEntities
    uint32_t slot = 0;             // where the pass of seenInPass found it
    uint32_t ticksSinceUpdate = 0; // the kind's update interval restarts it
    uint32_t ticksSinceTeleport = 0;
    int32_t sentHurtTime = 0;
    int32_t sentMount = 0;
    int32_t sentX = 0, sentY = 0, sentZ = 0; // 1/32 block
    int8_t sentYaw = 0, sentPitch = 0;
    bool alive = true;
    MetadataSnapshot metadata;
    Vec3 sentMotion;
};
static_assert(sizeof(TrackedEntity) <= 96, "a client holds one per entity it sees");

// The entities one client sees, by id. The tracking pass meets them in
// much the order it met them in the tick before, so it reaches each entry
// through the list of the last pass and goes to the hash table only where
// that order changed: the table's lookups cost a few cache misses each.
// The table itself, and so the order of the entries, is as plain inserts
// and erases leave it.
class TrackedEntities {
public:
    using Table = std::unordered_map<int32_t, TrackedEntity>;

    Table::const_iterator begin() const { return table_.begin(); }
    Table::const_iterator end() const { return table_.end(); }
    bool contains(int32_t id) const { return table_.contains(id); }
    bool empty() const { return table_.empty(); }
    size_t size() const { return table_.size(); }
    void clear() {
        table_.clear();
        last_.clear();
        found_.clear();
    }

    // A pass: start, then see or add each entity in range, then drop the rest.
    void startPass() {
        ++pass_;
        last_.swap(found_);
        found_.clear();
        cursor_ = 0;
        seen_ = 0;
        for (size_t i = 0; i < kAhead; ++i) prefetch(i);
    }

    // The entry of an entity in range, now seen; null when it has none.
    TrackedEntity* see(int32_t id) {
        TrackedEntity* e = nullptr;
        if (cursor_ < last_.size() && last_[cursor_].id == id) {
            e = last_[cursor_++].entry;
        } else {
            const auto it = table_.find(id);
            if (it == table_.end()) return nullptr;
            e = &it->second;
            if (e->seenInPass == pass_ - 1 && e->slot < last_.size() && last_[e->slot].entry == e) {
                cursor_ = e->slot + 1;
            }
        }
        prefetch(cursor_ + kAhead);
        note(id, *e);
        return e;
    }

    // Throws std::bad_alloc.
    TrackedEntity& add(int32_t id, TrackedEntity entry) {
        TrackedEntity& e = table_.emplace(id, std::move(entry)).first->second;
        note(id, e);
        return e;
    }

    // Erases each entry the pass did not see, in the table's order, and
    // tells `dropped` its id; an error from it ends the sweep.
    template <typename Dropped> Result<void> dropUnseen(Dropped&& dropped) {
        if (seen_ == table_.size()) return kOk;
        last_.clear(); // it may point at what goes now
        for (auto it = table_.begin(); it != table_.end();) {
            if (it->second.seenInPass == pass_) {
                ++it;
                continue;
            }
            const int32_t id = it->first;
            it = table_.erase(it);
            TRY(dropped(id));
        }
        return kOk;
    }

private:
    struct Found {
        int32_t id;
        TrackedEntity* entry; // a node of the table, which stays put until erased
    };

    // Entries are far apart in memory and the pass spends little on each,
    // so it asks for them well ahead.
    static constexpr size_t kAhead = 24;
    void prefetch(size_t i) const {
        if (i >= last_.size()) return;
        const char* at = reinterpret_cast<const char*>(last_[i].entry);
        __builtin_prefetch(at);
        __builtin_prefetch(at + sizeof(TrackedEntity) - 1);
    }

    void note(int32_t id, TrackedEntity& e) {
        if (e.seenInPass != pass_) ++seen_;
        e.seenInPass = pass_;
        try {
            found_.push_back({id, &e});
            e.slot = static_cast<uint32_t>(found_.size() - 1);
        } catch (const std::bad_alloc&) {
            e.slot = UINT32_MAX; // only the next pass's shortcut is lost
        }
    }

    Table table_;
    std::vector<Found> last_;  // what the last pass saw, in its order
    std::vector<Found> found_; // what this pass saw so far
    size_t cursor_ = 0;        // the next of last_ this pass is expected to meet
    size_t seen_ = 0;          // entries seen in this pass
    uint32_t pass_ = 0;
};

inline constexpr size_t kEquipmentSlots = 5; // the held stack, then the four armour slots

// The per-client state the closing steps of a tick keep.
struct TrackingState {
    TrackedEntities entities;
    int32_t sentHurtTime = 0;
    bool wasAlive = true;
    uint32_t keepAliveTicks = 0;
    std::optional<BlockPos> sentBed;
    int32_t sentVehicle = 0;
    std::array<ItemStack, kEquipmentSlots> sentEquipment{};
    bool sentRaining = false;
};

} // namespace quarrow
