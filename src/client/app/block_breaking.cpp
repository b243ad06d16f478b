/*
 * A dig becomes particles here by way of a hook. The tick step builds the player's actions, adds a
 * callback and runs the core's digging, which reports the hit face and block id back through it.
 * The callback shapes a fragment from the block's bounds, metadata and tint as the world holds
 * them at that moment, and draws its place and motion from the world's random sequence.
 */
#include "client/app/block_breaking.h"

#include "client/app/app_state.h"
#include "client/render/block_tint.h"
#include "core/entity/world_effects.h"
#include "core/player/attack_dig.h"
#include "core/world/collision.h"
#include "core/world/particles.h"

namespace quarrow {

namespace {

constexpr double kFaceGap = 0.1;       // the fragment starts this far off the face
constexpr double kSlow = double(0.2f); // the fragment's share of the base particle's speed
constexpr float kFragmentScale = 0.5f * 0.6f;
constexpr float kFragmentShade = 0.6f;
constexpr double kFragmentSize = 0.12;
constexpr uint8_t kCropsFirstTile = 88;

// Crops pick a tile by growth, so metadata 7 gives 88 + 7 = 95; blocks outside the two special
// shapes use face 0's texture whatever their metadata.
uint8_t fragmentTile(uint8_t id, uint8_t metadata) {
    const BlockInfo& info = blockInfo(id);
    if (info.renderType == RenderType::Crops) return uint8_t(kCropsFirstTile + (metadata & 15));
    if (info.renderType == RenderType::Cross) return spriteTextureIndex(id, metadata);
    return info.faceTextures[0];
}

} // namespace

Particle digParticle(World& world, const ColorMaps& colors, const BlockHit& hit, uint8_t id) {
    const BlockPos p = hit.pos;
    const uint8_t metadata = blockMetadataAt(world, p);
    const ShapeBox b = blockShapeBounds(id, metadata);
    // On a full block at x = 10 this gives 10.1 up to 10.9, a gap clear of both edges.
    const auto across = [&](int32_t at, float lo, float hi) {
        return at + double(lo) + kFaceGap + world.random.nextDouble() * (double(hi) - double(lo) - 2 * kFaceGap);
    };
    // All three axes draw a random number, though a face from 0 to 5 then overwrites one of them,
    // so the sequence advances equally for every face.
    double x = across(p.x, b.minX, b.maxX);
    double y = across(p.y, b.minY, b.maxY);
    double z = across(p.z, b.minZ, b.maxZ);
    switch (hit.face) {
    case 0: y = p.y + double(b.minY) - kFaceGap; break;
    case 1: y = p.y + double(b.maxY) + kFaceGap; break;
    case 2: z = p.z + double(b.minZ) - kFaceGap; break;
    case 3: z = p.z + double(b.maxZ) + kFaceGap; break;
    case 4: x = p.x + double(b.minX) - kFaceGap; break;
    case 5: x = p.x + double(b.maxX) + kFaceGap; break;
    default: break;
    }
    Particle f = initParticle({x, y, z}, {}, world.random);
    // The 0.1 of lift is taken out before slowing and put back after: an upward 0.3 becomes about
    // 0.2 * 0.2 + 0.1 = 0.14.
    f.motion = {f.motion.x * kSlow, (f.motion.y - 0.1) * kSlow + 0.1, f.motion.z * kSlow};
    f.width = f.height = kFragmentSize;
    f.scale *= kFragmentScale;
    f.red = f.green = f.blue = kFragmentShade;
    f.kind = ParticleKind::BlockFragment;
    f.tint = blockTint(world, colors, id, p);
    f.tile = fragmentTile(id, metadata);
    return f;
}

Result<void> updateBlockBreaking(AppState& app) {
    if (!app.attackHeld) {
        app.actions.dig = {};
        return kOk;
    }
    PlayerActions actions = playerActions(app);
    actions.digParticle = [&app](const BlockHit& hit, uint8_t id) -> Result<void> {
        appendParticle(app.world.entities, digParticle(app.world, app.colorMaps, hit, id));
        return kOk;
    };
    TRY(continueDigging(actions));
    // Runs after the digging so that the effects of this tick's dig go out in the same tick; an
    // error from the digging returns before it.
    return drainWorldEffects(app.world);
}

} // namespace quarrow
