// The four humanoid mob kinds drawn as bipeds with their arms held forward:
// the skeleton (thin limbs, a bow in its right hand), the zombie, the giant
// (the zombie six times over, in the zombie's batch) and the pig zombie.
#pragma once

#include "client/render/biped_model.h"
#include "client/render/living_model.h"
#include "client/render/mob_pass.h"

namespace quarrow {

extern const EntityModel kBipedModel;
extern const EntityModel kSkeletonModel;

inline constexpr uint8_t kBowTile = 21; // in "gui/items.png"
inline constexpr float kGiantScale = 6;

// The bow's icon in the posed right arm of the skeleton, lit as the arm is.
void renderSkeletonBow(ModelBatch& bows, World& world, const SkeletonMob& skeleton, const BipedBoxes& posed,
                       float partialTick);

void renderSkeletonStep(MobBatches& batches, World& world, const MobBase& mob, float partialTick);
void renderZombieStep(MobBatches& batches, World& world, const MobBase& mob, float partialTick);
void renderGiantStep(MobBatches& batches, World& world, const MobBase& mob, float partialTick);
void renderPigZombieStep(MobBatches& batches, World& world, const MobBase& mob, float partialTick);

} // namespace quarrow
