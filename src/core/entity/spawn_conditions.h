// Whether a freshly built mob suits the spot it was placed on, asked by
// spawners and natural spawning before the mob joins the world. The tests
// only read the world, but some draw from the world's random, so their
// order of draws is part of the behaviour. Light is read raw from the
// chunk; a chunk that is not held reads as dark.
#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/records/mob_record.h"
#include "core/types.h"

namespace quarrow {

class GameRandom;
struct EntityStore;
struct World;

// The seed the world's terrain grows from; 0 for a world without a generator.
int64_t worldSeedOf(const World& world);

// No block collision box overlaps the mob's box (touching does not count).
bool isBoxFree(World& world, const Box& box);

bool canMonsterSpawnHere(const MobBase& mob, World& world, GameRandom& random);
bool canAnimalSpawnHere(const MobBase& mob, World& world);
bool canPigZombieSpawnHere(const MobBase& mob, World& world);
bool canGhastSpawnHere(const MobBase& mob, World& world, GameRandom& random);
bool canSlimeSpawnHere(const SlimeMob& slime, World& world, int64_t worldSeed, GameRandom& random);
bool canSquidSpawnHere(const MobBase& mob, World& world);

// The world seed's slime chunks: one in ten, fixed by the chunk coordinates.
bool isSlimeChunk(int64_t worldSeed, int32_t chunkX, int32_t chunkZ);

// One spider in a hundred carries a skeleton: a new skeleton riding it,
// appended to the mob list.
void spawnSpiderJockey(EntityStore& store, GameRandom& random, EntityId spiderId, Vec3 pos, float yaw);

} // namespace quarrow
