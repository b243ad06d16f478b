// The two marks on the block in front of the player, drawn after the opaque
// terrain: the outline of the block the eye's ray meets within reach, and
// the cracks of the block being dug, blended onto it. Both are built in
// camera-relative coordinates and drawn once.
#pragma once

#include <cstdint>

#include "client/render/color_maps.h"
#include "client/render/mesh.h"
#include "core/types.h"

namespace quarrow {

struct AppState;
struct DigState;
struct PlayerEntity;
struct World;

inline constexpr uint32_t kSelectionColor = 0x66000000; // black at alpha 102
inline constexpr float kSelectionMargin = 0.002f;

// The twelve edges of the shape bounds of the block the player's eye
// meets, a little larger than the box; false (nothing added) when the ray
// meets nothing within reach.
bool addSelectionOutline(MeshBuilder& builder, World& world, const PlayerEntity& player, Vec3 camera);

// The crack tile of a dig's progress: 240 + trunc(progress * 10), at most 249.
uint8_t breakStageTile(float progress);

// The dug block meshed with the crack tile on every face it shows, every
// vertex white; false (nothing added) when no dig shows: not digging, no
// progress, outside the world's height, an unloaded chunk or air.
bool addBreakOverlay(MeshBuilder& builder, World& world, const ColorMaps& maps, const DigState& dig, Vec3 camera);

// The nearest line width the driver draws (a current context is needed).
float lineWidthWithin(float wanted);

// The scene's two steps, with the terrain's view-projection in place.
void drawSelectionOutline(AppState& app, Vec3 camera);
void drawBreakOverlay(AppState& app, Vec3 camera);

} // namespace quarrow
