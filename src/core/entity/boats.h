// Boats float on water, are steered by their riders, break when they scrape
// a wall at speed or take too much damage, push each other apart, clear
// snow layers and throw splashes. The world tick's boat step runs first
// among the entity steps; the riders are carried by placeBoatRiders.
#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/records/entity_records.h"
#include "core/types.h"

namespace quarrow {

struct EntityStore;
struct World;

inline constexpr double kBoatBreakSpeed = 0.15; // faster than this against a wall breaks a boat

// A boat at rest at pos with the store's next id, appended to the boat list.
BoatEntity& spawnBoat(EntityStore& store, Vec3 pos);

// One pass over the boat list; a dead boat leaves it, dropping its wreck
// when it broke against a wall or was damaged past 40.
Result<void> tickBoats(World& world);

} // namespace quarrow
