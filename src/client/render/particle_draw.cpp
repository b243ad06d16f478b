/*
 * Builds one textured, lit quad for one particle. renderParticle blends the position between two
 * ticks, takes size and brightness from the two curve functions, picks a square of the texture
 * sheet and adds the quad to the batch. The curves depend only on the particle and their
 * arguments, so particles can be added in any order.
 */
#include "client/render/particle_draw.h"

#include <algorithm>
#include <cmath>

namespace quarrow {

namespace {

// These are 0.999 of 1/64 and of 1/16, so a quad's far edge stops just short of the neighbouring
// texels.
constexpr float kFragmentSide = 0.015609375f;
constexpr float kTileSide = 0.0624375f;

// How far through its life the particle is; a particle without a life is at its end.
float lifeShare(const Particle& p, float partialTick) {
    return p.life > 0 ? (float(p.age) + partialTick) / float(p.life) : 1.0f;
}

// The second clamp keeps the byte conversion in range when the light is above 1. Colour 0.5 with
// tint 255 in full light gives 127.5, cut to 127.
uint8_t channel(float colour, uint8_t tint, float b) {
    // A note's colour can lie below 0: bytes come from 0..1 only.
    const float v = std::clamp(colour, 0.0f, 1.0f) * float(tint) / 255 * b * 255;
    return uint8_t(std::clamp(v, 0.0f, 255.0f));
}

} // namespace

float particleSizeCurve(const Particle& p, float partialTick) {
    const float r = lifeShare(p, partialTick);
    switch (p.kind) {
    case ParticleKind::Smoke:
    case ParticleKind::Dust:
    case ParticleKind::Heart:
    // Grows to full size within the first 1/32 of its life: with a life of 64 ticks, by age 2.
    case ParticleKind::Note: return std::clamp(32 * r, 0.0f, 1.0f);
    // The share can pass 1 in the last partial tick; without the floor the size would turn
    // negative.
    case ParticleKind::Lava: return std::max(0.0f, 1 - r * r);
    case ParticleKind::Flame: return 1 - 0.5f * r * r;
    case ParticleKind::Portal: return 1 - (1 - r) * (1 - r);
    default: return 1;
    }
}

float particleBrightness(const Particle& p, float b, float partialTick) {
    switch (p.kind) {
    case ParticleKind::Lava: return 1;
    case ParticleKind::Flame: {
        const float t = std::clamp(lifeShare(p, partialTick), 0.0f, 1.0f);
        return b * t + (1 - t);
    }
    case ParticleKind::Portal: {
        // Whole ticks only, so this steps once per tick. The fourth power holds the change back:
        // at half life the light still has 15/16 of the weight.
        const float q = p.life > 0 ? float(p.age) / float(p.life) : 1.0f;
        const float q4 = q * q * q * q;
        return b * (1 - q4) + q4;
    }
    default: return b;
    }
}

void renderParticle(ModelBatch& batch, const Particle& p, float b, const BillboardBasis& q, float partialTick) {
    const Float3 c = batch.relative(lerpPosition(p.prevPos, p.pos, partialTick));
    const float s = p.scale * 0.1f * particleSizeCurve(p, partialTick);
    // Tiles count along rows of 16: tile 37 is column 5, row 2, at (0.3125, 0.125).
    float u0 = float(p.tile % 16) / 16, v0 = float(p.tile / 16) / 16, side = kTileSide;
    // Fragments show a quarter-wide piece of their tile, moved by the jitter in quarters; a jitter
    // from 0 to 3 stays within the tile.
    if (p.kind == ParticleKind::BlockFragment || p.kind == ParticleKind::ItemFragment) {
        u0 += p.jitterU / 64;
        v0 += p.jitterV / 64;
        side = kFragmentSide;
    }
    const float u1 = u0 + side, v1 = v0 + side;
    const float light = particleBrightness(p, b, partialTick);
    const std::array<uint8_t, 4> rgba{channel(p.red, p.tint[0], light), channel(p.green, p.tint[1], light),
                                      channel(p.blue, p.tint[2], light), 255};
    const uint32_t color = uint32_t(rgba[0]) | uint32_t(rgba[1]) << 8 | uint32_t(rgba[2]) << 16 | 0xFF000000u;
    // Opposite corners take the same offset with opposite signs, so the quad stays centred on the
    // particle at any size.
    addQuad(batch.builder,
            {{{c.x - q.a * s - q.c * s, c.y - q.e * s, c.z - q.b * s - q.d * s},
              {c.x - q.a * s + q.c * s, c.y + q.e * s, c.z - q.b * s + q.d * s},
              {c.x + q.a * s + q.c * s, c.y + q.e * s, c.z + q.b * s + q.d * s},
              {c.x + q.a * s - q.c * s, c.y - q.e * s, c.z + q.b * s - q.d * s}}},
            {{{u0, v1}, {u0, v0}, {u1, v0}, {u1, v1}}}, {color, color, color, color});
}

} // namespace quarrow
