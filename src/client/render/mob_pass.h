// The mobs' share of the entity pass: one batch per mob texture, filled by
// one step per kind in a fixed kind order (each step walking the whole mob
// list for the mobs of its kind), then drawn in a fixed batch order with
// face culling off. A mob whose whole model, with room for its limbs, lies
// outside the view frustum may be left out: it cannot change a pixel.
#pragma once

#include <array>
#include <cstddef>
#include <memory_resource>
#include <span>

#include "client/render/chunk_meshes.h"
#include "client/render/mesh.h"
#include "core/records/mob_record.h"
#include "core/types.h"

namespace quarrow {

struct AppState;
struct FacingEye;
struct TextureSet;
struct World;

struct MobBatches {
    MobBatches(std::pmr::memory_resource* memory, Vec3 camera);
    MobBatches(const MobBatches&) = delete;
    MobBatches& operator=(const MobBatches&) = delete;

    ModelBatch pig;         // "mob/pig.png"
    ModelBatch saddle;      // "mob/saddle.png"
    ModelBatch sheep;       // "mob/sheep.png"
    ModelBatch sheepWool;   // "mob/sheep_fur.png"
    ModelBatch cow;         // "mob/cow.png"
    ModelBatch chicken;     // "mob/chicken.png"
    ModelBatch wolf;        // "mob/wolf.png"
    ModelBatch wolfTame;    // "mob/wolf_tame.png"
    ModelBatch wolfAngry;   // "mob/wolf_angry.png"
    ModelBatch squid;       // "mob/squid.png"
    ModelBatch ghast;       // "mob/ghast.png"
    ModelBatch ghastFire;   // "mob/ghast_fire.png"
    ModelBatch spider;      // "mob/spider.png"
    ModelBatch spiderEyes;  // "mob/spider_eyes.png", blended
    ModelBatch skeleton;    // "mob/skeleton.png"
    ModelBatch skeletonBow; // "gui/items.png"
    ModelBatch creeper;     // "mob/creeper.png"
    ModelBatch zombie;      // "mob/zombie.png": zombies and giants
    ModelBatch pigZombie;   // "mob/pigzombie.png"
    ModelBatch slimeInner;  // "mob/slime.png"
    ModelBatch slimeOuter;  // "mob/slime.png", blended

    // Every batch, in the order they are drawn.
    std::span<ModelBatch* const> all() { return all_; }
    size_t vertexCount() const;

private:
    std::array<ModelBatch*, 21> all_;
};

// One kind's drawing of one mob of that kind.
using MobStep = void (*)(MobBatches& batches, World& world, const MobBase& mob, float partialTick);

// A batch a kind's step fills and how many boxes each mob adds to it: the
// batch grows once for all the mobs of the kind in view.
struct MobBatchUse {
    ModelBatch MobBatches::*batch = nullptr;
    size_t boxes = 0;
};

struct MobKindStep {
    MobKind kind;
    MobStep step; // empty: the kind is not drawn
    std::array<MobBatchUse, 2> uses{};
};
// The kind steps in the order they run.
std::span<const MobKindStep> mobKindSteps();

// Half the edge of a cube about the mob's middle that holds its whole
// model in any pose, tipped over or swollen.
double mobModelReach(const MobBase& mob);

// Every step over the world's mob list; with a frustum (eye-relative, as
// the batches' camera) mobs wholly outside it are skipped.
void fillMobBatches(MobBatches& batches, World& world, float partialTick, const FrustumPlanes* frustum);

// The same in runs of kind steps, each filling batches no other run fills:
// runs may be filled side by side, in any order, with the same result.
size_t mobFillRuns();
void fillMobRun(MobBatches& batches, World& world, float partialTick, const FrustumPlanes* frustum, size_t run);

// Lets each batch's boxes leave out the faces they hide from the eye, by
// the opacity of the batch's texture; both must outlive the batches.
void hideMobBackFaces(MobBatches& batches, const FacingEye& eye, const TextureSet& textures);

// Culling off, then each batch that holds vertices with its texture, the
// spider's eyes and the slime's outer layer blended; "terrain.png" is bound
// after each. Culling stays off for the players drawn after the mobs.
void drawMobBatches(AppState& app, const MobBatches& batches);

} // namespace quarrow
