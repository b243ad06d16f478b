/*
 * Draws four mob kinds from biped boxes in two moves: the boxes are posed with the arms forward
 * into a local array, then drawn by the living-model renderer. The skeleton step goes on to place
 * a bow by the posed right arm, so it needs that array filled first. The step functions cast the
 * mob without a test, so the caller must pair each with its own kind.
 */
#include "client/render/humanoid_mobs.h"

#include <algorithm>

#include "client/render/lit_boxes.h"

namespace quarrow {

namespace {

// Posed with the arms forward, then drawn through the living-model renderer.
void renderArmsForward(ModelBatch& batch, World& world, const MobBase& mob, int32_t ticks, float partialTick,
                       const EntityModel& model, const BipedBoxes& base, float scale, BipedBoxes& posed) {
    poseArmsForward(posed, mob, base, model.headIndex, float(ticks) + partialTick, partialTick);
    ModelOptions options;
    // The options refer to the caller's array, which must stay alive until the draw returns.
    // renderLivingModel still runs animatedBox on it, so a box whose anim is not None has part of
    // its pose overwritten.
    options.posedBoxes = posed;
    options.scale = {scale, scale, scale};
    renderLivingModel(batch, world, mob, partialTick, model, options);
}

} // namespace

const EntityModel kBipedModel{kBipedBoxes, kBipedHeadIndex, 64, 32};
const EntityModel kSkeletonModel{kSkeletonBoxes, kBipedHeadIndex, 64, 32};

void renderSkeletonBow(ModelBatch& bows, World& world, const SkeletonMob& skeleton, const BipedBoxes& posed,
                       float partialTick) {
    const ModelBox& arm = posed[kBipedRightArm];
    // Scale 1 matches the scale the skeleton is drawn at; another value here would pull the bow
    // out of the hand.
    const EntityTransform t = livingPose(bows.camera, skeleton, partialTick, {1, 1, 1}).transform;
    const Float3 p = modelBoxNormal(arm, t, {0.9472444f, 0.25213158f, 0.1978831f});
    const Float3 q = modelBoxNormal(arm, t, {0.25301886f, -0.20924756f, -0.9445617f});
    const Float3 r = modelBoxNormal(arm, t, {-0.1967473f, 0.944799f, -0.26200262f});
    ModelLighting lighting;
    lighting.matrix = {{{p.x, q.x, r.x}, {p.y, q.y, r.y}, {p.z, q.z, r.z}}};
    // Limited to one byte before it is copied to three channels: 128 becomes 0xFF808080, while a
    // value above 255 would carry into the next channel.
    const uint32_t g = uint32_t(std::min(livingModelLight(world, skeleton) * 255, 255.0f));
    lighting.color = 0xFF000000u | g * 0x010101u;
    MeshBuilder& builder = bows.builder;
    // The builder may already hold other skeletons' bows in their final place; only the vertices
    // from here on are still in icon space.
    const size_t first = builder.vertices.size();
    addExtrudedSprite(builder, kBowTile, lighting);
    // From the icon's unit square into the hand, in the arm's model units.
    for (size_t i = first; i < builder.vertices.size(); ++i) {
        Vertex& v = builder.vertices[i];
        const float x = v.x, y = v.y, z = v.z;
        // One icon side becomes 16 * 0.5625 = 9 model units, and the icon's origin lands at about
        // (-1.45, 8.52, -4.83).
        const Float3 in{16 * (0.111309245f * x - 0.531316f * y - 0.14737648f * z - 0.09042974f),
                        16 * (0.14182402f * x - 0.117701754f * y + 0.53144944f * z + 0.53271866f),
                        16 * (0.532825f * x + 0.1423231f * y - 0.11067036f * z - 0.30168f)};
        const Float3 at = modelBoxPoint(arm, t, in);
        v.x = at.x;
        v.y = at.y;
        v.z = at.z;
    }
}

void renderSkeletonStep(MobBatches& b, World& world, const MobBase& mob, float pt) {
    const auto& skeleton = static_cast<const SkeletonMob&>(mob);
    BipedBoxes posed;
    renderArmsForward(b.skeleton, world, mob, skeleton.tickCount, pt, kSkeletonModel, kSkeletonBoxes, 1, posed);
    renderSkeletonBow(b.skeletonBow, world, skeleton, posed, pt);
}

void renderZombieStep(MobBatches& b, World& world, const MobBase& mob, float pt) {
    BipedBoxes posed;
    renderArmsForward(b.zombie, world, mob, static_cast<const ZombieMob&>(mob).tickCount, pt, kBipedModel, kBipedBoxes,
                      1, posed);
}

void renderGiantStep(MobBatches& b, World& world, const MobBase& mob, float pt) {
    BipedBoxes posed;
    renderArmsForward(b.zombie, world, mob, static_cast<const GiantMob&>(mob).tickCount, pt, kBipedModel, kBipedBoxes,
                      kGiantScale, posed);
}

void renderPigZombieStep(MobBatches& b, World& world, const MobBase& mob, float pt) {
    BipedBoxes posed;
    renderArmsForward(b.pigZombie, world, mob, static_cast<const PigZombieMob&>(mob).tickCount, pt, kBipedModel,
                      kBipedBoxes, 1, posed);
}

} // namespace quarrow
