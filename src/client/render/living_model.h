// The general mob renderer: a box model placed at the mob's interpolated
// position and body yaw, tipped over while it dies, its head and limbs
// turned by the mob's look and walk, lit by the world light at the mob and
// reddened while it is hurt. Every mob kind draws through it, each with its
// model and the options of its step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "client/render/model_box.h"
#include "core/records/mob_record.h"

namespace quarrow {

struct World;

// What a box's rotation follows; the byte kept in ModelBox::anim.
enum class BoxAnim : uint8_t {
    None = 0,
    Head = 1,          // x = head pitch, y = head yaw relative to the body
    Swing = 2,         // x = the walk angle
    SwingOpposite = 3, // x = minus the walk angle
    Flap = 4,          // z = the options' flap angle
    FlapOpposite = 5,  // z = minus the flap angle
};

struct EntityModel {
    std::span<const ModelBox> boxes;
    size_t headIndex = 0;
    float textureWidth = 64, textureHeight = 32;
};

struct ModelOptions {
    // Drawn in place of the model's own boxes when set (models posed each
    // frame); the texture size stays the model's.
    std::span<const ModelBox> posedBoxes{};
    Float3 tint{1, 1, 1};
    float overlayAlpha = 0;
    bool overlay = false; // white at the overlay alpha, no light or hurt tint
    float flapAngle = 0;
    Float3 scale{1, 1, 1};
    float brightness = 1; // times the world light
};
inline constexpr ModelOptions kDefaultModelOptions{};

// Box rows of the model tables: origin, size, texture origin, inflate,
// pivot, rotation and anim (never mirrored).
constexpr ModelBox modelBox(Float3 origin, Float3 size, float u, float v, float inflate, Float3 pivot,
                            Float3 rotation = {}, BoxAnim anim = BoxAnim::None) {
    return ModelBox{origin, size, u, v, inflate, false, pivot, rotation, static_cast<uint8_t>(anim)};
}

// The mob's angles at the partial tick, in radians unless named.
struct LivingPose {
    EntityTransform transform; // position relative to the camera, yaw, death roll, scale
    float bodyYawDegrees = 0;
    float walk = 0;      // the limbs' swing
    float headPitch = 0; //
    float headYaw = 0;   // relative to the body
};
LivingPose livingPose(Vec3 camera, const MobBase& mob, float partialTick, Float3 scale);

// Degrees the dying mob has tipped over: 0 unless its death time is set.
float deathTilt(const MobBase& mob, float partialTick);

// The colour word of the model at world light `light` (0..1).
uint32_t livingModelColor(float light, const MobBase& mob, const ModelOptions& options);

// The light at the mob as the model takes it: at 0.66 of its height.
float livingModelLight(World& world, const MobBase& mob);

// The box with its anim applied for the pose and options.
ModelBox animatedBox(ModelBox box, const LivingPose& pose, const ModelOptions& options);

// Six quads per box of the model (or of the posed boxes) into the batch.
void renderLivingModel(ModelBatch& batch, World& world, const MobBase& mob, float partialTick, const EntityModel& model,
                       const ModelOptions& options);

} // namespace quarrow
