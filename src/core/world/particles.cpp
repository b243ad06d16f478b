/*
 * Builds particle records in layers: each kind starts from initParticle, then scales or replaces
 * motion, scale, life, colour and tile. Replacing a field doesn't save the draw the base already
 * spent on it, so leaving out a value that looks wasted would shift every later number from the
 * same random. The init functions only return a record; the two spawn functions also append theirs
 * to an entity store.
 */
#include "core/world/particles.h"

#include <cmath>

#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/saturate.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

// Dust and explosion particles use this tile too, and differ from smoke by kind, colour and
// motion.
constexpr uint8_t kSmokeTile = 7;
constexpr uint8_t kBubbleTile = 32;
constexpr uint8_t kHeartTile = 80;
constexpr int32_t kHeartLife = 16;
constexpr int kBurstBubbles = 8;
// The first of kSplashTiles consecutive tiles, so splashes use 20 to 23.
constexpr uint8_t kFirstSplashTile = 20;
constexpr int32_t kSplashTiles = 4;
constexpr double kSplashSize = 0.01;
constexpr uint8_t kFlameTile = 48;
constexpr uint8_t kLavaTile = 49;
constexpr int32_t kPortalTiles = 8;
// Also counted with kSplashTiles, giving tiles 19 to 22.
constexpr uint8_t kFirstRainTile = 19;

} // namespace

Particle initParticle(Vec3 pos, Vec3 velocity, GameRandom& random) {
    Particle p;
    // Each axis gets a spread of up to 0.4 either way. A braced list is evaluated left to right,
    // which fixes the draws in the order x, y, z.
    Vec3 v{velocity.x + (random.nextFloat() * 2.0 - 1.0) * 0.4, velocity.y + (random.nextFloat() * 2.0 - 1.0) * 0.4,
           velocity.z + (random.nextFloat() * 2.0 - 1.0) * 0.4};
    double d1 = random.nextDouble();
    double d2 = random.nextDouble();
    // Between 0.15 and 0.45. The given velocity therefore steers only the direction: with both
    // draws at 0.5 the speed is 0.3, and the motion before the lift is 0.12 long.
    double speed = (d1 + d2 + 1.0) * 0.15;
    double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Guards the division. A zero vector stays at zero and gets no lift either.
    if (len > 0) {
        v = {v.x / len * speed * 0.4, v.y / len * speed * 0.4 + 0.1, v.z / len * speed * 0.4};
    }
    p.jitterU = random.nextFloat() * 3.0f;
    p.jitterV = random.nextFloat() * 3.0f;
    p.scale = (random.nextFloat() * 0.5f + 0.5f) * 2.0f;
    // From 4 to about 40, mostly short: a draw of 0.5 gives 4 / 0.55, cut to 7.
    p.life = static_cast<int32_t>(4.0f / (random.nextFloat() * 0.9f + 0.1f));
    p.pos = pos;
    p.prevPos = pos;
    p.motion = v;
    p.width = 0.2;
    p.height = 0.2;
    return p;
}

Particle initSmokeParticle(Vec3 pos, Vec3 velocity, GameRandom& random, float size) {
    Particle p = initParticle(pos, {}, random);
    // The velocity is added here and not handed to the base, which would have rescaled it to a
    // random speed.
    p.motion = {p.motion.x * 0.1 + velocity.x, p.motion.y * 0.1 + velocity.y, p.motion.z * 0.1 + velocity.z};
    const float grey = random.nextFloat() * 0.3f;
    p.red = p.green = p.blue = grey;
    p.scale *= 0.75f * size;
    const int32_t life = saturatingCast<int32_t>(8.0 / (random.nextDouble() * 0.8 + 0.2));
    // The life is cut to a whole number before size scales it: a draw of 0.5 gives 13, and size
    // 2.5 makes that 32.
    p.life = size == 1.0f ? life : saturatingCast<int32_t>(static_cast<float>(life) * size);
    p.kind = ParticleKind::Smoke;
    p.tile = kSmokeTile;
    return p;
}

