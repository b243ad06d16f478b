// Riding: players ride boats, minecarts and mobs, mobs ride minecarts (and
// other mobs, which the mob loop carries). Links are entity ids kept on the
// rider (a player's ridingEntityId, a mob's rideLinkId) and, for carts, on
// the vehicle too (riderId). These passes of the world tick carry riders
// with their vehicles and drop links whose other end is gone; whoever
// removes an entity drops the links that name it at once.
#pragma once

#include "core/records/entity_base.h"

namespace quarrow {

struct World;

// Every link naming the entity, from either side, becomes 0: riders of it
// (players and mobs) and the cart it sat in.
void unlinkEntity(World& world, EntityId id);

// Each riding player sits in the first live boat with its id, a little
// ahead of the boat's middle.
void placeBoatRiders(World& world);

// Players sit in their carts, mobs in theirs (a dead mob leaves its cart),
// and every riding player is checked: a live boat keeps it, a live cart
// takes it as its rider, a live mob carries it, and anything else ends the ride.
void placeMinecartRiders(World& world);

} // namespace quarrow
