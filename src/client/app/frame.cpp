// The order of one frame. A step that is not built yet is not here; the
// gaps are where the frame's order puts the later ones. The gamepad is read
// after the limiter; the client ticks run after the statistics flush, in
// game and not paused; the animated tiles move after the ticks; in game the
// tints, the HUD and the debug overlay lie between the scene and the screen;
// the frame-time graph, the toast, the gamepad's pointer and a screenshot
// come after the screen.
#include "client/app/frame.h"

#include <algorithm>
#include <cmath>

#include "client/app/achievement_toast.h"
#include "client/app/chat_lines.h"
#include "client/app/client_tick.h"
#include "client/app/debug_overlay.h"
#include "client/app/fog_color.h"
#include "client/app/game_menus.h"
#include "client/app/gamepad.h"
#include "client/app/hud.h"
#include "client/app/screen_dispatch.h"
#include "client/app/screenshot.h"
#include "client/app/statistics_menus.h"
#include "client/app/texture_effects.h"
#include "client/app/world_loading.h"
#include "client/render/gl_procs.h"
#include "client/render/scene.h"
#include "client/render/screen_overlays.h"
#include "core/player/stats_file.h"

namespace quarrow {

namespace {

constexpr uint64_t kChunkStepBudgetNs = 4'000'000; // the client tick's chunk loading, per frame

// The viewport over the whole window; the frame keeps the size for its graph and screenshot.
WindowSize setViewport(AppState& app) {
    WindowSize size = windowSizeInPixels(app.window).value_or(kUnknownWindowSize);
    size.width = std::max(size.width, 1);
    size.height = std::max(size.height, 1);
    gl().Viewport(0, 0, size.width, size.height);
    return size;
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

// The pad's pointer marker over whatever takes the pointer.
void drawGamepadPointer(AppState& app, const ScreenContext& c) {
    if (!gamepadPointerShown(app)) return;
    const GuiPass pass;
    drawCrosshair(c, std::floor(c.mouseX / c.scale.scale), std::floor(c.mouseY / c.scale.scale));
}

// After the screen: the frame-time sample and graph, the toast, the pad's
// pointer and, when asked for, the screenshot of all of it.
void frameTail(AppState& app, const ScreenContext& context, WindowSize window, uint64_t tickStartNs,
               uint64_t tickEndNs) {
    const bool debug = app.overlays.debugOverlay;
    recordFrameTime(app.frameTimeGraph, debug ? GraphShown::Yes : GraphShown::No, app.clock->nowNs(), tickStartNs,
                    tickEndNs);
    if (debug) drawFrameTimeGraph(app.frameTimeGraph, context.memory, context.shader, window);
    drawAchievementToast(app, context);
    drawGamepadPointer(app, context);
    if (app.overlays.screenshotRequested) takeScreenshot(app, window);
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
    const WindowSize window = setViewport(app);
    const GuiScale scale = computeGuiScale(window, app.options.guiScale);
    // The display's rate is asked every frame: the window may have moved.
    setUpLimiter(app.limiter, app.options.fpsLimit, displayRefreshRate(app.window));
    limitFrame(app.limiter, *app.clock);
    auto pad = pollGamepad(app);
    if (!pad) return std::unexpected(pad.error());
    if (*pad == EventResult::Quit) return FrameResult::Quit;
    startFrame(app);
    if (clockMs(app) < app.logoEndMs) {
        // The logo second: nothing else runs, and the timer stands still.
        drawLogoScreen(screenContext(app, scale));
        return endFrame(app);
    }
    countFrame(app.fps, clockMs(app));
    advanceGameTimer(app.timer, app.clock->nowNs(), partialTickRule(app));
    const uint64_t tickStartNs = app.clock->nowNs(); // the graph's grey: from here to the tiles' upload
    flushStatistics(app.statsFlushCountdown, app.timer.ticks, app.stats,
                    [&](StatMap& stats) { (void)writeStatsFile(app.basePath, stats); });
    for (int32_t i = 0; i < app.timer.ticks && app.menuState == MenuState::InGame && !app.overlays.paused; ++i) {
        TRY(clientTick(app));
    }
    if (app.menuState == MenuState::CreateWorld) {
        app.createWorld.name.blinkTicks += uint32_t(app.timer.ticks);
        app.createWorld.seed.blinkTicks += uint32_t(app.timer.ticks);
    }
    if (app.menuState == MenuState::Multiplayer) app.serverAddress.blinkTicks += uint32_t(app.timer.ticks);
    runTextureEffects(app);
    if (app.overlays.paused && app.overlays.achievementsOpen) {
        for (int32_t i = 0; i < app.timer.ticks; ++i) easeAchievementsView(app);
    }
    if (app.menuState == MenuState::InGame && app.overlays.paused) TRY(runPausedFrame(app, app.timer.ticks));
    const uint64_t tickEndNs = app.clock->nowNs();
    if (app.menuState == MenuState::Loading) TRY(runLoadingStep(app));
    const Color3 fog = computeFogColor(app); // the clear colour, and the fog of the scene
    applyClearColor(fog);
    drawScene(app, fog);
    const ScreenContext context = screenContext(app, scale);
    if (app.menuState == MenuState::InGame) {
        drawGameOverlaysAndHud(app, context);
        if (app.overlays.debugOverlay && hudShown(app)) drawDebugOverlay(app, context);
        if (hudShown(app)) drawChatLines(app, context);
    }
    drawActiveScreen(app, context);
    frameTail(app, context, window, tickStartNs, tickEndNs);
    return endFrame(app);
}

} // namespace quarrow
