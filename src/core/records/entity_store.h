// The world's typed entity lists and the counter that hands out entity ids.
// Every entity of a world but the players lives here, in eighteen lists of
// fixed order; a record's place in its list is no identity, its id is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/error.h"

#include "core/records/entity_base.h"
#include "core/records/entity_records.h"
#include "core/records/mob_record.h"

namespace quarrow {

struct EntityStore {
    std::vector<ItemEntity> items;               // 0
    std::vector<ArrowEntity> arrows;             // 1
    std::vector<FireballEntity> fireballs;       // 2
    std::vector<ThrowableEntity> throwables;     // 3: snowballs and eggs
    std::vector<FallingBlock> fallingBlocks;     // 4
    std::vector<PrimedTnt> primedTnt;            // 5
    std::vector<MobEntry> mobs;                  // 6
    std::vector<Particle> particles;             // 7
    std::vector<PickupEffect> pickupEffects;     // 8
    std::vector<PaintingEntity> paintings;       // 9
    std::vector<BoatEntity> boats;               // 10
    std::vector<MinecartEntity> minecarts;       // 11
    std::vector<FishingHookEntity> fishingHooks; // 12
    std::vector<LightningBolt> lightningBolts;   // 13
    // Events a server sends to its players after each tick, then empties.
    std::vector<LightningEvent> lightningEvents;           // 14
    std::vector<PickupEvent> pickupEvents;                 // 15
    std::vector<ExplosionEvent> explosionEvents;           // 16
    std::vector<ExplodedBlockOffset> explodedBlockOffsets; // 17
    EntityId nextEntityId = 1;                             // players take their ids from here too
    // Worlds of one id space (a server's two dimensions) count on this one
    // in place of their own, so an entity that moves between them keeps an
    // id that no other entity holds.
    EntityId* sharedNextEntityId = nullptr;

    // The next id. 32-bit wrap-around skips 0, which never names an entity.
    EntityId takeEntityId() {
        EntityId& next = sharedNextEntityId != nullptr ? *sharedNextEntityId : nextEntityId;
        const EntityId id = next;
        next = next + 1u;
        if (next == 0) next = 1;
        return id;
    }

    // The list that holds records of this kind.
    template <typename Record> std::vector<Record>& listOf();

    // The record with the id in its kind's list, or none. A record marked
    // dead is gone but for its removal and is not found; a mob is found
    // until the mob loop drops it, whatever its health.
    template <typename Record> Record* find(EntityId id);
    template <typename Record> const Record* find(EntityId id) const {
        return const_cast<EntityStore&>(*this).find<Record>(id);
    }
};

template <typename Record> std::vector<Record>& EntityStore::listOf() {
    if constexpr (std::is_same_v<Record, ItemEntity>) return items;
    else if constexpr (std::is_same_v<Record, ArrowEntity>) return arrows;
    else if constexpr (std::is_same_v<Record, FireballEntity>) return fireballs;
    else if constexpr (std::is_same_v<Record, ThrowableEntity>) return throwables;
    else if constexpr (std::is_same_v<Record, FallingBlock>) return fallingBlocks;
    else if constexpr (std::is_same_v<Record, PrimedTnt>) return primedTnt;
    else if constexpr (std::is_same_v<Record, MobEntry>) return mobs;
    else if constexpr (std::is_same_v<Record, PaintingEntity>) return paintings;
    else if constexpr (std::is_same_v<Record, BoatEntity>) return boats;
    else if constexpr (std::is_same_v<Record, MinecartEntity>) return minecarts;
    else if constexpr (std::is_same_v<Record, FishingHookEntity>) return fishingHooks;
    else if constexpr (std::is_same_v<Record, LightningBolt>) return lightningBolts;
    else static_assert(sizeof(Record) == 0, "no list of entities with ids holds this record");
}

template <typename Record> Record* EntityStore::find(EntityId id) {
    for (Record& r : listOf<Record>()) {
        if constexpr (std::is_same_v<Record, MobEntry>) {
            if (r.mob->base.entityId == id) return &r;
        } else if constexpr (std::is_same_v<Record, PaintingEntity>) {
            if (r.entityId == id) return &r; // paintings have no entity head and are never marked dead
        } else if constexpr (requires { r.dead; }) {
            if (!r.dead && r.base.entityId == id) return &r;
        } else {
            if (r.base.entityId == id) return &r;
        }
    }
    return nullptr;
}

// Live particles are capped: explosions and block breaks ask for far more
// than anyone sees, and memory must not decide. Past the cap a new particle
// is dropped silently; its maker has drawn its random numbers all the same.
inline constexpr size_t kMaxParticles = 16384;
inline void appendParticle(EntityStore& store, const Particle& particle) {
    if (store.particles.size() < kMaxParticles) store.particles.push_back(particle);
}

// Takes the record at i out by moving the last record of the list into its
// place: the lists whose order does not matter lose records this way, and
// the walk that removed one goes on at the same index.
template <typename Record> void swapRemove(std::vector<Record>& list, size_t i) {
    if (i + 1 != list.size()) list[i] = std::move(list.back());
    list.pop_back();
}

// Updates each record of the list once; one that its update leaves dead
// is taken out with swapRemove, and the record moved into its place is
// updated next. A failing update ends the walk with its error.
template <typename Record, typename Update> Result<void> updateEach(std::vector<Record>& list, Update&& update) {
    for (size_t i = 0; i < list.size();) {
        if (auto r = update(list[i]); !r) return r;
        if (list[i].dead) {
            swapRemove(list, i);
        } else {
            ++i;
        }
    }
    return kOk;
}

// Frees every list in list order, each mob through its kind's destroy
// operation in mob-list order, and leaves the store empty with next id 1.
void freeEntityStore(EntityStore& store);

// Whether any entity that lasts (not the particles, pickup effects and
// event records) stands in chunk (cx, cz).
bool anyEntityInChunk(const EntityStore& store, int32_t cx, int32_t cz);

// Whether an entity that is never stored with its chunk stands in chunk
// (cx, cz), or a minecart that carries a rider: flying, falling and fused
// things end soon, and a rider goes with its seat.
bool anyUnstorableEntityInChunk(const EntityStore& store, int32_t cx, int32_t cz);

} // namespace quarrow