Particle initDustParticle(Vec3 pos, float red, float green, float blue, GameRandom& random) {
    Particle p = initParticle(pos, {}, random);
    p.motion = {p.motion.x * 0.1, p.motion.y * 0.1, p.motion.z * 0.1};
    p.scale *= 0.75f;
    const float shade = random.nextFloat() * 0.4f + 0.6f;
    // Only an exact 0 is replaced, so a colour without visible red needs a tiny value instead.
    if (red == 0) red = 1;
    // One shade of 0.6 to 1 is shared by the three channels, then each varies by its own 0.8 to 1,
    // so the hue drifts slightly between particles.
    p.red = shade * red * (random.nextFloat() * 0.2f + 0.8f);
    p.green = shade * green * (random.nextFloat() * 0.2f + 0.8f);
    p.blue = shade * blue * (random.nextFloat() * 0.2f + 0.8f);
    p.life = saturatingCast<int32_t>(8.0 / (random.nextDouble() * 0.8 + 0.2));
    p.kind = ParticleKind::Dust;
    p.tile = kSmokeTile;
    return p;
}

Particle initHeartParticle(Vec3 pos, GameRandom& random) {
    Particle p = initParticle(pos, {}, random);
    // The lift is added after the damping; scaled with the rest it would all but vanish.
    p.motion = {p.motion.x * 0.01, p.motion.y * 0.01 + 0.1, p.motion.z * 0.01};
    p.life = kHeartLife;
    p.scale *= 1.5f;
    p.kind = ParticleKind::Heart;
    p.tile = kHeartTile;
    return p;
}

Particle initBubbleParticle(Vec3 pos, Vec3 velocity, GameRandom& random) {
    Particle p = initParticle(pos, velocity, random);
    p.kind = ParticleKind::Bubble;
    p.tile = kBubbleTile;
    p.width = p.height = 0.02;
    p.scale *= random.nextFloat() * 0.6f + 0.2f;
    // Replaces the base motion altogether: a fifth of the given velocity, plus at most 0.02 either
    // way on each axis.
    p.motion.x = velocity.x * 0.2 + (random.nextFloat() * 2.0 - 1.0) * 0.02;
    p.motion.y = velocity.y * 0.2 + (random.nextFloat() * 2.0 - 1.0) * 0.02;
    p.motion.z = velocity.z * 0.2 + (random.nextFloat() * 2.0 - 1.0) * 0.02;
    p.life = saturatingCast<int32_t>(8.0 / (random.nextDouble() * 0.8 + 0.2));
    return p;
}

Particle initSplashParticle(Vec3 pos, Vec3 carrier, GameRandom& random) {
    Particle p = initParticle(pos, {}, random);
    p.motion.x *= 0.3;
    p.motion.z *= 0.3;
    p.motion.y = random.nextFloat() * 0.2 + 0.1;
    p.tile = static_cast<uint8_t>(kFirstSplashTile + random.nextInt(kSplashTiles));
    p.life = saturatingCast<int32_t>(8.0 / (0.2 + random.nextDouble() * 0.8));
    p.width = p.height = kSplashSize;
    p.kind = ParticleKind::Splash;
    // Comes last, after every draw, so a gliding carrier uses up as many random numbers as any
    // other. The comparison with 0 is exact: the slightest vertical motion keeps the random leap.
    if (carrier.y == 0 && (carrier.x != 0 || carrier.z != 0)) p.motion = {carrier.x, 0.1, carrier.z};
    return p;
}

// Draws nothing beyond the base, whose motion and life it keeps.
Particle initItemBreakParticle(Vec3 pos, uint8_t iconTile, GameRandom& random) {
    Particle p = initParticle(pos, {}, random);
    p.kind = ParticleKind::ItemFragment;
    p.tile = iconTile;
    p.scale /= 2;
    return p;
}

void spawnParticleBurst(EntityStore& store, Vec3 pos, Vec3 velocity, GameRandom& random) {
    for (int i = 0; i < kBurstBubbles; ++i) {
        // The difference of two draws lies between -1 and 1 and falls near 0 most often, so the
        // bubbles crowd around pos.
        const float dx = random.nextFloat() - random.nextFloat();
        const float dy = random.nextFloat() - random.nextFloat();
        const float dz = random.nextFloat() - random.nextFloat();
        appendParticle(store, initBubbleParticle({pos.x + dx, pos.y + dy, pos.z + dz}, velocity, random));
    }
}

