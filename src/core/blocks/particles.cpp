/*
 * Builds particles with randomised motion, size, colour and lifetime. makeParticle supplies the
 * common base; the explosion and spawner variants call it with zero velocity and then scale or
 * replace fields. All draws come from the random source passed in, so adding, removing or moving
 * one shifts every value drawn after it.
 */
#include "core/blocks/particles.h"

#include <cmath>

#include "core/random.h"
#include "core/saturate.h"
#include "core/world/world.h"

namespace quarrow {

Particle makeParticle(Vec3 pos, Vec3 velocity, GameRandom& random) {
    Particle p;
    // Braces evaluate left to right, so the draws go to x, y and z in that order.
    Vec3 v{velocity.x + (random.nextFloat() * 2.0 - 1.0) * 0.4, velocity.y + (random.nextFloat() * 2.0 - 1.0) * 0.4,
           velocity.z + (random.nextFloat() * 2.0 - 1.0) * 0.4};
    double d1 = random.nextDouble();
    double d2 = random.nextDouble();
    double speed = (d1 + d2 + 1.0) * 0.15;
    double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Only the direction of v survives; its length becomes speed * 0.4, from 0.06 up to 0.18, plus
    // a lift of 0.1 on y. A zero vector has no direction and would divide by zero.
    if (len > 0) {
        v = {v.x / len * speed * 0.4, v.y / len * speed * 0.4 + 0.1, v.z / len * speed * 0.4};
    }
    p.jitterU = random.nextFloat() * 3.0f;
    p.jitterV = random.nextFloat() * 3.0f;
    p.scale = (random.nextFloat() * 0.5f + 0.5f) * 2.0f;
    // Lifetimes run from about 4 to 40, with short ones far more common.
    p.life = static_cast<int32_t>(4.0f / (random.nextFloat() * 0.9f + 0.1f));
    p.pos = pos;
    p.prevPos = pos;
    p.motion = v;
    p.width = 0.2;
    p.height = 0.2;
    return p;
}

Particle makeExplosionParticle(Vec3 pos, Vec3 velocity, GameRandom& random) {
    Particle p = makeParticle(pos, {}, random);
    // Replaces the motion from makeParticle, though the draws behind it have still been used up.
    p.motion.x = velocity.x + (random.nextDouble() * 2.0 - 1.0) * 0.05;
    p.motion.y = velocity.y + (random.nextDouble() * 2.0 - 1.0) * 0.05;
    p.motion.z = velocity.z + (random.nextDouble() * 2.0 - 1.0) * 0.05;
    float grey = random.nextFloat() * 0.3f + 0.7f;
    p.red = p.green = p.blue = grey;
    float f = random.nextFloat();
    float g = random.nextFloat();
    // The product of two draws favours small particles: 0.5 and 0.5 give 2.5 in a range from 1 to
    // 7.
    p.scale = f * g * 6.0f + 1.0f;
    p.life = static_cast<int32_t>(16.0f / (random.nextFloat() * 0.8f + 0.2f)) + 2;
    p.kind = ParticleKind::Explosion;
    p.tile = 7;
    return p;
}

void spawnSpawnerParticles(World& world, Vec3 pos, GameRandom& random) {
    Particle smoke = makeParticle(pos, {}, random);
    // Keeps a tenth of the base motion, lift included, so the smoke drifts slowly.
    smoke.motion = {smoke.motion.x * 0.1, smoke.motion.y * 0.1, smoke.motion.z * 0.1};
    const float grey = random.nextFloat() * 0.3f;
    smoke.red = smoke.green = smoke.blue = grey;
    smoke.life = saturatingCast<int32_t>(8.0 / (random.nextDouble() * 0.8 + 0.2));
    smoke.scale *= 0.75f;
    smoke.kind = ParticleKind::Smoke;
    smoke.tile = 7;
    world.entities.particles.push_back(smoke);

    Particle flame = makeParticle(pos, {}, random);
    // At a hundredth of the base motion the flame all but hangs in place.
    flame.motion = {flame.motion.x * 0.01, flame.motion.y * 0.01, flame.motion.z * 0.01};
    // Lasts about 12 to 44, four longer than the smoke's range of 8 to 40.
    flame.life = saturatingCast<int32_t>(8.0 / (random.nextDouble() * 0.8 + 0.2)) + 4;
    flame.red = flame.green = flame.blue = 1;
    flame.kind = ParticleKind::Flame;
    flame.tile = 48;
    world.entities.particles.push_back(flame);
}

} // namespace quarrow
