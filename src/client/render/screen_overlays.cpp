/*
 * Each draw fills a local MeshBuilder with quads and hands it to drawTexturedBuilder once, with
 * the GL state it needs set just before and put back by hand right after. Nothing is read back
 * from GL, so the values put back are fixed resting values and not whatever the caller had set.
 * The crosshair and the logo are laid out in GUI units through the context's scale, while the
 * overlay gives its corners directly as -1 to 1.
 */
#include "client/render/screen_overlays.h"

#include <cmath>

#include "client/render/gl_procs.h"

namespace quarrow {

namespace {

constexpr float kLogoUnits = 256;
constexpr float kLogoBackgroundUv = 1.0f / 256; // a texel near the logo's top-left corner
constexpr float kCrosshairUv = 16.0f / 256;     // the top-left icon of the 256 x 256 sheet

} // namespace

void drawScreenOverlay(std::pmr::memory_resource* memory, const ShaderProgram& shader, uint32_t texture,
                       const std::array<Float2, 4>& uvs, uint32_t argb, KeepDepthWrites keepDepthWrites) {
    MeshBuilder builder(memory);
    const uint32_t c = vertexColor(argb);
    addQuad(builder, {Float3{-1, -1, 0}, Float3{1, -1, 0}, Float3{1, 1, 0}, Float3{-1, 1, 0}}, uvs, {c, c, c, c});
    const GlProcs& g = gl();
    g.Disable(GL_DEPTH_TEST);
    // The same condition guards the reset below, so with Yes the depth mask is not touched in
    // either place.
    if (keepDepthWrites == KeepDepthWrites::No) g.DepthMask(GL_FALSE);
    g.Enable(GL_BLEND);
    g.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawTexturedBuilder(builder, shader, texture, AlphaTest::Off);
    g.Disable(GL_BLEND);
    if (keepDepthWrites == KeepDepthWrites::No) g.DepthMask(GL_TRUE);
    g.Enable(GL_DEPTH_TEST);
}

void drawCrosshair(const ScreenContext& context, float centreX, float centreY) {
    MeshBuilder builder(context.memory);
    // The quad is 16 units wide, one per texel of the icon. With a centre of 200 it runs from 193
    // to 209, so texel column 7 covers 200 to 201.
    addGuiQuad(builder, context.scale, {centreX - 7, centreY - 7, centreX + 9, centreY + 9},
               {0, 0, kCrosshairUv, kCrosshairUv}, 0xFFFFFFFF);
    const GlProcs& g = gl();
    // Each channel becomes (1 - behind) where the icon is white: black on
    // white, white on black. The alpha of the target is left alone.
    g.BlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR);
    g.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    drawTexturedBuilder(builder, context.shader, context.texture(TextureId::Icons).id);
    g.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    g.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void drawLogoScreen(const ScreenContext& context) {
    const GuiScale& s = context.scale;
    MeshBuilder builder(context.memory);
    // Equal corner coordinates stretch one texel over the screen. This quad goes in before the
    // logo, which then covers it because the depth test is off.
    addGuiQuad(builder, s, {0, 0, s.widthCeil, s.heightCeil},
               {kLogoBackgroundUv, kLogoBackgroundUv, kLogoBackgroundUv, kLogoBackgroundUv}, 0xFFFFFFFF);
    // Rounding down keeps the logo on whole units: a width of 427 gives 85, not 85.5. A height of
    // 240 gives -8, which cuts 8 units at the top and at the bottom.
    const float x0 = std::floor((s.widthCeil - kLogoUnits) * 0.5f), y0 = std::floor((s.heightCeil - kLogoUnits) * 0.5f);
    addGuiQuad(builder, s, {x0, y0, x0 + kLogoUnits, y0 + kLogoUnits}, {0, 0, 1, 1}, 0xFFFFFFFF);
    const GlProcs& g = gl();
    g.Disable(GL_DEPTH_TEST);
    drawTexturedBuilder(builder, context.shader, context.texture(TextureId::StartupLogo).id);
    g.Enable(GL_DEPTH_TEST);
}

} // namespace quarrow
