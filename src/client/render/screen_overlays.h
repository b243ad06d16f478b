// Three small draws between the scene and the GUI: the full-screen overlay
// that tints the view (under water, behind a pumpkin, in a portal), the
// crosshair, which inverts what lies behind it, and the logo screen shown
// at start-up and through the first second of frames. Each builds its quads
// in the frame arena, draws them once and keeps nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory_resource>

#include "client/gui/screen_context.h"

namespace quarrow {

enum class KeepDepthWrites : bool { No, Yes };

// One quad over the whole viewport, texture coordinates given for the
// corners bottom-left, bottom-right, top-right, top-left, one colour
// (0xAARRGGBB) on all four, blended without alpha test. Leaves blending off
// and the depth test and depth writes on.
void drawScreenOverlay(std::pmr::memory_resource* memory, const ShaderProgram& shader, uint32_t texture,
                       const std::array<Float2, 4>& uvs, uint32_t argb, KeepDepthWrites keepDepthWrites);

// The 16 x 16 crosshair icon of "gui/icons.png" around a GUI point, drawn as
// the inverse of what is behind it. The caller has turned blending on and
// the depth test off; the blend function is left at source alpha.
void drawCrosshair(const ScreenContext& context, float centreX, float centreY);

// The start-up logo, 256 units square, centred (cut at the edges of a
// smaller screen), over a background of one texel near the logo's top left.
// Nothing is cleared: a transparent texel there leaves the screen as it was.
void drawLogoScreen(const ScreenContext& context);

} // namespace quarrow
