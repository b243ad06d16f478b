/*
 * Resolves an entity id by walking the store's lists kind by kind; there is no index, so the cost
 * grows with the number of entities. In both searches the first match decides. findNetEntity hands
 * out pointers into the record itself through refOf, and removeNetEntity destroys that record, so
 * a reference must not be used after its entity is removed.
 */
#include "core/entity/net_lookup.h"

#include <vector>

#include "core/records/entity_store.h"
#include "core/records/player_entity.h"

namespace quarrow {

namespace {

template <typename Record> NetEntityRef refOf(Record& r, NetEntityKind kind) {
    NetEntityRef ref{.base = &r.base, .kind = kind};
    // Chosen at compile time: a record type without yaw keeps null look pointers, and one with yaw
    // must have pitch too.
    if constexpr (requires { r.yaw; }) {
        ref.yaw = &r.yaw;
        ref.pitch = &r.pitch;
    }
    return ref;
}

template <typename Record> NetEntityRef findMirrored(std::vector<Record>& list, EntityId id, NetEntityKind kind) {
    for (Record& r : list) {
        if (r.base.remote && r.base.entityId == id) return refOf(r, kind);
    }
    return {};
}

template <typename Record> EntityId idOf(const Record& r) {
    // A mob's list entry reaches its id through the handle, other records through their head, and
    // paintings carry the id directly.
    if constexpr (requires { r.mob; }) {
        return r.mob->base.entityId;
    } else if constexpr (requires { r.base; }) {
        return r.base.entityId;
    } else {
        return r.entityId;
    }
}

template <typename Record> bool removeFirst(std::vector<Record>& list, EntityId id) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (idOf(*it) == id) {
            list.erase(it); // a mob's handle destroys it through its kind
            return true;
        }
    }
    return false;
}

} // namespace

NetEntityRef netEntityRef(PlayerEntity& player) {
    return {.base = &player.base, .yaw = &player.yaw, .pitch = &player.pitch, .kind = NetEntityKind::Player};
}

NetEntityRef findNetEntity(EntityStore& s, EntityId id) {
    for (MobEntry& m : s.mobs) {
        if (m.mob->base.entityId != id) continue;
        if (!m.mob->base.remote) return {};
        return refOf(*m.mob, NetEntityKind::Mob);
    }
    using K = NetEntityKind;
    // The braced list is filled before the loop starts, so all nine lists are searched even when
    // the items hold the id.
    for (NetEntityRef r :
         {findMirrored(s.items, id, K::Item), findMirrored(s.arrows, id, K::Arrow),
          findMirrored(s.fireballs, id, K::Fireball), findMirrored(s.throwables, id, K::Throwable),
          findMirrored(s.fallingBlocks, id, K::FallingBlock), findMirrored(s.primedTnt, id, K::PrimedTnt),
          findMirrored(s.boats, id, K::Boat), findMirrored(s.minecarts, id, K::Minecart),
          findMirrored(s.fishingHooks, id, K::FishingHook)}) {
        if (r) return r;
    }
    return {};
}

bool removeNetEntity(EntityStore& s, EntityId id) {
    // The chain stops at the first list that gave one up, so a call removes at most one entity.
    return removeFirst(s.mobs, id) || removeFirst(s.items, id) || removeFirst(s.arrows, id) ||
           removeFirst(s.fireballs, id) || removeFirst(s.throwables, id) || removeFirst(s.fallingBlocks, id) ||
           removeFirst(s.primedTnt, id) || removeFirst(s.boats, id) || removeFirst(s.minecarts, id) ||
           removeFirst(s.fishingHooks, id) || removeFirst(s.paintings, id);
}

} // namespace quarrow
