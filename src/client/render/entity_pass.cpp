/*
 * Turns the world's entities into vertex batches, grouped by texture and GL state, and then draws
 * them. Filling is cut into parts: part 0 takes everything but the mobs' own models, and each
 * later part takes one run of mobs, so that EntityFill can spread them over threads while
 * renderEntityPass does them in turn. Back faces of mobs must be marked hidden before the first
 * mob run is filled, while the other batches are thinned after their fill. Drawing starts with the
 * terrain texture bound, and each step that binds another puts it back for the next.
 */
#include "client/render/entity_pass.h"

#include <algorithm>
#include <optional>

#include "client/app/app_state.h"
#include "client/app/server_session.h"
#include "client/render/back_faces.h"
#include "client/render/block_mesher.h"
#include "client/render/block_shapes.h"
#include "client/render/entity_renderers.h"
#include "client/render/fishing_line.h"
#include "client/render/gl_procs.h"
#include "client/render/particle_draw.h"
#include "client/render/player_model.h"
#include "client/render/sign_models.h"
#include "client/render/vehicle_models.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr float kItemShadowRadius = 0.15f;
constexpr float kItemShadowOpacity = 0.75f;
constexpr float kFireballSize = 2.0f;
constexpr float kThrowableSize = 0.5f;

// Blocks being moved by pistons, each meshed where its move has taken it.
void fillMovingBlocks(ModelBatch& terrain, AppState& app, float partialTick) {
    World& world = app.world;
    MeshSettings settings;
    // A block between two cells does not sit flush with its neighbours, so they cannot decide
    // which of its faces are hidden.
    settings.drawAllFaces = true;
    // Unit steps by facing number: 0 and 1 go down and up, 2 and 3 along z, 4 and 5 along x, the
    // negative direction first.
    static constexpr std::array<std::array<int, 3>, 6> kFacing{
        {{0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}}};
    for (const auto& [pos, move] : world.pistonMoves) {
        if (move.blockId == 0 || move.blockId == block::kMovingPiston) continue;
        // Blends the last two ticks' progress: from 0 to 0.5 at a partial tick of 0.5 gives 0.25.
        // The cap at 1 keeps the block from running past its current progress.
        const float p = move.previousProgress + std::min(partialTick, 1.0f) * (move.progress - move.previousProgress);
        if (p >= 1) continue;
        // The offset from pos along the facing, which shrinks to 0 as the move ends. At p = 0.25
        // an extending block is drawn at -0.75, still mostly in the cell behind, and a retracting
        // one at 0.75.
        const float k = move.extending ? p - 1 : 1 - p;
        // The remainder keeps the index inside the table: a facing of 7 reads entry 1.
        const auto& d = kFacing[move.facing % 6];
        const Float3 own = terrain.relative({double(pos.x), double(pos.y), double(pos.z)});
        const Float3 at{own.x + k * float(d[0]), own.y + k * float(d[1]), own.z + k * float(d[2])};
        // The shift rounds down for negative positions too: x = -1 lies in chunk -1, and the mask
        // below gives it column 15 there.
        const ChunkCache cache = buildChunkCache(world, pos.x >> 4, pos.z >> 4);
        // The middle climate stands in when the block's chunk is not loaded.
        double temperature = 0.5, humidity = 0.5;
        if (const Chunk* chunk = chunkAt(world, pos)) {
            const auto column = size_t(columnIndex(pos.x & 15, pos.z & 15));
            temperature = chunk->temperature[column];
            humidity = chunk->humidity[column];
        }
        // The head takes this path for the first half of its move; from p = 0.5 on, an extending
        // one is meshed like any other moved block.
        if (move.blockId == block::kPistonHead && p < 0.5f) {
            meshPistonHead({terrain.builder, cache, move.blockId, move.metadata, pos, at, settings}, 0.5f);
        } else if (move.source && !move.extending) {
            // A retracting piston is drawn in two pieces: the head slides at the moving position
            // while the base stays in its own cell. The head's metadata is the facing, plus 8 for
            // a sticky piston, so facing 3 gives 11.
            const uint8_t head = uint8_t(move.facing | (move.blockId == block::kStickyPiston ? 8 : 0));
            meshPistonHead({terrain.builder, cache, block::kPistonHead, head, pos, at, settings},
                           p < 0.5f ? 1.0f : 0.5f);
            meshBlock(terrain.builder, cache, move.blockId, uint8_t(move.metadata | 8), pos, own, app.colorMaps,
                      temperature, humidity, settings);
        } else {
            meshBlock(terrain.builder, cache, move.blockId, move.metadata, pos, at, app.colorMaps, temperature,
                      humidity, settings);
        }
    }
}

