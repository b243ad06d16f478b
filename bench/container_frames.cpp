// A large chest's screen on the software renderer at 854 x 480: 54 chest
// stacks, the player's 36 and a stack on the cursor, the pointer over a
// slot. Figures: the main thread's CPU time of a frame with the screen open
// and of the same frame with it closed (median and 99th percentile), and
// the frame's wall time. Needs a display (make bench gives it an X server).
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "client/app/app_state.h"
#include "client/app/frame.h"
#include "client/app/platform.h"
#include "core/blocks/block_update.h"
#include "core/blocks/tile_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "window_bench_main.h"

namespace quarrow {
namespace {

constexpr uint64_t kSeed = 1;
constexpr int32_t kLoadedRadius = 2;
constexpr int kFloor = 110;
constexpr int kWarmFrames = 10, kFrames = 200;

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

ItemStack stackFor(int i) {
    if (i % 3 == 0) return ItemStack::of(item::kIronPickaxe, 1, uint16_t(i * 3)); // a damage bar
    if (i % 3 == 1) return ItemStack::of(block::kCobblestone, uint8_t(1 + i % 64));
    return ItemStack::of(item::kSnowball, uint8_t(1 + i % 16));
}

struct Figures {
    std::vector<double> cpu, wall;
};

int run() {
    AppLoop loop;
    if (loop.start() != AppResult::Continue) return 1;
    AppState& app = *loop.handle()->state;
    publishGlProcs(&app.glProcs);
    if (!bench::enterGeneratedWorldAtNoon("container_frames", app, kSeed, kLoadedRadius)) return 1;
    const BlockPos first{4, kFloor, 4}, second{5, kFloor, 4};
    (void)setBlockAndMetadata(app.world, first, block::kChest, 0);
    (void)setBlockAndMetadata(app.world, second, block::kChest, 0);
    for (int i = 0; i < 27; ++i) {
        chestAt(app.world, first).slots[size_t(i)] = stackFor(i);
        chestAt(app.world, second).slots[size_t(i)] = stackFor(27 + i);
    }
    PlayerEntity& player = *app.player;
    for (int i = 0; i < kInventorySlots; ++i) player.inventory[size_t(i)] = stackFor(54 + i);
    player.base.pos = player.base.prevPos = {4.5, kFloor + 1.0, 1.5};
    ContainerSession& session = app.actions.containers;
    session.cursor = ItemStack::of(block::kDirt, 33);
    app.mousePosition = {2 * (125 + 8 + 18 * 3 + 4), 2 * (9 + 18 + 18 * 2 + 4)};
    const auto step = [&] {
        app.timer.lastNs = app.clock->nowNs(); // no tick is due: the picture holds still
        loop.step();
    };
    while (!app.chunkRender.dirtyChunks.empty()) step();
    const auto measure = [&] {
        Figures f;
        for (int i = 0; i < kWarmFrames + kFrames; ++i) {
            const double cpu = threadCpuMs(), wall = wallMs();
            step();
            gl().Finish();
            if (i < kWarmFrames) continue;
            f.cpu.push_back(threadCpuMs() - cpu);
            f.wall.push_back(wallMs() - wall);
        }
        return f;
    };
    const Figures closed = measure();
    session.openChest = first;
    const Figures open = measure();
    session.openChest.reset();
    std::printf("a large chest's screen at 854 x 480: 90 stacks and the cursor stack\n");
    std::printf("  main-thread CPU a frame, screen open:   p50 %.2f ms  p99 %.2f ms\n", percentile(open.cpu, 0.5),
                percentile(open.cpu, 0.99));
    std::printf("  main-thread CPU a frame, screen closed: p50 %.2f ms  p99 %.2f ms\n", percentile(closed.cpu, 0.5),
                percentile(closed.cpu, 0.99));
    std::printf("  the screen's own share: %.2f ms (goal: under 2 ms)\n",
                percentile(open.cpu, 0.5) - percentile(closed.cpu, 0.5));
    std::printf("  frame wall time, screen open: p50 %.1f ms  p99 %.1f ms\n", percentile(open.wall, 0.5),
                percentile(open.wall, 0.99));
    loop.finish(AppResult::Success);
    return 0;
}

} // namespace
} // namespace quarrow

int main() { return quarrow::bench::runInOwnDataFolder("container_frames", quarrow::run); }
