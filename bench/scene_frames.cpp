// Frames of the world's picture on the software renderer at 854 x 480: the
// 27 x 27 columns of the default view around the spawn of a fixed seed,
// first meshed from nothing (how long until every column is on the GPU),
// then drawn turning on the spot at each view distance: frame time (median
// and 99th percentile, to the end of the buffer swap with the renderer
// finished), its processor time, vertices and draw calls a frame; then, in
// rain with fancy graphics, the weather, clouds and a lightning bolt drawn
// alone, the ambient effects of a tick and a map's stripe a tick. Needs a
// display (make bench gives it an X server).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "client/app/ambient_effects.h"
#include "client/app/app_state.h"
#include "client/app/frame.h"
#include "client/app/map_items.h"
#include "client/app/platform.h"
#include "client/render/camera.h"
#include "client/render/clouds.h"
#include "client/render/lightning_bolts.h"
#include "client/render/scene.h"
#include "client/render/weather.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "core/world/map_data.h"
#include "generated_square.h"
#include "window_bench_main.h"

namespace quarrow {
namespace {

constexpr uint64_t kSeed = 1;
constexpr int32_t kLoadedRadius = 13; // 27 x 27 columns
constexpr int kWarmFrames = 10;
constexpr int kFrames = 120;
constexpr float kYawStep = 3.0f; // a full turn in 120 frames

using SteadyClock = std::chrono::steady_clock;

double msBetween(SteadyClock::time_point a, SteadyClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Processor time of this thread, or of every thread of the process: on a
// loaded machine the wall clock counts the waits for other programs too.
double cpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// One frame of the program, with the renderer done with it.
// The world holds still for its picture: no tick is due in a measured frame.
void drawFrame(AppLoop& loop) {
    AppState& app = *loop.handle()->state;
    app.timer.lastNs = app.clock->nowNs();
    loop.step();
    gl().Finish();
}

void markSquareDirty(AppState& app) {
    for (int32_t cx = -kLoadedRadius; cx <= kLoadedRadius; ++cx) {
        for (int32_t cz = -kLoadedRadius; cz <= kLoadedRadius; ++cz)
            app.chunkRender.dirtyChunks.insert(chunkKey(cx, cz));
    }
}

// From the first frame with every column dirty to the end of the frame that
// uploads the last one, at the default frame limit's budget.
void meshFromNothing(AppLoop& loop, AppState& app) {
    markSquareDirty(app);
    const auto start = SteadyClock::now();
    int frames = 0;
    while (!app.chunkRender.dirtyChunks.empty()) {
        drawFrame(loop);
        ++frames;
    }
    uint64_t indices = 0;
    for (const auto& [key, entry] : app.chunkRender.chunkMeshes) indices += entry.opaque.indexCount;
    const double vertices = static_cast<double>(indices) / 6 * 4;
    std::printf("all %zu columns meshed and uploaded %.0f ms after the first frame, in %d frames; opaque meshes %.1f M "
                "vertices, %.0f MiB (goal: under 1500 ms)\n",
                app.chunkRender.chunkMeshes.size(), msBetween(start, SteadyClock::now()), frames, vertices / 1e6,
                (vertices * sizeof(Vertex) + static_cast<double>(indices) * 4) / (1 << 20));
}

void turnOnTheSpot(AppLoop& loop, AppState& app, uint8_t viewDistance, bool queries) {
    app.options.viewDistance = viewDistance;
    app.options.advancedOpengl = queries;
    PlayerEntity& player = *app.player;
    std::vector<double> ms, mainCpu, allCpu;
    double vertices = 0, draws = 0, ranges = 0, translucent = 0;
    double mostVertices = 0, mostDraws = 0; // of the frame submitting the most
    for (int i = 0; i < kWarmFrames + kFrames; ++i) {
        player.yaw = player.prevYaw = static_cast<float>(i) * kYawStep;
        const auto start = SteadyClock::now();
        const double mainStart = cpuMs(CLOCK_THREAD_CPUTIME_ID), allStart = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        drawFrame(loop);
        ++app.renderTicks;
        if (i < kWarmFrames) continue;
        ms.push_back(msBetween(start, SteadyClock::now()));
        mainCpu.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - mainStart);
        allCpu.push_back(cpuMs(CLOCK_PROCESS_CPUTIME_ID) - allStart);
        const double frameVertices =
            static_cast<double>(app.chunkRender.indicesDrawn + app.chunkRender.translucentIndicesDrawn) / 6 * 4;
        if (frameVertices > mostVertices) mostVertices = frameVertices, mostDraws = app.chunksDrawn;
        vertices += static_cast<double>(app.chunkRender.indicesDrawn) / 6 * 4;
        draws += app.chunksDrawn;
        ranges += app.chunkRender.rangesDrawn;
        translucent += static_cast<double>(app.chunkRender.translucentIndicesDrawn) / 6 * 4;
    }
    const char* names[] = {"far", "normal", "short", "tiny"};
    std::printf("view distance %-6s%s  frame p50 %6.1f ms  p99 %6.1f ms  |  %7.0f vertices, %4.0f chunk draws of %5.0f "
                "index ranges a frame\n",
                names[viewDistance], queries ? " (occlusion queries)" : "                    ", percentile(ms, 0.5),
                percentile(ms, 0.99), vertices / kFrames, draws / kFrames, ranges / kFrames);
    std::printf(
        "                                processor p50 %6.1f ms on the main thread, %6.1f ms in all threads  |  "
        "%7.0f translucent vertices a frame\n",
        percentile(mainCpu, 0.5), percentile(allCpu, 0.5), translucent / kFrames);
    std::printf(
        "                                processor p99 %6.1f ms on the main thread  |  the heaviest frame: %7.0f "
        "opaque and translucent vertices in %4.0f chunk draws\n",
        percentile(mainCpu, 0.99), mostVertices, mostDraws);
}

// The column of the loaded square with the most water at the surface
// within 8 blocks, and that share of water.
std::pair<BlockPos, double> wettestColumn(World& world) {
    constexpr int kEdge = kLoadedRadius * 16 - 16, kStep = 4, kAround = 8;
    const auto surfaceWater = [&](int x, int z) {
        int y = kWorldHeight - 1;
        while (y > 0 && blockIdAt(world, {x, y, z}) == 0) --y;
        const uint8_t id = blockIdAt(world, {x, y, z});
        return id == block::kStillWater || id == block::kFlowingWater ? y : -1;
    };
    BlockPos best{0, 64, 0};
    int bestCount = -1;
    for (int x = -kEdge; x <= kEdge; x += 2 * kStep) {
        for (int z = -kEdge; z <= kEdge; z += 2 * kStep) {
            int count = 0, top = 64;
            for (int dx = -kAround; dx <= kAround; dx += kStep) {
                for (int dz = -kAround; dz <= kAround; dz += kStep) {
                    const int y = surfaceWater(x + dx, z + dz);
                    if (y >= 0) ++count, top = y;
                }
            }
            if (count > bestCount) bestCount = count, best = {x, top + 1, z};
        }
    }
    const int samples = (2 * kAround / kStep + 1) * (2 * kAround / kStep + 1);
    return {best, static_cast<double>(bestCount) / samples};
}

// At the far distance over the water nearest to being an ocean, turning on
// the spot: the translucent pass draws most of the picture. The world is
// made again with the square around the water, as it would be loaded around
// a player who came there: seen from the edge of what is loaded, a third of
// the turn would look back over every column at once.
void overTheOcean(AppLoop& loop, AppState& app, BlockPos at, double share) {
    for (const auto& [key, chunk] : app.world.chunks) app.chunkRender.dirtyChunks.insert(key);
    while (!app.chunkRender.dirtyChunks.empty()) drawFrame(loop);
    PlayerEntity& player = *app.player;
    player.base.pos = player.base.prevPos = {at.x + 0.5, at.y + 3.0, at.z + 0.5};
    player.pitch = player.prevPitch = 20;
    std::printf("over the water at (%d, %d), %.0f%% of the surface around it water:\n", at.x, at.z, share * 100);
    uint64_t translucent = 0;
    for (const auto& [key, entry] : app.chunkRender.chunkMeshes) translucent += entry.translucent.indexCount / 6;
    std::printf("  %llu translucent quads in %zu columns\n", static_cast<unsigned long long>(translucent),
                app.chunkRender.chunkMeshes.size());
    turnOnTheSpot(loop, app, 0, false);
    player.pitch = player.prevPitch = 10;
}

// Each step alone after a frame of the scene, the renderer finished after
// each; then the tick's ambient effects (the particles dropped after each
// tick) and a map's stripe, every 16 ticks drawing all its columns once.
void weatherAndMaps(AppLoop& loop, AppState& app) {
    app.options.viewDistance = 0;
    app.options.fancyGraphics = true;
    app.world.rainStrength = app.world.previousRainStrength = 1;
    LightningBolt bolt;
    bolt.base.pos = {app.player->base.pos.x + 12, app.player->base.pos.y - 4, app.player->base.pos.z + 12};
    bolt.boltSeed = 7;
    app.world.entities.lightningBolts.push_back(bolt);
    std::vector<double> weather, clouds, weatherCpu, cloudsCpu, lightning, frames;
    for (int i = 0; i < kWarmFrames + kFrames; ++i) {
        app.player->yaw = app.player->prevYaw = static_cast<float>(i) * kYawStep;
        const auto start = SteadyClock::now();
        drawFrame(loop);
        const auto framed = SteadyClock::now();
        const Camera camera = computeCamera(app, windowAspect(app));
        gl().UseProgram(app.shader.program);
        const auto t0 = SteadyClock::now();
        const double c0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        drawWeather(app, camera);
        gl().Finish();
        const auto t1 = SteadyClock::now();
        const double c1 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        drawClouds(app, camera);
        gl().Finish();
        const auto t2 = SteadyClock::now();
        const double c2 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        drawLightningBolts(app, camera);
        gl().Finish();
        const auto t3 = SteadyClock::now();
        app.frameArena.reset();
        ++app.renderTicks;
        if (i < kWarmFrames) continue;
        frames.push_back(msBetween(start, framed));
        weather.push_back(msBetween(t0, t1));
        weatherCpu.push_back(c1 - c0);
        cloudsCpu.push_back(c2 - c1);
        clouds.push_back(msBetween(t1, t2));
        lightning.push_back(msBetween(t2, t3));
    }
    app.world.entities.lightningBolts.clear();
    std::printf("in rain, fancy graphics, far: frame p50 %.1f ms with rain, clouds and one bolt drawn in it; alone:\n"
                "  rain and snow p50 %.2f ms  clouds p50 %.2f ms  one bolt p50 %.2f ms  together %.2f ms a frame\n",
                percentile(frames, 0.5), percentile(weather, 0.5), percentile(clouds, 0.5), percentile(lightning, 0.5),
                percentile(weather, 0.5) + percentile(clouds, 0.5) + percentile(lightning, 0.5));
    std::printf("  processor time in all threads: rain and snow p50 %.2f ms  clouds p50 %.2f ms\n",
                percentile(weatherCpu, 0.5), percentile(cloudsCpu, 0.5));
    constexpr int kTicks = 200;
    std::vector<double> effects;
    for (int i = 0; i < kTicks; ++i) {
        const auto start = SteadyClock::now();
        (void)tickAmbientEffects(app);
        effects.push_back(msBetween(start, SteadyClock::now()));
        app.world.entities.particles.clear();
    }
    auto id = startNewMap(app.world, app.player->base.pos, Dimension::Overworld);
    if (!id) return;
    PlayerEntity& player = *app.player;
    player.inventory[player.selectedSlot] = {item::kMap, true, *id, 1, true};
    std::vector<double> maps;
    for (int i = 0; i < kTicks; ++i) {
        const auto start = SteadyClock::now();
        (void)tickMapItems(app);
        maps.push_back(msBetween(start, SteadyClock::now()));
    }
    std::printf(
        "  ambient effects a tick in rain p50 %.3f ms  p99 %.3f ms;  a map's stripe a tick (scale 3) p50 %.3f ms  "
        "p99 %.3f ms\n",
        percentile(effects, 0.5), percentile(effects, 0.99), percentile(maps, 0.5), percentile(maps, 0.99));
}

int run() {
    AppLoop loop;
    if (loop.start() != AppResult::Continue) return 1;
    AppState& app = *loop.handle()->state;
    publishGlProcs(&app.glProcs);
    if (!bench::enterGeneratedWorldAtNoon("scene_frames", app, kSeed, kLoadedRadius)) return 1;
    const auto [water, share] = wettestColumn(app.world);
    int surface = kWorldHeight - 1;
    while (surface > 0 && blockIdAt(app.world, {8, surface - 1, 8}) == 0) --surface;
    PlayerEntity& player = *app.player;
    player.base.pos = player.base.prevPos = {8.5, surface + 4.0, 8.5};
    player.pitch = player.prevPitch = 10;
    std::printf("the world's picture at 854 x 480, seed %llu, %d x %d columns loaded, smooth lighting and fancy "
                "graphics on\n",
                static_cast<unsigned long long>(kSeed), 2 * kLoadedRadius + 1, 2 * kLoadedRadius + 1);
    meshFromNothing(loop, app);
    for (uint8_t v = 0; v < 4; ++v) turnOnTheSpot(loop, app, v, false);
    turnOnTheSpot(loop, app, 0, true);
    std::printf("goals: far p50 under 33 ms and p99 under 50 ms; short under 16.7 ms (60 a second)\n");
    loop.finish(AppResult::Success);

    AppLoop oceanLoop;
    if (oceanLoop.start() != AppResult::Continue) return 1;
    AppState& ocean = *oceanLoop.handle()->state;
    publishGlProcs(&ocean.glProcs);
    if (!bench::enterGeneratedWorldAtNoon("scene_frames", ocean, kSeed, kLoadedRadius, water.x >> 4, water.z >> 4))
        return 1;
    overTheOcean(oceanLoop, ocean, water, share);
    std::printf("goal over the water: far p99 under 33 ms\n");
    weatherAndMaps(oceanLoop, ocean);
    std::printf("goal in rain: rain and snow, clouds and the ambient effects together under 3 ms a frame\n");
    oceanLoop.finish(AppResult::Success);
    return 0;
}

} // namespace
} // namespace quarrow

int main() { return quarrow::bench::runInOwnDataFolder("scene_frames", quarrow::run); }
