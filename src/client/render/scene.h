// One picture of the world: the passes of the scene in their fixed order
// with the one shader program, whose uniforms carry each pass's state.
// Between passes the resting state holds: the program current, alpha test
// on at 0.1, textured with "terrain.png" on unit 0, white tint, no model
// offset, depth test and depth writes on, blending off.
#pragma once

#include <cstdint>

#include "client/render/color.h"
#include "core/world/world_hooks.h"

namespace quarrow {

struct AppState;

// The window's pixel width over its height (854 / 480 when it cannot be told).
float windowAspect(const AppState& app);

// The render hook the client installs on each world it opens or joins:
// block changes mark columns for re-meshing, and a change of the sky's
// darkening marks every meshed column.
RenderHook renderHookFor(AppState& app);

// Draws the scene of the open world; the fog colour is the frame's clear
// colour. Leaves face culling off and depth writes on, so that the GUI drawn
// over it shows quads of either winding.
void renderScene(AppState& app, Color3 fogColor);

} // namespace quarrow
