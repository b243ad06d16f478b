#include "client/render/scene.h"

#include <algorithm>
#include <optional>

#include "client/app/app_state.h"
#include "client/render/block_highlight.h"
#include "client/render/camera.h"
#include "client/render/chunk_meshes.h"
#include "client/render/clouds.h"
#include "client/render/entity_fill.h"
#include "client/render/entity_pass.h"
#include "client/render/first_person.h"
#include "client/render/gl_procs.h"
#include "client/render/lightning_bolts.h"
#include "client/render/sky.h"
#include "client/render/weather.h"

namespace quarrow {

namespace {

constexpr float kAlphaCutoff = 0.1f;
// Past the fog's end a face is the fog colour alone; this much farther the
// rounding of the eye distance along a face cannot matter.
constexpr float kFogCutoffMargin = 1.0f;

// Without the sky pass what no terrain covers shows the clear colour, which
// is the fog colour: sections wholly past the end of linear fog look the
// same drawn or not.
std::optional<float> fogCutoff(AppState& app, bool skyDrawn) {
    if (skyDrawn) return std::nullopt;
    const FogSetting fog =
        worldFog(app.options.viewDistance, app.currentDimension == Dimension::Nether, cameraLiquidFog(app));
    if (fog.exponential) return std::nullopt;
    return fog.end + kFogCutoffMargin;
}

// The world passes' state: the scene matrix, the world fog, the terrain
// atlas on unit 0, alpha test and texturing on, white tint.
void setUpWorldPasses(AppState& app, const Camera& camera, Color3 fogColor) {
    const GlProcs& g = gl();
    const ShaderProgram& shader = app.shader;
    g.UniformMatrix4fv(shader.viewProj, 1, GL_FALSE, camera.scene.m.data());
    g.Uniform3f(shader.modelOffset, 0, 0, 0);
    setWorldFog(app, fogColor);
    g.ActiveTexture(GL_TEXTURE0);
    bindTexture2d(app.textures[TextureId::Terrain].id);
    g.Uniform1i(shader.atlas, 0);
    g.Uniform1i(shader.alphaTest, 1);
    g.Uniform1i(shader.textured, 1);
    g.Uniform4f(shader.tint, 1, 1, 1, 1);
}

// The listener follows the free camera, or the player's eye at its full
// height, both as this frame interpolates them.
void updateListener(AppState& app) {
    if (!app.sound) return;
    const float t = app.timer.partialTick;
    const auto lerp = [t](auto previous, auto current) { return previous + t * (current - previous); };
    const FreeCamera& free = app.actions.freeCamera;
    if (free.on) {
        updateSoundListener(
            *app.sound,
            {lerp(free.prevPos.x, free.pos.x), lerp(free.prevPos.y, free.pos.y), lerp(free.prevPos.z, free.pos.z)},
            lerp(free.prevYaw, free.yaw));
        return;
    }
    const PlayerEntity& p = *app.player;
    updateSoundListener(*app.sound,
                        {lerp(p.base.prevPos.x, p.base.pos.x), lerp(p.base.prevPos.y, p.base.pos.y) + kPlayerEyeHeight,
                         lerp(p.base.prevPos.z, p.base.pos.z)},
                        lerp(p.prevYaw, p.yaw));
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
    const std::optional<WindowSize> size = windowSizeInPixels(app.window);
    if (!size) return kDefaultAspect; // the failure is logged
    return static_cast<float>(std::max(size->width, 1)) / static_cast<float>(std::max(size->height, 1));
}

void renderScene(AppState& app, Color3 fogColor) {
    const GlProcs& g = gl();
    updateListener(app);
    const Camera camera = computeCamera(app, windowAspect(app));
    const FrustumPlanes frustum = extractFrustumPlanes(camera.scene);
    // The entities are filled while the terrain is meshed and drawn, which
    // only read what the fill reads.
    if (!app.entityFill) app.entityFill.reset(new EntityFill);
    app.entityFill->start(app, camera.eye, app.timer.partialTick, &frustum, &camera.view);
    if (!(app.anaglyphPass && app.anaglyphEye == 1)) remeshDirtyChunks(app);
    g.UseProgram(app.shader.program);
    g.Uniform1f(app.shader.alphaCutoff, kAlphaCutoff);
    const bool sky = app.currentDimension == Dimension::Overworld && app.options.viewDistance <= 1;
    if (sky) drawSky(app, camera, fogColor);
    setUpWorldPasses(app, camera, fogColor);
    g.Enable(GL_CULL_FACE);
    app.chunksDrawn = drawOpaqueChunks(app, frustum, camera.eye, fogCutoff(app, sky));
    drawEntityBatches(app, app.entityFill->take(), camera.eye, app.timer.partialTick, app.entityFill->facing());
    // Culling belongs to the opaque terrain alone.
    g.Disable(GL_CULL_FACE);
    drawSelectionOutline(app, camera.eye);
    drawBreakOverlay(app, camera.eye);
    // What is drawn so far goes to the rasteriser now: a renderer that
    // rasterises on other threads works on it while this one goes on.
    g.Flush();
    app.translucentChunksDrawn = drawTranslucentChunks(app, frustum, camera.eye);
    drawLightningBolts(app, camera);
    drawWeather(app, camera);
    drawClouds(app, camera);
    drawFirstPersonLayer(app, camera);
}

} // namespace quarrow
