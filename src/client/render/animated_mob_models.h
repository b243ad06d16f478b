// The mob models that need more than a living model with fixed options:
// the slime's core and blended shell squashed as it hops, the squid placed
// box by box with its tentacles, the ghast swelling and showing its fiery
// face as it charges, the wolf posed by its state (its tail rising with
// health once tamed), the spider with eyes glowing in the dark, and the
// creeper swelling and flashing white as its fuse burns.
#pragma once

#include <array>

#include "client/render/living_model.h"
#include "client/render/mob_pass.h"

namespace quarrow {

extern const EntityModel kSlimeInnerModel;
extern const EntityModel kSlimeOuterModel;
extern const EntityModel kGhastModel;
extern const EntityModel kWolfModel;
extern const EntityModel kSpiderModel;
extern const EntityModel kCreeperModel;

// (g s, s / g, g s) for the slime's size s and its squish.
Float3 slimeScale(const SlimeMob& slime, float partialTick);

// The squid's nine boxes and transform, and its colour at the light.
std::array<ModelBox, 9> squidBoxes(const SquidMob& squid, float partialTick);
EntityTransform squidTransform(Vec3 camera, const SquidMob& squid, float partialTick);
uint32_t squidColor(float light, const MobBase& squid);

// The fiery face shows from counter 11 on; the ghast swells as it charges.
bool ghastShowsFire(const GhastMob& ghast);
Float3 ghastScale(const GhastMob& ghast, float partialTick);
std::array<ModelBox, 10> poseGhast(const GhastMob& ghast, float partialTick);

enum class WolfSkin : uint8_t { Wild, Tame, Angry };
WolfSkin wolfSkin(const WolfMob& wolf);
float wolfTailAngle(const WolfMob& wolf);
std::array<ModelBox, 11> poseWolf(const WolfMob& wolf, float partialTick);

std::array<ModelBox, 11> buildSpiderBoxes(const MobBase& spider, float partialTick);
// Overlay alpha of the eyes at the world light: none in full light.
float spiderEyesAlpha(float light);

// The fuse's share of its 28 ticks, the creeper's swelling, and how far
// (0..1) its colours go to white in this frame: 0 on even tenths.
float creeperFlashIntensity(const CreeperMob& creeper, float partialTick);
Float3 creeperScale(float intensity);
float creeperFlash(float intensity);

void renderSlimeStep(MobBatches& batches, World& world, const MobBase& mob, float partialTick);
void renderSquidStep(MobBatches& batches, World& world, const MobBase& mob, float partialTick);
void renderGhastStep(MobBatches& batches, World& world, const MobBase& mob, float partialTick);
void renderWolfStep(MobBatches& batches, World& world, const MobBase& mob, float partialTick);
void renderSpiderStep(MobBatches& batches, World& world, const MobBase& mob, float partialTick);
void renderCreeperStep(MobBatches& batches, World& world, const MobBase& mob, float partialTick);

} // namespace quarrow
