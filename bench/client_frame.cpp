// Frame and texture-loading figures of the client on Mesa's software
// renderer at 854 x 480: the processor time of one frame of the logo
// screen, of the title screen and of play with the HUD over a full hotbar
// and an achievement toast, p50 and p99, on
// the main thread and in the whole process once the frame is drawn; one
// tick of the animated tiles and their upload; the debug overlay with its
// frame-time graph and a screenshot; and
// loadTextureSet without a pack and with a pack that holds all 60 images. The clock the
// program sees is a fixed one moved by hand, so the logo lasts as long as
// the figures need. Needs a display (make bench gives it an X server).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "client/app/app_state.h"
#include "client/app/debug_overlay.h"
#include "client/app/frame.h"
#include "client/app/frame_time_graph.h"
#include "client/app/platform.h"
#include "client/app/screenshot.h"
#include "client/render/animated_textures.h"
#include "client/render/gl_procs.h"
#include "client/render/texture_set.h"
#include "client/zip_fixture.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"

namespace {

using namespace quarrow;

constexpr int kFrames = 300;
constexpr int kLoads = 10;
constexpr int kAnimationTicks = 2000;
constexpr int kScreenshots = 20;

class HandClock final : public Clock {
public:
    uint64_t nowNs() override { return now; }
    void sleepNs(uint64_t ns) override { now += ns; }
    uint64_t now = 1'000'000'000'000;
};

double cpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Figures {
    double p50, p99;
};

Figures percentiles(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]};
}

// The processor time of `run` on the calling thread, and in the whole
// process once the GPU is idle again: the software renderer draws the
// pixels on threads of its own.
struct Timed {
    Figures thread, process;
};
Timed timeEach(int count, const std::function<void()>& run) {
    std::vector<double> thread, process;
    for (int i = 0; i < count; ++i) {
        const double processBegin = cpuMs(CLOCK_PROCESS_CPUTIME_ID), threadBegin = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        run();
        thread.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - threadBegin);
        gl().Finish();
        process.push_back(cpuMs(CLOCK_PROCESS_CPUTIME_ID) - processBegin);
    }
    return {percentiles(std::move(thread)), percentiles(std::move(process))};
}

// Every texture of the set, deflated, as a full pack would hold them.
std::vector<uint8_t> fullPack() {
    std::vector<test::ZipEntry> entries;
    for (const BuiltinImageSize& row : kTextureImageSizes) {
        const auto png = builtinImage(row.name);
        entries.push_back({.name = std::string(row.name), .data = {png.begin(), png.end()}, .method = 8});
    }
    return test::buildZip(entries);
}

// Nine stacks of every kind the slots draw: isometric blocks (the stairs
// with two boxes), sprites, icons, counts and a damage bar.
void fillHotbar(PlayerEntity& player) {
    const ItemStack stacks[kHotbarSlots] = {
        ItemStack::of(item::kDiamondSword, 1, 780),
        ItemStack::of(block::kStone, 64),
        ItemStack::of(block::kWoodStairs, 32),
        ItemStack::of(block::kTorch, 17),
        ItemStack::of(block::kLeaves, 5, 1),
        ItemStack::of(item::kApple, 3),
        ItemStack::of(item::kBread, 64),
        ItemStack::of(item::kDye, 12, 4),
        ItemStack::of(block::kSapling, 2, 2),
    };
    for (int i = 0; i < kHotbarSlots; ++i) player.inventory[size_t(i)] = stacks[i];
    player.inventory[size_t(kInventorySlots + 1)] = ItemStack::of(item::kIronChestplate, 1);
}

} // namespace

