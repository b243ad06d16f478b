// The entity pass of the scene: every entity of the client's world filled
// into one batch per texture, kind by kind in a fixed order, then each
// batch drawn with one draw call, whatever the number of entities. Only
// mobs wholly outside the view are culled; shadows fade with distance by
// themselves.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <span>

#include "client/render/chunk_meshes.h"
#include "client/render/matrix.h"
#include "client/render/mesh.h"
#include "client/render/mob_pass.h"
#include "core/records/mob_record.h"
#include "core/types.h"

namespace quarrow {

struct AppState;
struct FacingEye;
struct RemotePlayer;

// The other players a frame draws, in arrival order: those the server
// showed while connected, none otherwise.
std::span<const RemotePlayer> remotePlayersToDraw(const AppState& app);

// Radius of the shadow under a mob of the kind.
float mobShadowRadius(MobKind kind);

struct EntityBatches {
    EntityBatches(std::pmr::memory_resource* memory, Vec3 camera);

    ModelBatch terrain;       // "terrain.png": blocks, block fragments, fire
    ModelBatch shadow;        // "misc/shadow.png", blended
    ModelBatch flash;         // untextured, blended over the TNT
    ModelBatch particles;     // "particles.png": particles and fishing hooks
    ModelBatch itemFragments; // "gui/items.png"
    ModelBatch projectiles;   // "gui/items.png": fireballs, snowballs, eggs
    ModelBatch itemIcons;     // "gui/items.png": dropped items that are items
    ModelBatch boats;         // "item/boat.png"
    ModelBatch cartContents;  // "terrain.png": the block in a chest or furnace cart
    ModelBatch cartBodies;    // "item/cart.png"
    ModelBatch paintings;     // "art/vu.png"
    ModelBatch arrows;        // "item/arrows.png"
    ModelBatch signBoards;    // "item/sign.png"
    ModelBatch signText;      // the font, drawn without depth writes or culling
    MobBatches mobs;

    size_t vertexCount() const;
};

// Everything the pass draws, from the world, the player's look and the
// options; no GL call. With a frustum (relative to the batches' camera),
// mobs wholly outside it are left out.
void fillEntityBatches(EntityBatches& batches, AppState& app, float partialTick,
                       const FrustumPlanes* frustum = nullptr);

// The fill, and with the eye the scene draws through (relative to the
// batches' camera) the mobs' hidden faces left out and, from the batches
// drawn culled, the triangles that face away; no GL call. The eye must
// outlive the batches.
void prepareEntityBatches(EntityBatches& batches, AppState& app, float partialTick, const FrustumPlanes* frustum,
                          const FacingEye* facing);

// The same in parts that fill batches no other part fills, so that parts
// may run side by side: part 0 is every entity but the mobs, each other a
// run of mob kinds. The mobs' hidden faces are set before any part runs.
size_t entityFillParts();
void prepareEntityPart(EntityBatches& batches, AppState& app, float partialTick, const FrustumPlanes* frustum,
                       const FacingEye* facing, size_t part);

// The prepared batches drawn, then the players and fishing lines, with the
// same eye; called and returns as renderEntityPass.
void drawEntityBatches(AppState& app, const EntityBatches& batches, Vec3 camera, float partialTick,
                       const FacingEye* facing);

// The scene's entity pass, prepared and drawn on this thread: called with
// the resting state and face culling on, returns with both as they were.
// With the view the scene draws through (relative to `camera`), the batches
// drawn culled leave out their back faces before the driver sees them.
void renderEntityPass(AppState& app, Vec3 camera, float partialTick, const FrustumPlanes* frustum = nullptr,
                      const Mat4* view = nullptr);

} // namespace quarrow
