// The particles that world code makes (explosions, spawners). They are only
// drawn, but their draws from the world's random are behaviour: the
// world's random sequence depends on them whether or not anything is drawn.
#pragma once

#include "core/records/entity_records.h"
#include "core/types.h"

namespace quarrow {

class GameRandom;
struct World;

// The base particle: the velocity with a random spread, renormalised to a
// random speed and lifted, size 0.2, a scale and a life in ticks.
Particle makeParticle(Vec3 pos, Vec3 velocity, GameRandom& random);

// Explosion smoke: a base particle that keeps the velocity with a small
// spread, grey, with its own scale and life.
Particle makeExplosionParticle(Vec3 pos, Vec3 velocity, GameRandom& random);

// A mob spawner's effect at the position: one smoke and one flame particle.
void spawnSpawnerParticles(World& world, Vec3 pos, GameRandom& random);

} // namespace quarrow