int main() {
    if (!displayAvailable()) {
        std::fprintf(stderr, "client_frame: no display; run it under xvfb-run\n");
        return 1;
    }
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("quarrow-bench-frame-" + std::to_string(getpid()));
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data / "quarrow");
    std::ofstream(data / "quarrow" / "options.txt") << "fpsLimit:0\n";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    HandClock clock;
    setPlatformOverrides({.clock = &clock, .glLookup = {}});
    AppLoop loop;
    AppResult r = loop.start();
    if (r != AppResult::Continue) {
        std::fprintf(stderr, "client_frame: the client did not start\n");
        return 1;
    }
    AppState& app = *loop.handle()->state;
    publishGlProcs(&app.glProcs);
    bool ok = true;
    auto step = [&] { ok = ok && loop.step() == AppResult::Continue; };
    const Timed logo = timeEach(kFrames, step);
    clock.now += 2'000'000'000;
    const Timed title = timeEach(kFrames, [&] {
        clock.now += 16'666'667; // a frame at 60 a second: one tick every three frames
        step();
    });
    app.menuState = MenuState::InGame;
    fillHotbar(*app.player);
    const Timed hud = timeEach(kFrames, [&] {
        clock.now += 16'666'667;
        // Kept halfway through its three seconds, all in view.
        app.achievementToast = {double(clock.now / 1'000'000) - 1500, 4, true, false};
        step();
    });
    // The overlay's lines and the graph of a full ring, as the frame draws them.
    for (size_t i = 0; i < kGraphFrames; ++i)
        recordFrameTime(app.frameTimeGraph, GraphShown::Yes, i * 16'666'667, 0, 1);
    const GuiScale scale = computeGuiScale(WindowSize{854, 480}, 0);
    const auto timeDebug = [&](bool lines, bool graph) {
        return timeEach(kFrames, [&] {
            app.frameArena.reset();
            const ScreenContext context = screenContext(app, scale);
            if (lines) drawDebugOverlay(app, context);
            if (graph) drawFrameTimeGraph(app.frameTimeGraph, context.memory, context.shader, WindowSize{854, 480});
        });
    };
    const Timed debugLines = timeDebug(true, false), debugGraph = timeDebug(false, true), debug = timeDebug(true, true);
    const Timed memoryReading = timeEach(kFrames, [] { (void)processMemory(); });
    std::vector<double> shotMs;
    for (int i = 0; i < kScreenshots; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        takeScreenshot(app, WindowSize{854, 480});
        shotMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    }
    const Figures shot = percentiles(shotMs);
    const bool shotSaved = app.chat.count > 0 && app.chat.lines[0].view().starts_with("Saved screenshot as ");
    AnimatedTextures animation = app.animatedTextures;
    GameRandom random(1);
    const Timed animationTick = timeEach(kAnimationTicks, [&] {
        tickAnimatedTextures(animation, {0.5, -1.0}, random);
    });
    const Timed upload = timeEach(kFrames, [&] {
        uploadAnimatedTextures(animation, app.textures[TextureId::Terrain], app.textures[TextureId::Items], false,
                               app.frameArena.memory());
    });
    const auto pack = fullPack();
    auto load = [&](std::optional<std::span<const uint8_t>> bytes) {
        return [&app, bytes] {
            auto set = loadTextureSet(bytes, false);
            if (set) deleteTextureSet(*set);
            publishGlProcs(&app.glProcs);
        };
    };
    const Timed builtin = timeEach(kLoads, load(std::nullopt));
    const Timed packed = timeEach(kLoads, load(std::span<const uint8_t>(pack)));
    loop.finish(ok ? AppResult::Success : AppResult::Failure);
    setPlatformOverrides({});
    std::filesystem::remove_all(data);
    if (!ok) {
        std::fprintf(stderr, "client_frame: a frame failed\n");
        return 1;
    }
    auto frameLine = [](const char* what, const Timed& t) {
        std::printf("%s frame, 854x480 (%d frames): cpu of the main thread p50 %.3f ms, p99 %.3f ms (goal: under "
                    "1 ms); of the process with the renderer's threads p50 %.3f ms, p99 %.3f ms\n",
                    what, kFrames, t.thread.p50, t.thread.p99, t.process.p50, t.process.p99);
    };
    frameLine("logo", logo);
    frameLine("title screen", title);
    frameLine("play with the HUD, a full hotbar and the toast", hud);
    std::printf("debug overlay and frame-time graph (%d frames): cpu of the main thread p50 %.3f ms, p99 %.3f ms "
                "(goal: under 1 ms); the lines alone p50 %.3f ms (the memory reading %.3f ms), the graph alone p50 "
                "%.3f ms\n",
                kFrames, debug.thread.p50, debug.thread.p99, debugLines.thread.p50, memoryReading.thread.p50,
                debugGraph.thread.p50);
    std::printf("screenshot at 854x480, read back, encoded and written (%d shots%s): p50 %.1f ms, p99 %.1f ms "
                "(goal: under 50 ms)\n",
                kScreenshots, shotSaved ? "" : ", NOT SAVED", shot.p50, shot.p99);
    std::printf("animated tiles, one tick of all nine (%d ticks): cpu p50 %.3f ms, p99 %.3f ms (goal: under 0.3 ms)\n",
                kAnimationTicks, animationTick.thread.p50, animationTick.thread.p99);
    std::printf("animated tiles, the frame's 15 uploads (%d frames): cpu of the main thread p50 %.3f ms, p99 %.3f ms; "
                "of the process p50 %.3f ms, p99 %.3f ms\n",
                kFrames, upload.thread.p50, upload.thread.p99, upload.process.p50, upload.process.p99);
    std::printf("loadTextureSet, built-in images (%d loads): cpu p50 %.1f ms, p99 %.1f ms\n", kLoads,
                builtin.process.p50, builtin.process.p99);
    std::printf("loadTextureSet, a pack of all 60 images, %.0f KiB (%d loads): cpu p50 %.1f ms, p99 %.1f ms\n",
                double(pack.size()) / 1024, kLoads, packed.process.p50, packed.process.p99);
    return 0;
}