Particle initExplosionParticle(Vec3 pos, Vec3 velocity, GameRandom& random) {
    Particle p = initParticle(pos, {}, random);
    // Unlike the base, this keeps the given speed in full, with at most 0.05 added or taken on
    // each axis.
    p.motion.x = velocity.x + (random.nextDouble() * 2.0 - 1.0) * 0.05;
    p.motion.y = velocity.y + (random.nextDouble() * 2.0 - 1.0) * 0.05;
    p.motion.z = velocity.z + (random.nextDouble() * 2.0 - 1.0) * 0.05;
    float grey = random.nextFloat() * 0.3f + 0.7f;
    p.red = p.green = p.blue = grey;
    float f = random.nextFloat();
    float g = random.nextFloat();
    // Between 1 and 7. The product of two draws favours small puffs: two draws of 0.5 give 2.5.
    p.scale = f * g * 6.0f + 1.0f;
    // From 18 to about 82: a draw of 0.5 gives 26, plus 2.
    p.life = static_cast<int32_t>(16.0f / (random.nextFloat() * 0.8f + 0.2f)) + 2;
    p.kind = ParticleKind::Explosion;
    p.tile = kSmokeTile;
    return p;
}

Particle initFlameParticle(Vec3 pos, GameRandom& random) {
    Particle flame = initParticle(pos, {}, random);
    flame.motion = {flame.motion.x * 0.01, flame.motion.y * 0.01, flame.motion.z * 0.01};
    // From 12 to about 44; the 4 is added after the cut to a whole number.
    flame.life = saturatingCast<int32_t>(8.0 / (random.nextDouble() * 0.8 + 0.2)) + 4;
    flame.red = flame.green = flame.blue = 1;
    flame.kind = ParticleKind::Flame;
    flame.tile = kFlameTile;
    return flame;
}

Particle initLavaParticle(Vec3 pos, GameRandom& random) {
    Particle p = initParticle(pos, {}, random);
    p.motion = {p.motion.x * 0.8, random.nextFloat() * 0.4 + 0.05, p.motion.z * 0.8};
    p.red = p.green = p.blue = 1;
    // A factor of 0.2 to 2.2 on a base scale of 1 to 2, so sparks differ widely in size.
    p.scale *= random.nextFloat() * 2.0f + 0.2f;
    p.life = saturatingCast<int32_t>(16.0 / (random.nextDouble() * 0.8 + 0.2));
    p.kind = ParticleKind::Lava;
    p.tile = kLavaTile;
    return p;
}

Particle initPortalParticle(Vec3 pos, Vec3 velocity, GameRandom& random) {
    Particle p = initParticle(pos, velocity, random);
    // Undoes the base's spread and rescaling, which still used up their draws.
    p.motion = velocity;
    p.origin = pos;
    p.life = 40 + random.nextInt(10);
    p.scale = random.nextFloat() * 0.2f + 0.5f;
    // One factor for all three channels varies the brightness but keeps the hue: 0.5 gives 0.45,
    // 0.15 and 0.5.
    const float c = random.nextFloat() * 0.6f + 0.4f;
    p.red = 0.9f * c;
    p.green = 0.3f * c;
    p.blue = c;
    p.kind = ParticleKind::Portal;
    p.tile = static_cast<uint8_t>(random.nextInt(kPortalTiles));
    return p;
}

Particle initRainParticle(Vec3 pos, GameRandom& random) {
    Particle p = initParticle(pos, {}, random);
    // The upward speed is drawn anew, 0.1 to 0.3, so the base's lift doesn't count.
    p.motion = {p.motion.x * 0.3, random.nextFloat() * 0.2 + 0.1, p.motion.z * 0.3};
    p.width = p.height = kSplashSize;
    p.life = saturatingCast<int32_t>(8.0 / (random.nextDouble() * 0.8 + 0.2));
    p.red = p.green = p.blue = 1;
    p.kind = ParticleKind::Rain;
    p.tile = static_cast<uint8_t>(kFirstRainTile + random.nextInt(kSplashTiles));
    return p;
}

void spawnSpawnerParticles(World& world, Vec3 pos, GameRandom& random) {
    // Smoke draws before flame. Swapping the two calls would give both particles other numbers
    // from the same random.
    appendParticle(world.entities, initSmokeParticle(pos, {}, random));
    appendParticle(world.entities, initFlameParticle(pos, random));
}

} // namespace quarrow
