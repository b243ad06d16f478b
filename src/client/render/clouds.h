// The cloud layer at height 108.33, drifting toward negative x and coloured
// by the hour: with fast graphics one flat textured layer, with fancy
// graphics boxes 4 blocks high cut from the cloud image, drawn first into
// the depth buffer alone so that only the nearest cloud surface of a pixel
// is blended.
#pragma once

#include "client/render/color.h"
#include "client/render/mesh.h"
#include "core/types.h"

namespace quarrow {

struct AppState;
struct Camera;

// White at noon, (0.1, 0.1, 0.15) at midnight; mixed for the glasses on an anaglyph pass.
Color3 cloudColor(float celestialAngle, bool anaglyph);

// Geometry relative to the cloud eye; drift in blocks along x.
void buildFastClouds(MeshBuilder& builder, Vec3 eye, double drift, Color3 color);
void buildFancyClouds(MeshBuilder& builder, Vec3 eye, double drift, Color3 color);

// The scene's step after rain and snow, in the overworld only.
void drawClouds(AppState& app, const Camera& camera);

} // namespace quarrow
