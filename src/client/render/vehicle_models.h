// Minecarts and boats: box models drawn with renderModelBox, a minecart
// set on its rails and tilted along them, with its chest or furnace inside.
#pragma once

#include <array>

#include "client/render/model_box.h"
#include "core/records/entity_records.h"

namespace quarrow {

struct World;

extern const std::array<ModelBox, 6> kMinecartBoxes; // "item/cart.png", 64 x 32
extern const std::array<ModelBox, 5> kBoatBoxes;     // "item/boat.png", 64 x 32

// Degrees a hit vehicle rocks by: its hurt time and damage wind down.
float vehicleRock(int32_t hurtTime, int32_t damage, int32_t direction, float partialTick);

// On rails the cart sits on the rail point and follows the rail's slope and
// heading; off them 0.35 above its position with its stored angles.
EntityTransform minecartTransform(Vec3 camera, World& world, const MinecartEntity& cart, float partialTick);

// The body into `bodies`, a chest or furnace cart's block into `contents`.
void renderMinecart(ModelBatch& bodies, ModelBatch& contents, World& world, const MinecartEntity& cart,
                    float partialTick);
void renderBoat(ModelBatch& boats, World& world, const BoatEntity& boat, float partialTick);

} // namespace quarrow
