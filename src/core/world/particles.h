// Constructors of the particle records that world, block and entity code
// make. Each draws its numbers from the random it is given, in a fixed
// order: the world's random sequence depends on them whether or not
// anything is drawn on screen.
#pragma once

#include "core/records/entity_records.h"
#include "core/types.h"

namespace quarrow {

class GameRandom;
struct EntityStore;
struct World;

// The base particle at pos: the velocity plus a random spread, renormalised
// to a random speed and raised by 0.1; size 0.2, white, a random scale and life.
Particle initParticle(Vec3 pos, Vec3 velocity, GameRandom& random);

// A smoke puff: the base particle made at rest keeps a tenth of its own
// velocity on top of the given one; grey, three quarters of the scale.
// Large smoke (size 2.5) is bigger and lasts longer.
inline constexpr float kLargeSmoke = 2.5f;
Particle initSmokeParticle(Vec3 pos, Vec3 velocity, GameRandom& random, float size = 1.0f);

// Explosion smoke: a base particle that keeps the velocity with a small
// spread, grey, with its own scale and life.
Particle initExplosionParticle(Vec3 pos, Vec3 velocity, GameRandom& random);

// Redstone dust at rest: the base particle keeps a tenth of its velocity,
// three quarters of its scale, and a random shade of the colour, where a
// red of 0 stands for full red.
Particle initDustParticle(Vec3 pos, float red, float green, float blue, GameRandom& random);

// A heart rising from a tamed animal: a hundredth of the base velocity, lifted.
Particle initHeartParticle(Vec3 pos, GameRandom& random);

// A rising bubble carried by the given velocity.
Particle initBubbleParticle(Vec3 pos, Vec3 velocity, GameRandom& random);

// A drop of a splash: the base particle made at rest keeps 0.3 of its
// sideways speed and leaps up anew, on one of the four splash tiles, tiny
// and short-lived. A carrier gliding on the water (no vertical motion but
// some sideways) gives the drop its own sideways speed instead.
Particle initSplashParticle(Vec3 pos, Vec3 carrierMotion, GameRandom& random);

// A piece of an item's icon breaking off, at rest, half the base size.
Particle initItemBreakParticle(Vec3 pos, uint8_t iconTile, GameRandom& random);

// The eight bubbles of a drowning breath, scattered up to a block around pos.
void spawnParticleBurst(EntityStore& store, Vec3 pos, Vec3 velocity, GameRandom& random);

// A flame at rest: a hundredth of the base velocity, white, a few ticks longer.
Particle initFlameParticle(Vec3 pos, GameRandom& random);

// A spark leaping from a lava surface: most of the base sideways speed, a
// fresh upward one, a random scale and a long life.
Particle initLavaParticle(Vec3 pos, GameRandom& random);

// A portal swirl: the base particle given exactly this velocity, purple,
// on one of the eight portal tiles, remembering where it started.
Particle initPortalParticle(Vec3 pos, Vec3 velocity, GameRandom& random);

// A rain drop splashing on the ground: like a splash drop, on one of the
// four tiles before the splash tiles.
Particle initRainParticle(Vec3 pos, GameRandom& random);

// A mob spawner's effect at the position: one smoke and one flame particle.
void spawnSpawnerParticles(World& world, Vec3 pos, GameRandom& random);

} // namespace quarrow
