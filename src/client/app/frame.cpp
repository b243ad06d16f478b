// The order of one frame. A step that is not built yet is not here; the
// gaps are where the frame's order puts the later ones (gamepad after the
// limiter, the ticks after the statistics flush). The animated tiles move
// after the ticks; in game the tints and the HUD lie between the scene and
// the screen, and the toast over the screen.
#include "client/app/frame.h"

#include <algorithm>

#include "client/app/achievement_toast.h"
#include "client/app/fog_color.h"
#include "client/app/hud.h"
#include "client/app/screen_dispatch.h"
#include "client/app/texture_effects.h"
#include "client/render/gl_procs.h"
#include "client/render/scene.h"
#include "client/render/screen_overlays.h"
#include "core/player/stats_file.h"

namespace quarrow {

namespace {

constexpr uint64_t kChunkStepBudgetNs = 4'000'000; // the client tick's chunk loading, per frame

// The viewport over the whole window and the frame's GUI scale.
GuiScale setViewport(AppState& app) {
    WindowSize size = windowSizeInPixels(app.window).value_or(kUnknownWindowSize);
    size.width = std::max(size.width, 1);
    size.height = std::max(size.height, 1);
    gl().Viewport(0, 0, size.width, size.height);
    return computeGuiScale(size, app.options.guiScale);
}

void startFrame(AppState& app) {
    app.frameStartNs = app.clock->nowNs();
    app.chunkStepDeadlineNs = app.frameStartNs + kChunkStepBudgetNs;
    app.chunkStepDone = false;
}

PartialTick partialTickRule(const AppState& app) {
    return app.menuState == MenuState::InGame && !app.overlays.paused ? PartialTick::Follows : PartialTick::Frozen;
}

// The plain path: every channel written, colour and depth cleared.
void clearFrame() {
    const GlProcs& g = gl();
    g.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    g.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The clear and, in game, the scene; in the red and cyan mode once for each
// eye, each through its colour channels.
void drawScene(AppState& app, Color3 fog) {
    const bool inGame = app.menuState == MenuState::InGame;
    if (!(app.options.anaglyph3d && inGame)) {
        clearFrame();
        if (inGame) renderScene(app, fog);
        return;
    }
    const GlProcs& g = gl();
    for (uint8_t eye = 0; eye < 2; ++eye) {
        app.anaglyphEye = eye;
        app.anaglyphPass = true;
        const GLboolean red = eye == 1 ? GL_TRUE : GL_FALSE, cyan = eye == 0 ? GL_TRUE : GL_FALSE;
        g.ColorMask(red, cyan, cyan, GL_FALSE);
        g.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        renderScene(app, fog);
    }
    app.anaglyphEye = 0;
    app.anaglyphPass = false;
    g.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

Result<FrameResult> endFrame(AppState& app) {
    swapWindow(app.window);
    return FrameResult::Continue;
}

} // namespace

uint64_t clockMs(AppState& app) { return app.clock->nowNs() / 1'000'000; }

ScreenContext screenContext(AppState& app, const GuiScale& scale) {
    return {.memory = app.frameArena.memory(),
            .textures = app.textures,
            .shader = app.shader,
            .font = app.font,
            .mouseX = app.mousePosition[0],
            .mouseY = app.mousePosition[1],
            .scale = scale};
}

Result<FrameResult> runFrame(AppState& app) {
    publishGlProcs(&app.glProcs);
    app.frameArena.reset();
    const GuiScale scale = setViewport(app);
    // The display's rate is asked every frame: the window may have moved.
    setUpLimiter(app.limiter, app.options.fpsLimit, displayRefreshRate(app.window));
    limitFrame(app.limiter, *app.clock);
    startFrame(app);
    if (clockMs(app) < app.logoEndMs) {
        // The logo second: nothing else runs, and the timer stands still.
        drawLogoScreen(screenContext(app, scale));
        return endFrame(app);
    }
    countFrame(app.fps, clockMs(app));
    advanceGameTimer(app.timer, app.clock->nowNs(), partialTickRule(app));
    flushStatistics(app.statsFlushCountdown, app.timer.ticks, app.stats,
                    [&](StatMap& stats) { (void)writeStatsFile(app.basePath, stats); });
    runTextureEffects(app);
    const Color3 fog = computeFogColor(app); // the clear colour, and the fog of the scene
    applyClearColor(fog);
    drawScene(app, fog);
    const ScreenContext context = screenContext(app, scale);
    if (app.menuState == MenuState::InGame) drawGameOverlaysAndHud(app, context);
    drawActiveScreen(app, context);
    drawAchievementToast(app, context);
    return endFrame(app);
}

} // namespace quarrow
