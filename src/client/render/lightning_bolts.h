// Lightning bolts: each live bolt a jagged column of eight 16-block
// segments from its foot up to 128 blocks above it, with two short side
// branches, drawn four times at growing widths and added to the picture.
// The shape follows from the bolt's seed alone.
#pragma once

#include "client/render/mesh.h"

namespace quarrow {

struct AppState;
struct Camera;
struct LightningBolt;

// The bolt's quads, relative to the batch's camera; nothing between flashes.
void addLightningBolt(ModelBatch& batch, const LightningBolt& bolt);

// The scene's step after the translucent terrain, in every dimension;
// without a bolt to draw no state changes.
void drawLightningBolts(AppState& app, const Camera& camera);

} // namespace quarrow