// The batches drawn with back faces culled, all but the sign text and the mobs.
constexpr std::array<ModelBatch EntityBatches::*, 13> kCulledBatches{
    &EntityBatches::terrain,       &EntityBatches::shadow,      &EntityBatches::flash,     &EntityBatches::particles,
    &EntityBatches::itemFragments, &EntityBatches::projectiles, &EntityBatches::itemIcons, &EntityBatches::boats,
    &EntityBatches::cartContents,  &EntityBatches::cartBodies,  &EntityBatches::paintings, &EntityBatches::arrows,
    &EntityBatches::signBoards};

// A batch with its own texture; "terrain.png" is bound again after it.
void drawWithTexture(AppState& app, const ModelBatch& batch, TextureId texture) {
    // Returning before the bind leaves the terrain texture in place, which the next batch may rely
    // on.
    if (batch.builder.empty()) return;
    bindTexture2d(app.textures[texture].id);
    {
        const FixedProgramScope fixed(app.shader, app.fixedPrograms);
        drawStreamed(app.entityStream, batch.builder);
    }
    bindTexture2d(app.textures[TextureId::Terrain].id);
}

// Every entity but the mobs.
void fillEntitiesButMobs(EntityBatches& out, AppState& app, float pt) {
    World& world = app.world;
    EntityStore& e = world.entities;
    // A player must exist by the time a fill runs: the pickup effects fly towards it and the
    // sprites turn by its yaw and pitch.
    const PlayerEntity& player = *app.player;
    const bool fancy = app.options.fancyGraphics;
    // One growth for the batches whose size the lists tell; crowds would
    // otherwise copy them over and over in the frame arena.
    const auto reserve = [](ModelBatch& b, size_t quads) {
        // A quad is four corners and two triangles, so 10 quads reserve 40 vertices and 60
        // indices.
        b.builder.vertices.reserve(quads * 4);
        b.builder.indices.reserve(quads * 6);
    };
    // These counts include dead entities that are skipped further down, so a batch may reserve
    // more than it uses.
    reserve(out.particles, e.particles.size() + e.fishingHooks.size());
    reserve(out.itemIcons, e.items.size() + e.pickupEffects.size());
    reserve(out.cartBodies, e.minecarts.size() * kMinecartBoxes.size() * 6);
    reserve(out.boats, e.boats.size() * kBoatBoxes.size() * 6);
    // Each item is offered to the block renderer here and to the icon renderer further down, as
    // the two write to batches with different textures.
    for (const ItemEntity& item : e.items) {
        renderDroppedBlockItem(out.terrain, world, item, pt);
        if (fancy) renderShadow(out.shadow, world, item.base, kItemShadowRadius, kItemShadowOpacity, pt);
    }
    if (fancy) {
        // Mob shadows, like the mobs' fire below, are filled here and not in the mob runs: the
        // shadow and terrain batches belong to this part, and a second thread writing to them
        // would race with it.
        for (const MobEntry& mob : e.mobs)
            renderShadow(out.shadow, world, mob.mob->base, mobShadowRadius(mob.kind()), 1.0f, pt);
    }
    for (const PickupEffect& effect : e.pickupEffects)
        renderDroppedBlockItem(out.terrain, world, pickupEffectItem(effect, player.base.prevPos, player.base.pos, pt),
                               pt);
    for (const FallingBlock& block : e.fallingBlocks) renderFallingBlock(out.terrain, world, block, pt);
    for (const PrimedTnt& tnt : e.primedTnt) {
        renderPrimedTnt(out.terrain, world, tnt, pt);
        renderTntFlash(out.flash, tnt, pt);
    }
    fillMovingBlocks(out.terrain, app, pt);
    // Worked out once from the player's view, so all camera-facing sprites of this fill share the
    // same axes.
    const BillboardBasis basis = billboardBasis(player.yaw, player.pitch);
    for (const Particle& p : e.particles) {
        // The batch decides the texture at drawing: block fragments sample the terrain, item
        // fragments the item icons, and the rest the particle sheet.
        ModelBatch& batch = p.kind == ParticleKind::BlockFragment  ? out.terrain
                            : p.kind == ParticleKind::ItemFragment ? out.itemFragments
                                                                   : out.particles;
        renderParticle(batch, p, entityBrightness(world, p.pos, p.height), basis, pt);
    }
    for (const FishingHookEntity& hook : e.fishingHooks)
        if (!hook.dead) renderFishingHook(out.particles, world, hook, basis, pt);
    // A fireball is the snowball's icon at four times the size of a thrown one, with flames added
    // to the terrain batch.
    for (const FireballEntity& ball : e.fireballs) {
        if (ball.dead) continue;
        renderProjectileSprite(out.projectiles, ball.base, item::kSnowball, kFireballSize, basis, pt);
        renderEntityFire(out.terrain, ball.base, basis, pt);
    }
    for (const ThrowableEntity& t : e.throwables)
        if (!t.dead)
            renderProjectileSprite(out.projectiles, t.base, t.isSnowball ? item::kSnowball : item::kEgg, kThrowableSize,
                                   basis, pt);
    for (const MobEntry& mob : e.mobs)
        if (mob.mob->fireTicks > 0) renderEntityFire(out.terrain, mob.mob->base, basis, pt);
    for (const MinecartEntity& cart : e.minecarts)
        if (!cart.dead) renderMinecart(out.cartBodies, out.cartContents, world, cart, pt);
    for (const BoatEntity& boat : e.boats)
        if (!boat.dead) renderBoat(out.boats, world, boat, pt);
    for (const ItemEntity& item : e.items) renderItemIconSprite(out.itemIcons, world, item, player.yaw, pt);
    for (const PickupEffect& effect : e.pickupEffects)
        renderItemIconSprite(out.itemIcons, world, pickupEffectItem(effect, player.base.prevPos, player.base.pos, pt),
                             player.yaw, pt);
    for (const PaintingEntity& painting : e.paintings) renderPainting(out.paintings, world, painting);
    for (const ArrowEntity& arrow : e.arrows)
        if (!arrow.dead) renderArrow(out.arrows, world, arrow, pt);
    renderWorldSigns(out.signBoards, out.signText, world, app.font);
}

} // namespace

