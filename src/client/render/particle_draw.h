// A particle on screen: a camera-facing square sized by its kind's curve
// over its life, textured from its tile and lit by its kind's rule.
#pragma once

#include "client/render/entity_renderers.h"

namespace quarrow {

// The kind's factor on the particle's size at this point of its life.
float particleSizeCurve(const Particle& particle, float partialTick);
// The kind's brightness from the light's brightness b: lava is full bright,
// flames fade into the light and portal sparks out of it.
float particleBrightness(const Particle& particle, float b, float partialTick);
// One quad; b is the brightness of the particle's light.
void renderParticle(ModelBatch& batch, const Particle& particle, float b, const BillboardBasis& basis,
                    float partialTick);

} // namespace quarrow
