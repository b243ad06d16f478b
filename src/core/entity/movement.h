// Moving an entity through the blocks, and the questions entity updates ask
// about the blocks around a box. moveEntity works on the entity head alone,
// so it serves every kind that has one, the player included.
#pragma once

#include <cstdint>
#include <span>

#include "core/records/entity_base.h"
#include "core/types.h"

namespace quarrow {

class GameRandom;
struct MobBase;
struct World;
enum class Material : uint8_t;

struct MoveResult {
    double movedX = 0, movedY = 0, movedZ = 0; // the distance actually moved
    bool collidedX = false, collidedY = false, collidedZ = false;
};

struct WaterPush {
    Vec3 push;
    bool inWater = false;
};

// Moves the entity by its own motion: cobwebs slow it, a sneaking entity
// keeps off edges, blocks and the extra boxes (nearby entities, for
// minecarts) stop it, it steps up ledges up to its step height, walking
// records the stepped block and plays step sounds, soul sand slows it.
MoveResult moveEntity(EntityBase& entity, World& world, std::span<const Box> extraBoxes = {});

// Fall distance and fall damage of a mob after a move that went movedY.
void updateFallState(MobBase& mob, World& world, double movedY, GameRandom& random);

// The box shifted by the offset overlaps no block box and holds no liquid.
bool isOffsetFree(const EntityBase& entity, World& world, double dx, double dy, double dz);

// Blocks of the id that the box covers; 0 when it reaches into a chunk that is not loaded.
uint32_t countBlocksInBox(World& world, const Box& box, uint8_t id);

bool boxTouchesFireOrLava(World& world, const Box& box);
bool boxTouchesLava(World& world, const Box& box);

// The point lies below the surface of a liquid block of the material.
bool isPointInLiquid(World& world, Material material, double x, double y, double z);

// Two bodies that overlap push each other apart sideways, the push
// growing as they come closer; nothing when they stand (nearly) on the
// same spot.
void pushApartSideways(EntityBase& a, EntityBase& b);

// How flowing water pushes a box, and whether the box is in water at all.
WaterPush pushByWaterFlow(World& world, const Box& box);

} // namespace quarrow