// A kind without a case of its own, a newly added one included, gets 0.5.
float mobShadowRadius(MobKind kind) {
    switch (kind) {
    case MobKind::Pig:
    case MobKind::Sheep:
    case MobKind::Cow:
    case MobKind::Squid: return 0.7f;
    case MobKind::Chicken: return 0.3f;
    case MobKind::Slime: return 0.25f;
    case MobKind::Spider: return 1.0f;
    default: return 0.5f;
    }
}

// All batches allocate from the one resource, which must outlive them and, when parts are filled
// on several threads, must stand being called from them at once.
EntityBatches::EntityBatches(std::pmr::memory_resource* memory, Vec3 camera)
    : terrain{MeshBuilder(memory), camera}, shadow{MeshBuilder(memory), camera}, flash{MeshBuilder(memory), camera},
      particles{MeshBuilder(memory), camera}, itemFragments{MeshBuilder(memory), camera},
      projectiles{MeshBuilder(memory), camera}, itemIcons{MeshBuilder(memory), camera}, boats{MeshBuilder(memory),
                                                                                              camera},
      cartContents{MeshBuilder(memory), camera}, cartBodies{MeshBuilder(memory), camera}, paintings{MeshBuilder(memory),
                                                                                                    camera},
      arrows{MeshBuilder(memory), camera}, signBoards{MeshBuilder(memory), camera}, signText{MeshBuilder(memory),
                                                                                             camera},
      mobs(memory, camera) {}

size_t EntityBatches::vertexCount() const {
    size_t n = 0;
    // A batch added to the struct has to be named here as well, or its vertices go uncounted.
    for (const ModelBatch* b : {&terrain, &shadow, &flash, &particles, &itemFragments, &projectiles, &itemIcons, &boats,
                                &cartContents, &cartBodies, &paintings, &arrows, &signBoards, &signText})
        n += b->builder.vertices.size();
    return n + mobs.vertexCount();
}

// The span looks into the server session's own list, so it holds only while that session lives and
// the list is not resized. Without a server it is empty.
std::span<const RemotePlayer> remotePlayersToDraw(const AppState& app) {
    if (!app.server) return {};
    return app.server->remote.remotePlayers;
}

// Fills everything in one call and leaves the back faces in.
void fillEntityBatches(EntityBatches& out, AppState& app, float pt, const FrustumPlanes* frustum) {
    fillEntitiesButMobs(out, app, pt);
    fillMobBatches(out.mobs, app.world, pt, frustum);
}

// Part 0 and one part for each run of mobs: with 3 runs there are 4 parts, and run 2 is part 3.
size_t entityFillParts() { return 1 + mobFillRuns(); }

// Each part below entityFillParts() must be run exactly once per fill, in any order or side by
// side; running one twice would add its entities again.
void prepareEntityPart(EntityBatches& b, AppState& app, float partialTick, const FrustumPlanes* frustum,
                       const FacingEye* facing, size_t part) {
    if (part > 0) {
        fillMobRun(b.mobs, app.world, partialTick, frustum, part - 1);
        return;
    }
    fillEntitiesButMobs(b, app, partialTick);
    // Without an eye the batches stay whole and culling is left to GL.
    if (facing == nullptr) return;
    // The driver would drop the triangles that face away anyway, after
    // fetching and transforming their corners.
    for (ModelBatch EntityBatches::*member : kCulledBatches) {
        ModelBatch& batch = b.*member;
        if (batch.builder.empty()) continue;
        // Built on the batch's own memory resource: the move below can then hand the buffers over,
        // where differing resources would make it copy the elements.
        MeshBuilder kept(batch.builder.vertices.get_allocator().resource());
        keepFacingTriangles(batch.builder, *facing, kept);
        batch.builder = std::move(kept);
    }
}

