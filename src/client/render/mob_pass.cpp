/*
 * Gathers the world's mobs into one batch per texture layer and draws those batches in a fixed
 * order. Two tables drive it: kSteps says which function turns a kind of mob into geometry and
 * which batches it fills, and kDraws says which texture each batch takes and when it is drawn.
 * Filling goes run by run, where a run is a group of neighbouring steps that share a first batch;
 * it counts the mobs in view, reserves memory and then calls the steps. Drawing comes after
 * filling and sends the batches one after another through a single stream mesh.
 */
#include "client/render/mob_pass.h"

#include <algorithm>
#include <span>

#include "client/app/app_state.h"
#include "client/render/animated_mob_models.h"
#include "client/render/back_faces.h"
#include "client/render/entity_renderers.h"
#include "client/render/gl_procs.h"
#include "client/render/humanoid_mobs.h"
#include "client/render/lit_boxes.h"
#include "client/render/mob_models.h"
#include "client/render/model_box.h"
#include "client/render/texture_set.h"

namespace quarrow {

namespace {

// Skeleton, Zombie, Giant and PigZombie are drawn by the humanoid models.
constexpr MobStep kSkeletonStep = renderSkeletonStep;
constexpr MobStep kZombieStep = renderZombieStep;
constexpr MobStep kGiantStep = renderGiantStep;
constexpr MobStep kPigZombieStep = renderPigZombieStep;

using B = MobBatches;
// Each row gives a kind, its step and the boxes per mob to reserve for in each batch. The
// skeleton's bow is counted in quads, hence the division by the six faces of a box. Batches left
// out, such as the saddle's, simply grow as they fill. The giant has to stay directly after the
// zombie, because runs are found by comparing neighbouring rows.
constexpr std::array<MobKindStep, kMobKindCount> kSteps{{
    {MobKind::Pig, renderPigStep, {{{&B::pig, 6}}}},
    {MobKind::Cow, renderCowStep, {{{&B::cow, 9}}}},
    {MobKind::Chicken, renderChickenStep, {{{&B::chicken, 8}}}},
    {MobKind::Sheep, renderSheepStep, {{{&B::sheep, 6}, {&B::sheepWool, 6}}}},
    {MobKind::Slime, renderSlimeStep, {{{&B::slimeInner, 4}, {&B::slimeOuter, 1}}}},
    {MobKind::Squid, renderSquidStep, {{{&B::squid, 9}}}},
    {MobKind::Ghast, renderGhastStep, {{{&B::ghast, 10}}}},
    {MobKind::Wolf, renderWolfStep, {{{&B::wolf, 11}}}},
    {MobKind::Spider, renderSpiderStep, {{{&B::spider, 11}, {&B::spiderEyes, 11}}}},
    {MobKind::Skeleton, kSkeletonStep, {{{&B::skeleton, 6}, {&B::skeletonBow, kExtrudedSpriteQuads / 6}}}},
    {MobKind::Creeper, renderCreeperStep, {{{&B::creeper, 6}}}},
    {MobKind::Zombie, kZombieStep, {{{&B::zombie, 6}}}},
    {MobKind::Giant, kGiantStep, {{{&B::zombie, 6}}}},
    {MobKind::PigZombie, kPigZombieStep, {{{&B::pigZombie, 6}}}},
}};

// The kind steps in runs that no two write one batch in: a step that fills
// the previous step's first batch (the giant fills the zombie's) joins its run.
constexpr bool startsARun(size_t step) {
    // Step 0 is tested first so that the row before it is never read. Of the fourteen rows only
    // the giant's repeats its predecessor's first batch, which makes thirteen runs.
    return step == 0 || kSteps[step].uses[0].batch != kSteps[step - 1].uses[0].batch;
}
constexpr size_t kRunCount = [] {
    size_t count = 0;
    for (size_t i = 0; i < kSteps.size(); ++i) count += startsARun(i);
    return count;
}();
// Run r holds the steps from kRunStarts[r] up to kRunStarts[r + 1].
constexpr std::array<uint8_t, kRunCount + 1> kRunStarts = [] {
    // One entry more than there are runs, so that the last run has an end as well. The values are
    // 0 to 11, then 13 for the pig zombie and 14 as the end; the run that starts at 11 holds both
    // zombie and giant.
    std::array<uint8_t, kRunCount + 1> starts{};
    size_t n = 0;
    for (size_t i = 0; i < kSteps.size(); ++i)
        if (startsARun(i)) starts[n++] = uint8_t(i);
    starts[n] = uint8_t(kSteps.size());
    return starts;
}();

// Tests a cube around the middle of the mob's height, at the position blended for this frame, so
// that a moving mob is judged where it will be drawn.
bool inView(const MobBase& mob, Vec3 camera, float partialTick, const FrustumPlanes& frustum) {
    const Vec3 at = lerpPosition(mob.base.prevPos, mob.base.pos, partialTick);
    const double r = mobModelReach(mob);
    // Subtracted in double precision and only then narrowed to float, which keeps the test exact
    // far from the world's origin.
    const double x = at.x - camera.x, y = at.y + mob.base.height / 2 - camera.y, z = at.z - camera.z;
    return boxInFrustum(frustum, {float(x - r), float(y - r), float(z - r)},
                        {float(x + r), float(y + r), float(z + r)});
}

// A batch with its own texture; "terrain.png" is bound again after it.
void drawWith(AppState& app, const ModelBatch& batch, TextureId texture) {
    // Returns before touching the texture, so an empty batch costs no GL calls.
    if (batch.builder.empty()) return;
    bindTexture2d(app.textures[texture].id);
    // All batches go through the same stream, each overwriting the one before, so a batch has to
    // be drawn before the next is written.
    drawStreamed(app.entityStream, batch.builder);
    bindTexture2d(app.textures[TextureId::Terrain].id);
}

struct BatchDraw {
    ModelBatch MobBatches::*batch;
    TextureId texture;
    bool blendedOver = false; // a second layer, drawn only when the batch before holds vertices
};

// The order the batches are drawn in.
constexpr std::array<BatchDraw, 21> kDraws{{
    {&B::pig, TextureId::Pig},
    {&B::saddle, TextureId::Saddle},
    {&B::sheep, TextureId::Sheep},
    {&B::sheepWool, TextureId::SheepFur},
    {&B::cow, TextureId::Cow},
    {&B::chicken, TextureId::Chicken},
    {&B::wolf, TextureId::Wolf},
    {&B::wolfTame, TextureId::WolfTame},
    {&B::wolfAngry, TextureId::WolfAngry},
    {&B::squid, TextureId::Squid},
    {&B::ghast, TextureId::Ghast},
    {&B::ghastFire, TextureId::GhastFire},
    {&B::spider, TextureId::Spider},
    {&B::spiderEyes, TextureId::SpiderEyes, true},
    {&B::skeleton, TextureId::Skeleton},
    {&B::skeletonBow, TextureId::Items},
    {&B::creeper, TextureId::Creeper},
    {&B::zombie, TextureId::Zombie},
    {&B::pigZombie, TextureId::PigZombie},
    {&B::slimeInner, TextureId::Slime},
    {&B::slimeOuter, TextureId::Slime, true},
}};
// drawMobBatches looks at the entry before a blended one, so the first entry cannot be blended.
static_assert(!kDraws[0].blendedOver);

} // namespace

// All batches get the same memory resource and camera; fillMobRun relies on this when it takes the
// pig batch's camera for every kind.
MobBatches::MobBatches(std::pmr::memory_resource* memory, Vec3 camera)
    : pig{MeshBuilder(memory), camera}, saddle{MeshBuilder(memory), camera}, sheep{MeshBuilder(memory), camera},
      sheepWool{MeshBuilder(memory), camera}, cow{MeshBuilder(memory), camera}, chicken{MeshBuilder(memory), camera},
      wolf{MeshBuilder(memory), camera}, wolfTame{MeshBuilder(memory), camera}, wolfAngry{MeshBuilder(memory), camera},
      squid{MeshBuilder(memory), camera}, ghast{MeshBuilder(memory), camera}, ghastFire{MeshBuilder(memory), camera},
      spider{MeshBuilder(memory), camera}, spiderEyes{MeshBuilder(memory), camera}, skeleton{MeshBuilder(memory),
                                                                                             camera},
      skeletonBow{MeshBuilder(memory), camera}, creeper{MeshBuilder(memory), camera}, zombie{MeshBuilder(memory),
                                                                                             camera},
      pigZombie{MeshBuilder(memory), camera}, slimeInner{MeshBuilder(memory), camera}, slimeOuter{MeshBuilder(memory),
                                                                                                  camera} {
    // Stops the build when the number of batches in all_ and in kDraws differ, so that a batch
    // added to one is not forgotten in the other.
    static_assert(std::tuple_size_v<decltype(all_)> == kDraws.size());
    // These are addresses of the object's own members and hold only as long as it stays where it
    // is.
    for (size_t i = 0; i < kDraws.size(); ++i) all_[i] = &(this->*kDraws[i].batch);
}

size_t MobBatches::vertexCount() const {
    size_t n = 0;
    for (const ModelBatch* b : all_) n += b->builder.vertices.size();
    return n;
}

// The span views a constant table, so it stays valid for the whole program.
std::span<const MobKindStep> mobKindSteps() { return kSteps; }

double mobModelReach(const MobBase& mob) {
    // The largest model (the ghast at 4.5 times, the giant at 6) stays within
    // twice its box's larger side; a block more for swinging limbs and legs.
    return 2 * std::max(mob.base.width, mob.base.height) + 1;
}

// The last entry of kRunStarts is an end, not a run.
size_t mobFillRuns() { return kRunStarts.size() - 1; }

// Fills the batches of one run in two passes over the mobs, first to count and reserve, then to
// build. New geometry is added to what the batches already hold.
void fillMobRun(MobBatches& out, World& world, float pt, const FrustumPlanes* frustum, size_t run) {
    // A run past the end does nothing; without this, the lookup of run + 1 would read beyond the
    // table.
    if (run >= mobFillRuns()) return;
    const std::span<const MobKindStep> steps =
        std::span(kSteps).subspan(kRunStarts[run], size_t(kRunStarts[run + 1] - kRunStarts[run]));
    const std::vector<MobEntry>& mobs = world.entities.mobs;
    // Without a frustum every mob counts as shown.
    const auto shown = [&](const MobBase& mob) {
        return frustum == nullptr || inView(mob, out.pig.camera, pt, *frustum);
    };
    const auto ofTheRun = [&](MobKind kind) {
        return std::any_of(steps.begin(), steps.end(), [&](const MobKindStep& s) { return s.kind == kind; });
    };
    // One growth of each batch for a crowd; it would otherwise be copied
    // over and over in the frame arena.
    std::array<size_t, kMobKindCount> counts{};
    for (const MobEntry& entry : mobs) {
        // The first empty entry ends the list, here and in the build loop below. Both have to stop
        // at the same place, or the counts would not match what is built.
        if (entry.mob == nullptr) break;
        // The range check comes first because the kind is used as an index into counts.
        if (size_t(entry.kind()) < kMobKindCount && ofTheRun(entry.kind()) && shown(*entry.mob))
            ++counts[size_t(entry.kind())];
    }
    for (const MobKindStep& s : steps)
        for (const MobBatchUse& use : s.uses) {
            // A row's unused batch slots are null, and a kind with nobody in view needs no room.
            if (use.batch == nullptr || counts[size_t(s.kind)] == 0) continue;
            MeshBuilder& builder = (out.*use.batch).builder;
            // Quads already there plus six per box. Ten sheep in view need 10 * 6 * 6 = 360 quads
            // in each of their two batches, which is 1440 vertices and 2160 indices.
            const size_t quads = builder.vertices.size() / 4 + counts[size_t(s.kind)] * use.boxes * 6;
            builder.vertices.reserve(quads * 4);
            builder.indices.reserve(quads * 6);
        }
    // Steps outside, mobs inside: a batch shared by two kinds gets all mobs of the first kind
    // before the second, each in list order. A count of 0 saves the walk through the list.
    for (const MobKindStep& s : steps) {
        if (s.step == nullptr || counts[size_t(s.kind)] == 0) continue;
        for (const MobEntry& entry : mobs) {
            const MobBase* mob = entry.mob.get();
            if (mob == nullptr) break;
            if (entry.kind() != s.kind) continue;
            if (!shown(*mob)) continue;
            s.step(out, world, *mob, pt);
        }
    }
}

void fillMobBatches(MobBatches& out, World& world, float pt, const FrustumPlanes* frustum) {
    for (size_t run = 0; run < mobFillRuns(); ++run) fillMobRun(out, world, pt, frustum, run);
}

void hideMobBackFaces(MobBatches& batches, const FacingEye& eye, const TextureSet& textures) {
    // Goes through the drawing table, so each batch is judged by the opacity of the very texture
    // it will be drawn with.
    for (const BatchDraw& d : kDraws) hideBoxFacesFrom(batches.*d.batch, &eye, textures, d.texture);
}

void drawMobBatches(AppState& app, const MobBatches& b) {
    const GlProcs& g = gl();
    // Box faces must show from both sides here, for instance through transparent texels. Culling
    // is still off on return, so the caller turns it on again if it needs it.
    g.Disable(GL_CULL_FACE);
    for (size_t i = 0; i < kDraws.size(); ++i) {
        const BatchDraw& d = kDraws[i];
        if (!d.blendedOver) {
            drawWith(app, b.*d.batch, d.texture);
            continue;
        }
        // A second layer depends on the entry just before it: without inner slimes the outer ones
        // are not drawn. Reordering kDraws has to keep such pairs together.
        if ((b.*kDraws[i - 1].batch).builder.empty() || (b.*d.batch).builder.empty()) continue;
        g.Enable(GL_BLEND);
        // Mixes by the layer's alpha: at 0.25 the pixel takes a quarter of the layer and keeps
        // three quarters of what was there.
        g.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        drawWith(app, b.*d.batch, d.texture);
        // Switched off again at once, so that the next opaque batch is not blended.
        g.Disable(GL_BLEND);
    }
}

} // namespace quarrow
