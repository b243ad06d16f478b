// Minecarts follow rails, roll freely off them, are boosted or braked by
// powered rails, trip detector rails, push and are pushed by mobs, players
// and other carts, pick up mobs they run into, and break into their parts.
// A furnace cart burns fuel to push itself; a chest cart holds 27 slots.
// The world tick's minecart step runs right after the boat step; the
// riders are carried by placeMinecartRiders.
#pragma once

#include <cstdint>
#include <optional>

#include "core/error.h"
#include "core/records/entity_records.h"
#include "core/registry/item_kinds.h"
#include "core/types.h"

namespace quarrow {

struct EntityStore;
struct World;

inline constexpr double kCartWidth = 0.98;
inline constexpr double kCartHeight = 0.7;
inline constexpr double kCartRailLift = 0.35; // the cart's position sits this far below its rail point
inline constexpr double kCartMaxSpeed = 0.4;
inline constexpr double kSlopePush = 0.0078125; // per tick toward the low end of a rising rail
inline constexpr double kRiddenStep = 0.75;     // a ridden cart moves this share of its speed
inline constexpr int32_t kFurnaceFuelPerCoal = 1200;

// A cart of the kind at rest at pos with the store's next id, appended to the cart list.
MinecartEntity& spawnMinecart(EntityStore& store, Vec3 pos, MinecartKind kind);

// The point on the rail at or just below (x, y, z); none off rails or on a
// rail without a valid shape. The cart model draws from it too.
std::optional<Vec3> minecartRailPosition(World& world, double x, double y, double z);

// The rail point a distance along the rail's direction from (x, y, z).
std::optional<Vec3> minecartRailOffset(World& world, double x, double y, double z, double distance);

// Whether two carts that overlap push each other: the other cart lies
// nearly along cart i's heading (the cosine between the offset d and the
// axis of its yaw at least 0.8). Carts side by side on parallel tracks pass
// each other. The heading, not the motion, decides: a cart that ran into
// another has lost its motion to the collision by the time they touch.
bool cartsCollide(double dx, double dz, double r, const MinecartEntity& i);

// One pass over the cart list; a dead cart leaves it with its wreck.
Result<void> tickMinecarts(World& world);

} // namespace quarrow