void prepareEntityBatches(EntityBatches& b, AppState& app, float partialTick, const FrustumPlanes* frustum,
                          const FacingEye* facing) {
    // Comes before the loop because the mob runs fill the batches this sets up; EntityFill::start
    // keeps the same order.
    if (facing != nullptr) hideMobBackFaces(b.mobs, *facing, app.textures);
    for (size_t part = 0; part < entityFillParts(); ++part)
        prepareEntityPart(b, app, partialTick, frustum, facing, part);
}

// Expects blending off, and depth writes, culling, texturing and the alpha test on, since the
// steps below return to that state and not to whatever was set before.
void drawEntityBatches(AppState& app, const EntityBatches& b, Vec3 camera, float partialTick, const FacingEye* facing) {
    const GlProcs& g = gl();
    const ShaderProgram& shader = app.shader;
    if (!b.terrain.builder.empty()) drawStreamed(app.entityStream, b.terrain.builder);
    if (!b.shadow.builder.empty()) {
        bindTexture2d(app.textures[TextureId::Shadow].id);
        g.Enable(GL_BLEND);
        g.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Shadows are tested against the depth already drawn but write none, so they cannot hide
        // one another or anything drawn later.
        g.DepthMask(GL_FALSE);
        drawStreamed(app.entityStream, b.shadow.builder);
        g.DepthMask(GL_TRUE);
        g.Disable(GL_BLEND);
        bindTexture2d(app.textures[TextureId::Terrain].id);
    }
    if (!b.flash.builder.empty()) {
        // The flash is drawn without a texture or the alpha test; both are switched on again
        // afterwards because the batches that follow need them.
        g.Uniform1i(shader.textured, 0);
        g.Uniform1i(shader.alphaTest, 0);
        g.Uniform4f(shader.tint, 1, 1, 1, 1);
        g.Enable(GL_BLEND);
        g.BlendFunc(GL_SRC_ALPHA, GL_DST_ALPHA);
        drawStreamed(app.entityStream, b.flash.builder);
        g.Disable(GL_BLEND);
        g.Uniform1i(shader.textured, 1);
        g.Uniform1i(shader.alphaTest, 1);
    }
    drawWithTexture(app, b.particles, TextureId::Particles);
    drawWithTexture(app, b.itemFragments, TextureId::Items);
    drawWithTexture(app, b.projectiles, TextureId::Items);
    drawWithTexture(app, b.itemIcons, TextureId::Items);
    drawWithTexture(app, b.boats, TextureId::Boat);
    // What a cart carries uses the terrain texture, which the boats' draw has bound again or never
    // replaced, so no bind is needed.
    if (!b.cartContents.builder.empty()) drawStreamed(app.entityStream, b.cartContents.builder);
    drawWithTexture(app, b.cartBodies, TextureId::Cart);
    drawWithTexture(app, b.paintings, TextureId::Paintings);
    drawWithTexture(app, b.arrows, TextureId::Arrows);
    drawWithTexture(app, b.signBoards, TextureId::Sign);
    if (!b.signText.builder.empty()) {
        bindTexture2d(app.font.texture);
        g.Disable(GL_CULL_FACE);
        // The letters lie against their boards, so they are tested for depth but leave none
        // behind.
        g.DepthMask(GL_FALSE);
        drawStreamed(app.entityStream, b.signText.builder); // drawn from both sides
        g.DepthMask(GL_TRUE);
        g.Enable(GL_CULL_FACE);
        bindTexture2d(app.textures[TextureId::Terrain].id);
    }
    drawMobBatches(app, b.mobs);
    drawPlayers(app, camera, partialTick, facing); // turns culling on again
    drawFishingLines(app, camera, partialTick);
}

// Fills and draws on the calling thread, with the batches in the frame arena. A null view gives no
// eye, and then no back faces are removed before drawing.
void renderEntityPass(AppState& app, Vec3 camera, float partialTick, const FrustumPlanes* frustum, const Mat4* view) {
    EntityBatches b(app.frameArena.memory(), camera);
    const std::optional<FacingEye> eye = view != nullptr ? std::optional(facingEyeOf(*view)) : std::nullopt;
    // Points into the local eye, which outlives both calls below.
    const FacingEye* facing = eye ? &*eye : nullptr;
    prepareEntityBatches(b, app, partialTick, frustum, facing);
    drawEntityBatches(app, b, camera, partialTick, facing);
}

} // namespace quarrow
