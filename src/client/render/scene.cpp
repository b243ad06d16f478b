#include "client/render/scene.h"

#include "client/app/app_state.h"
#include "client/render/camera.h"
#include "client/render/chunk_meshes.h"
#include "client/render/gl_procs.h"
#include "client/render/sky.h"

namespace quarrow {

namespace {

constexpr float kAlphaCutoff = 0.1f;

// The world passes' state: the scene matrix, the world fog, the terrain
// atlas on unit 0, alpha test and texturing on, white tint.
void setUpWorldPasses(AppState& app, const Camera& camera, Color3 fogColor) {
    const GlProcs& g = gl();
    const ShaderProgram& shader = app.shader;
    g.UniformMatrix4fv(shader.viewProj, 1, GL_FALSE, camera.scene.m.data());
    g.Uniform3f(shader.modelOffset, 0, 0, 0);
    setWorldFog(app, fogColor);
    g.ActiveTexture(GL_TEXTURE0);
    bindTexture2d(app.sceneTextures.terrain);
    g.Uniform1i(shader.atlas, 0);
    g.Uniform1i(shader.alphaTest, 1);
    g.Uniform1i(shader.textured, 1);
    g.Uniform4f(shader.tint, 1, 1, 1, 1);
}

} // namespace

RenderHook renderHookFor(AppState& app) {
    RenderHook hook;
    hook.blockChanged = [&app](BlockPos pos) -> Result<void> {
        markBlockForRemesh(app.chunkRender, app.world, pos);
        return kOk;
    };
    hook.allChanged = [&app]() -> Result<void> {
        markAllChunksForRemesh(app.chunkRender);
        return kOk;
    };
    return hook;
}

float windowAspect(const AppState& app) {
    if (app.window == nullptr) return kDefaultAspect;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(app.window, &width, &height);
    return static_cast<float>(width > 0 ? width : 1) / static_cast<float>(height > 0 ? height : 1);
}

void renderScene(AppState& app, Color3 fogColor) {
    const GlProcs& g = gl();
    if (!(app.anaglyphPass && app.anaglyphEye == 1)) remeshDirtyChunks(app);
    const Camera camera = computeCamera(app, windowAspect(app));
    g.UseProgram(app.shader.program);
    g.Uniform1f(app.shader.alphaCutoff, kAlphaCutoff);
    if (app.currentDimension == Dimension::Overworld && app.options.viewDistance <= 1) drawSky(app, camera, fogColor);
    setUpWorldPasses(app, camera, fogColor);
    const FrustumPlanes frustum = extractFrustumPlanes(camera.scene);
    g.Enable(GL_CULL_FACE);
    app.chunksDrawn = drawOpaqueChunks(app, frustum, camera.eye);
    // Culling belongs to the opaque terrain alone.
    g.Disable(GL_CULL_FACE);
}

} // namespace quarrow
