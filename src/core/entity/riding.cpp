/*
 * Seats riders on boats, carts and mobs by copying the vehicle's position plus an offset, and
 * keeps the id links between both ends in step. A link of 0 means none. The boat pass stands
 * alone, while the cart pass seats players, then mobs, and last checks every riding player's link.
 * unlinkEntity clears links from all sides at once when an entity goes away.
 */
#include "core/entity/riding.h"

#include <cmath>
#include <numbers>

#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr double kBoatSeatAhead = 0.4;
constexpr double kBoatSeatRise = 0.3;  // the seat's height in the boat
constexpr double kCartSeatRise = 0.35; // the seat's height in the cart
constexpr double kRiderDrop = 0.3;     // a rider sits this far into the seat
constexpr double kPlayerLegs = 0.5;    // and a seated player's feet hang this much lower

MobBase* findMob(World& world, EntityId id) {
    MobEntry* entry = world.entities.find<MobEntry>(id);
    return entry == nullptr ? nullptr : entry->mob.get();
}

bool isAlive(const MobBase& mob) { return !mob.dead && mob.health > 0; }

// Motion is cleared as well, so a rider does not drift off under speed it had before or picked up
// while seated.
void seat(EntityBase& rider, Vec3 at) {
    rider.pos = at;
    rider.motion = {};
}

void seatPlayersInCarts(World& world) {
    for (PlayerEntity* p : world.playerEntities) {
        if (p->ridingEntityId == 0) continue;
        const MinecartEntity* cart = world.entities.find<MinecartEntity>(p->ridingEntityId);
        if (cart == nullptr) continue;
        const Vec3 c = cart->base.pos;
        // In a cart at height 64 the player's position is 63.55; a mob, which has no leg
        // allowance, is put at 64.05.
        seat(p->base, {c.x, c.y + kCartSeatRise - kRiderDrop - kPlayerLegs, c.z});
    }
}

// A rider id that names no mob is a player's, left to the riding check.
void seatMobsInCarts(World& world) {
    for (MinecartEntity& cart : world.entities.minecarts) {
        if (cart.riderId == 0) continue;
        MobBase* mob = findMob(world, cart.riderId);
        if (mob == nullptr) continue;
        if (!isAlive(*mob)) {
            // Both ends are cleared together, so neither the mob nor the cart keeps a link the
            // other has dropped.
            mob->rideLinkId = 0;
            cart.riderId = 0;
            continue;
        }
        const Vec3 c = cart.base.pos;
        seat(mob->base, {c.x, c.y + kCartSeatRise - kRiderDrop, c.z});
    }
}

void checkRidingPlayers(World& world) {
    EntityStore& store = world.entities;
    for (PlayerEntity* p : world.playerEntities) {
        const EntityId id = p->ridingEntityId;
        // The boat check leaves the link alone and moves nothing; placeBoatRiders does the
        // seating.
        if (id == 0 || store.find<BoatEntity>(id) != nullptr) continue;
        if (MinecartEntity* cart = store.find<MinecartEntity>(id)) {
            // The player's link is the one trusted here and is written back to the cart on every
            // pass. If two players name the same cart, the later one in the list ends up as its
            // rider.
            cart->riderId = p->base.entityId;
            continue;
        }
        const MobBase* mob = findMob(world, id);
        if (mob == nullptr || !isAlive(*mob)) {
            p->ridingEntityId = 0;
            continue;
        }
        const Vec3 m = mob->base.pos;
        // The seat is three quarters up the mob's box. A mob 0.9 high with no mountOffset puts the
        // player 0.175 above the mob's own position.
        seat(p->base, {m.x, m.y + mob->base.height * 0.75 + mob->mountOffset - kPlayerLegs, m.z});
    }
}

} // namespace

void unlinkEntity(World& world, EntityId id) {
    if (id == 0) return;
    for (PlayerEntity* p : world.playerEntities) {
        if (p->ridingEntityId == id) p->ridingEntityId = 0;
    }
    for (MobEntry& entry : world.entities.mobs) {
        if (entry.mob->rideLinkId == id) entry.mob->rideLinkId = 0;
    }
    for (MinecartEntity& cart : world.entities.minecarts) {
        if (cart.riderId == id) cart.riderId = 0;
    }
}

void placeBoatRiders(World& world) {
    for (PlayerEntity* p : world.playerEntities) {
        if (p->ridingEntityId == 0) continue;
        const BoatEntity* boat = world.entities.find<BoatEntity>(p->ridingEntityId);
        if (boat == nullptr) continue;
        // Yaw 0 puts the rider 0.4 toward +x, and yaw 90 puts it 0.4 toward +z.
        const double yaw = double{boat->yaw} * std::numbers::pi / 180.0;
        const Vec3 b = boat->base.pos;
        seat(p->base, {b.x + kBoatSeatAhead * std::cos(yaw), b.y + kBoatSeatRise - kRiderDrop - kPlayerLegs,
                       b.z + kBoatSeatAhead * std::sin(yaw)});
    }
}

void placeMinecartRiders(World& world) {
    seatPlayersInCarts(world);
    seatMobsInCarts(world);
    // Runs after the mobs are seated, so a player riding a mob that sits in a cart is placed on
    // the mob's new position, not the one from before the cart moved it.
    checkRidingPlayers(world);
}

} // namespace quarrow
