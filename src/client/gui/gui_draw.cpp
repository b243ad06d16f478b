/*
 * Turns rectangles in GUI units into mesh quads and draws meshes whose vertices are already in
 * viewport positions. The add functions just append to a builder; drawPlainMesh uploads, draws and
 * frees a mesh within one call. A GuiPass must be alive around such draws for blending and for
 * later quads to cover earlier ones.
 */
#include "client/gui/gui_draw.h"

#include <array>

#include "client/app/platform.h"
#include "client/render/gl_procs.h"
#include "client/render/shader_program.h"

namespace quarrow {

namespace {

constexpr std::array<float, 16> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

} // namespace

void addGuiQuad(MeshBuilder& builder, const GuiScale& scale, GuiRect r, UvRect uv, uint32_t argb) {
    const uint32_t c = vertexColor(argb);
    addQuad(builder,
            {guiVertex(scale, r.left, r.top), guiVertex(scale, r.right, r.top), guiVertex(scale, r.right, r.bottom),
             guiVertex(scale, r.left, r.bottom)},
            {Float2{uv.u0, uv.v0}, Float2{uv.u1, uv.v0}, Float2{uv.u1, uv.v1}, Float2{uv.u0, uv.v1}}, {c, c, c, c});
}

void addSolidRect(MeshBuilder& builder, const GuiScale& scale, GuiRect rect, uint32_t argb) {
    // Both UV corners are the same point, so the whole quad samples one texel.
    addGuiQuad(builder, scale, rect, {kWhiteTexelUv.u, kWhiteTexelUv.v, kWhiteTexelUv.u, kWhiteTexelUv.v}, argb);
}

void drawPlainMesh(const MeshBuilder& builder, const ShaderProgram& shader) {
    if (builder.empty()) return;
    const GlProcs& g = gl();
    Mesh mesh = uploadMesh(builder);
    // Uniforms keep their values in the program between draws, so the ones this draw depends on
    // are set again here.
    g.UseProgram(shader.program);
    g.Uniform1f(shader.alphaCutoff, 0.1f);
    g.Uniform1i(shader.fogEnabled, 0);
    g.Uniform1i(shader.alphaTest, 0);
    g.Uniform1i(shader.textured, 0);
    g.Uniform4f(shader.tint, 1, 1, 1, 1);
    g.UniformMatrix4fv(shader.viewProj, 1, GL_FALSE, kIdentity.data());
    drawMesh(mesh);
    deleteMesh(mesh);
}

GuiPass::GuiPass() {
    const GlProcs& g = gl();
    g.Disable(GL_DEPTH_TEST);
    g.Enable(GL_BLEND);
    g.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Sets fixed states instead of restoring saved ones, so a pass nested in another would end the
// outer one's state too.
GuiPass::~GuiPass() {
    const GlProcs& g = gl();
    g.Disable(GL_BLEND);
    g.Enable(GL_DEPTH_TEST);
}

GuiScale windowGuiScale(SDL_Window* window, uint32_t guiScaleOption) {
    return computeGuiScale(windowSizeInPixels(window), guiScaleOption);
}

} // namespace quarrow
