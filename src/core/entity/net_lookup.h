// Finding and removing an entity of the store by its id, for a world that
// mirrors entities made elsewhere: the one record that carries an id, of
// whatever kind, without knowing where the id came from.
#pragma once

#include <cstdint>

#include "core/records/entity_base.h"

namespace quarrow {

struct EntityStore;
struct PlayerEntity;

// The kinds a mirrored entity can be, players first.
enum class NetEntityKind : uint8_t {
    Player,
    Mob,
    Item,
    Arrow,
    Fireball,
    Throwable,
    FallingBlock,
    PrimedTnt,
    Boat,
    Minecart,
    FishingHook
};

// A found entity: its head and, for kinds that have a look, its yaw and
// pitch. Valid until the list that holds the entity changes.
struct NetEntityRef {
    EntityBase* base = nullptr;
    float* yaw = nullptr; // both null for kinds without a look
    float* pitch = nullptr;
    NetEntityKind kind = NetEntityKind::Mob;

    explicit operator bool() const { return base != nullptr; }
};

NetEntityRef netEntityRef(PlayerEntity& player);

// The first mob with the id, when it is mirrored (a local mob with the id
// ends the search); else the first mirrored record with the id among the
// items, arrows, fireballs, throwables, falling blocks, primed TNT, boats,
// minecarts and fishing hooks, in that order. Paintings and bolts are never
// found.
NetEntityRef findNetEntity(EntityStore& store, EntityId id);

// Takes out the first entity with the id, mirrored or not, searching the
// mobs, then the lists above and the paintings; the rest keep their order.
// Whether one was removed.
bool removeNetEntity(EntityStore& store, EntityId id);

} // namespace quarrow
