/*
 * Works out a mob's pose, light and colour for one frame and draws its boxes with them.
 * renderLivingModel takes the pose once from livingPose, then turns a copy of each box by it, so
 * the model tables stay unchanged. Position and angles blend the previous and current tick by the
 * partial tick, which keeps motion smooth between ticks.
 */
#include "client/render/living_model.h"

#include <algorithm>
#include <cmath>

#include "client/render/entity_renderers.h"

namespace quarrow {

namespace {

constexpr float kDegrees = 0.017453292f;

// A channel at most 255; not a number counts as 255.
uint32_t channel(float v) { return v < 255.0f ? uint32_t(v) : 255u; }

float lerp(float previous, float current, float t) { return previous + t * (current - previous); }

} // namespace

float deathTilt(const MobBase& mob, float p) {
    if (mob.deathTime == 0) return 0;
    // The early return above keeps the root from a negative number. The full angle is reached once
    // deathTime + p is 13.5; at death time 5 and p = 0 the factor is sqrt(0.32), about 0.57.
    const float t = std::sqrt((float(mob.deathTime) + p - 1) / 20 * 1.6f);
    return std::min(t, 1.0f) * mob.deathTiltAngle;
}

LivingPose livingPose(Vec3 camera, const MobBase& mob, float p, Float3 scale) {
    LivingPose pose;
    const Vec3 at = lerpPosition(mob.base.prevPos, mob.base.pos, p);
    EntityTransform& t = pose.transform;
    t.x = float(at.x - camera.x);
    t.y = float(at.y - camera.y);
    t.z = float(at.z - camera.z);
    pose.bodyYawDegrees = lerp(mob.prevBodyYaw, mob.bodyYaw, p);
    t.yaw = pose.bodyYawDegrees * kDegrees;
    t.roll = deathTilt(mob, p) * kDegrees;
    t.yOffset = scale.y * 0.0078125f;
    t.scaleX = scale.x;
    t.scaleY = scale.y;
    t.scaleZ = scale.z;
    const float amount = std::min(lerp(mob.prevLimbSwingAmount, mob.limbSwingAmount, p), 1.0f);
    // The phase is wound back by the part of the tick still to come, so the limbs do not jump from
    // tick to tick. At full amount the swing reaches 1.4 radians.
    pose.walk = std::cos((mob.limbSwing - mob.limbSwingAmount * (1 - p)) * 0.6662f) * 1.4f * amount;
    pose.headPitch = lerp(mob.prevPitch, mob.pitch, p) * kDegrees;
    // The transform already turns the whole model by the body yaw, so the head takes only the
    // difference.
    pose.headYaw = (lerp(mob.prevYaw, mob.yaw, p) - pose.bodyYawDegrees) * kDegrees;
    return pose;
}

uint32_t livingModelColor(float light, const MobBase& mob, const ModelOptions& o) {
    if (o.overlay) {
        const uint32_t a = uint32_t(std::clamp(o.overlayAlpha, 0.0f, 1.0f) * 255);
        return a << 24 | 0xFFFFFFu;
    }
    const float k = light * o.brightness;
    uint32_t r = channel(k * o.tint.x * 255), g = channel(k * o.tint.y * 255), b = channel(k * o.tint.z * 255);
    if (mob.hurtTime > 0 || mob.deathTime > 0) {
        // The added red follows the world light alone, not the tint or brightness. A white mob in
        // full light keeps red at 102 + 153 = 255 while green and blue fall to 153.
        r = channel(light * 255 * 0.4f + float(r) * 0.6f);
        g = uint32_t(float(g) * 0.6f);
        b = uint32_t(float(b) * 0.6f);
    }
    return 0xFF000000u | b << 16 | g << 8 | r;
}

float livingModelLight(World& world, const MobBase& mob) {
    return entityBrightness(world, mob.base.pos, mob.base.height);
}

ModelBox animatedBox(ModelBox box, const LivingPose& pose, const ModelOptions& o) {
    // Only the axes named in a case are replaced; the others keep the rotation the box came with.
    switch (BoxAnim(box.anim)) {
    case BoxAnim::Head:
        box.rotation.x = pose.headPitch;
        box.rotation.y = pose.headYaw;
        break;
    case BoxAnim::Swing: box.rotation.x = pose.walk; break;
    case BoxAnim::SwingOpposite: box.rotation.x = -pose.walk; break;
    case BoxAnim::Flap: box.rotation.z = o.flapAngle; break;
    case BoxAnim::FlapOpposite: box.rotation.z = -o.flapAngle; break;
    case BoxAnim::None: break;
    }
    return box;
}

void renderLivingModel(ModelBatch& batch, World& world, const MobBase& mob, float p, const EntityModel& model,
                       const ModelOptions& o) {
    const LivingPose pose = livingPose(batch.camera, mob, p, o.scale);
    ModelLighting lighting;
    lighting.color = livingModelColor(livingModelLight(world, mob), mob, o);
    // The pointer decides, not the size: an empty span with a non-null pointer draws nothing
    // instead of falling back to the model's boxes.
    const std::span<const ModelBox> boxes = o.posedBoxes.data() != nullptr ? o.posedBoxes : model.boxes;
    for (const ModelBox& box : boxes)
        renderModelBox(batch, animatedBox(box, pose, o), model.textureWidth, model.textureHeight, pose.transform,
                       lighting);
}

} // namespace quarrow
