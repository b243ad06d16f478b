// The four animals' box models and their kind steps: the pig (with its
// saddle drawn as a second, slightly larger model), the cow, the chicken
// flapping its wings and the sheep in its dyed fleece unless sheared.
#pragma once

#include <array>

#include "client/render/living_model.h"
#include "client/render/mob_pass.h"

namespace quarrow {

extern const EntityModel kPigModel;    // "mob/pig.png"
extern const EntityModel kSaddleModel; // "mob/saddle.png": the pig's boxes, inflated
extern const EntityModel kCowModel;
extern const EntityModel kChickenModel;
extern const EntityModel kSheepModel;     // the shorn body
extern const EntityModel kSheepWoolModel; // "mob/sheep_fur.png"

// Wool tint by the fleece colour; colours of 16 and up wrap (& 15).
Float3 fleeceColor(uint8_t colour);

// Radians the chicken's wings are raised by.
float chickenFlapAngle(const ChickenMob& chicken, float partialTick);

void renderPigStep(MobBatches& batches, World& world, const MobBase& mob, float partialTick);
void renderCowStep(MobBatches& batches, World& world, const MobBase& mob, float partialTick);
void renderChickenStep(MobBatches& batches, World& world, const MobBase& mob, float partialTick);
void renderSheepStep(MobBatches& batches, World& world, const MobBase& mob, float partialTick);

} // namespace quarrow
