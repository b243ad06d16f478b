// The GUI's coordinates and its one-shot draws. Screens, the HUD and the
// overlays lay out in GUI units: the window's pixels divided by the GUI
// scale, origin at the top left, y growing downward. Layouts use the
// ceilings of the scaled size; the conversion to vertex positions uses the
// exact quotients, so one unit is exactly `scale` pixels.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "client/render/mesh.h"
#include "core/gui_scale.h"

namespace quarrow {

struct ShaderProgram;

// Screens write colours 0xAARRGGBB; a vertex colour word is 0xAABBGGRR.
constexpr uint32_t vertexColor(uint32_t argb) {
    return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16;
}

// A GUI point as a vertex position of the whole viewport.
constexpr Float3 guiVertex(const GuiScale& s, float x, float y) {
    return {2 * x / s.width - 1, 1 - 2 * y / s.height, 0};
}

// A rectangle by its corners, in GUI units, and a texture rectangle.
struct GuiRect {
    float left, top, right, bottom;
};
struct UvRect {
    float u0, v0, u1, v1;
};

// One quad, corners top-left, top-right, bottom-right, bottom-left.
void addGuiQuad(MeshBuilder& builder, const GuiScale& scale, GuiRect rect, UvRect uv, uint32_t argb);

// The opaque white texel (201, 65) of "gui/gui.png": a rectangle drawn with
// that sheet at this texel takes its vertex colour alone.
inline constexpr Float2 kWhiteTexelUv{0.787109375f, 0.255859375f};
void addSolidRect(MeshBuilder& builder, const GuiScale& scale, GuiRect rect, uint32_t argb);

// A builder drawn once without a texture: no alpha test, no fog, no tint,
// the identity transform. The textured draw is drawTexturedBuilder (mesh.h).
void drawPlainMesh(const MeshBuilder& builder, const ShaderProgram& shader);

// The GL state of a GUI pass: no depth test, blending by source alpha; both
// put back at the end of the scope.
class GuiPass {
public:
    GuiPass();
    ~GuiPass();
    GuiPass(const GuiPass&) = delete;
    GuiPass& operator=(const GuiPass&) = delete;
};

// The frame's scale from the window's size in pixels and the guiScale option.
GuiScale windowGuiScale(SDL_Window* window, uint32_t guiScaleOption);

// The mouse, given in window pixels, in GUI units; and the hit rule every
// screen uses: left <= x < left + width, top <= y < top + height.
struct GuiPoint {
    float x, y;
};
constexpr GuiPoint mouseGuiPoint(float mouseX, float mouseY, const GuiScale& s) {
    return {mouseX / s.scale, mouseY / s.scale};
}
constexpr bool insideRect(GuiPoint p, float left, float top, float width, float height) {
    return left <= p.x && p.x < left + width && top <= p.y && p.y < top + height;
}

} // namespace quarrow
