// The entity pass on the software renderer at 854 x 480: 1,000 dropped
// items (half of them blocks), 16,000 particles, 100 minecarts and 100
// boats in view over a flat stone floor; then 1,000 mobs of the ten drawn
// kinds in view at the short view distance. Figures: the processor time of filling
// the pass's batches, its vertices and the bytes it takes from the frame
// arena, and the frame time (median and 99th percentile, to the end of the
// buffer swap with the renderer finished). Needs a display (make bench
// gives it an X server).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory_resource>
#include <string>
#include <thread>
#include <vector>

#include "client/app/app_state.h"
#include "client/app/frame.h"
#include "client/app/platform.h"
#include "client/render/back_faces.h"
#include "client/render/entity_pass.h"
#include "client/render/mob_pass.h"
#include "core/blocks/block_update.h"
#include "core/entity/mob_kinds.h"
#include "core/random.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "core/world/particles.h"
#include "generated_square.h"
#include "window_bench_main.h"

namespace quarrow {
namespace {

constexpr uint64_t kSeed = 1;
constexpr int32_t kLoadedRadius = 4;
constexpr int kFloor = 110;
constexpr int kItems = 1000, kParticles = 16000, kVehicles = 100;
constexpr int kWarmFrames = 10, kFrames = 120;

using SteadyClock = std::chrono::steady_clock;

double msBetween(SteadyClock::time_point a, SteadyClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Processor time of every thread of the process, the renderer's included:
// on a loaded machine the wall clock counts the waits for other programs too.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Processor time of this thread alone: the filling of the batches, or our
// share of a frame with the driver's vertex and triangle work, without the
// renderer's threads.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// Counts what the batches ask for, as the frame arena would hand it out.
class CountingResource final : public std::pmr::memory_resource {
public:
    size_t bytes = 0;

private:
    void* do_allocate(size_t n, size_t align) override {
        bytes += n;
        return std::pmr::new_delete_resource()->allocate(n, align);
    }
    void do_deallocate(void* p, size_t n, size_t align) override {
        std::pmr::new_delete_resource()->deallocate(p, n, align);
    }
    bool do_is_equal(const std::pmr::memory_resource& o) const noexcept override { return this == &o; }
};

// Everything in a 24 x 24 square in front of the camera, on the floor.
void populate(World& world) {
    GameRandom random(7);
    EntityStore& e = world.entities;
    const auto spot = [&] { return Vec3{-4 + random.nextDouble() * 24, kFloor + 1.0, 6 + random.nextDouble() * 24}; };
    for (int i = 0; i < kItems; ++i) {
        const ItemStack stack = i % 2 == 0 ? ItemStack::of(block::kCobblestone, uint8_t(1 + i % 30))
                                           : ItemStack::of(item::kSnowball, uint8_t(1 + i % 16));
        const Vec3 at = spot();
        ItemEntity item = newItemEntity(at, stack, {}, float(random.nextDouble() * 6.28), 0);
        item.base.prevPos = at;
        e.items.push_back(item);
    }
    for (int i = 0; i < kParticles; ++i) {
        Vec3 at = spot();
        at.y += random.nextDouble() * 3;
        Particle p = i % 2 == 0 ? initExplosionParticle(at, {}, random) : initParticle(at, {}, random);
        p.life = 1000;
        appendParticle(e, p);
    }
    for (int i = 0; i < kVehicles; ++i) {
        MinecartEntity cart;
        cart.base = newEntityBase(spot(), kMinecartWidth, kMinecartHeight);
        cart.base.prevPos = cart.base.pos;
        cart.kind = MinecartKind(i % 3);
        e.minecarts.push_back(cart);
        BoatEntity boat;
        boat.base = newEntityBase(spot(), kBoatWidth, kBoatHeight);
        boat.base.prevPos = boat.base.pos;
        e.boats.push_back(boat);
    }
}

constexpr int kMobs = 1000;

// Mobs of the overworld's drawn kinds in turn, walking, in a 24 x 24 square
// in view, with a ghast (four blocks wide) in place of every hundredth.
void populateMobs(World& world) {
    constexpr MobKind kKinds[] = {MobKind::Pig,   MobKind::Cow,  MobKind::Chicken, MobKind::Sheep,  MobKind::Slime,
                                  MobKind::Squid, MobKind::Wolf, MobKind::Spider,  MobKind::Creeper};
    GameRandom random(11);
    for (int i = 0; i < kMobs; ++i) {
        const Vec3 at{-4 + random.nextDouble() * 24, kFloor + 1.0, 6 + random.nextDouble() * 24};
        const MobKind kind = i % 100 == 99 ? MobKind::Ghast : kKinds[size_t(i) % std::size(kKinds)];
        MobHandle mob = mobKindInfo(kind).create(at, random);
        mob->base.prevPos = at;
        mob->bodyYaw = mob->prevBodyYaw = float(random.nextDouble() * 360);
        mob->limbSwing = float(i);
        mob->limbSwingAmount = mob->prevLimbSwingAmount = 0.5f;
        world.entities.mobs.push_back(MobEntry{std::move(mob)});
    }
}

// The frames of the mob crowd and the CPU of the pass that fills them.
template <typename Step> void measureMobs(AppState& app, const Step& step) {
    app.options.viewDistance = 2;
    populateMobs(app.world);
    std::printf("the entity pass at 854 x 480: %d mobs of 10 kinds in view (10 ghasts), short view distance\n", kMobs);
    std::vector<double> frameMs, fillMs, mainCpu;
    size_t vertices = 0, bytes = 0;
    for (int i = 0; i < kWarmFrames + kFrames; ++i) {
        CountingResource counting;
        const double fillStart = threadCpuMs();
        EntityBatches batches(&counting, {8.5, kFloor + 4.0 + kPlayerEyeHeight, 0.5});
        // The eye at the batches' camera, as the pass's view puts it here.
        const FacingEye eye{};
        hideMobBackFaces(batches.mobs, eye, app.textures);
        fillEntityBatches(batches, app, 0.5f);
        const double fillEnd = threadCpuMs();
        const auto start = SteadyClock::now();
        const double mainStart = threadCpuMs();
        step();
        gl().Finish();
        if (i < kWarmFrames) continue;
        frameMs.push_back(msBetween(start, SteadyClock::now()));
        mainCpu.push_back(threadCpuMs() - mainStart);
        fillMs.push_back(fillEnd - fillStart);
        vertices = batches.vertexCount();
        bytes = counting.bytes;
    }
    std::printf("  pass CPU p50 %.1f ms  p99 %.1f ms  |  %zu vertices, %.1f MiB of arena a frame\n",
                percentile(fillMs, 0.5), percentile(fillMs, 0.99), vertices, double(bytes) / (1 << 20));
    std::printf("  frame p50 %.1f ms  p99 %.1f ms (goal: p99 under 33 ms)  |  main thread p50 %.1f ms\n",
                percentile(frameMs, 0.5), percentile(frameMs, 0.99), percentile(mainCpu, 0.5));
    freeEntityStore(app.world.entities);
}

int run() {
    AppLoop loop;
    if (loop.start() != AppResult::Continue) return 1;
    AppState& app = *loop.handle()->state;
    publishGlProcs(&app.glProcs);
    if (!bench::enterGeneratedWorldAtNoon("entity_frames", app, kSeed, kLoadedRadius)) return 1;
    for (int x = -8; x <= 24; ++x)
        for (int z = -8; z <= 40; ++z) (void)setBlockAndMetadata(app.world, {x, kFloor, z}, block::kStone, 0);
    for (int32_t cx = -kLoadedRadius; cx <= kLoadedRadius; ++cx)
        for (int32_t cz = -kLoadedRadius; cz <= kLoadedRadius; ++cz)
            app.chunkRender.dirtyChunks.insert(chunkKey(cx, cz));
    PlayerEntity& player = *app.player;
    player.base.pos = player.base.prevPos = {8.5, kFloor + 4.0, 0.5};
    player.pitch = player.prevPitch = 30;
    // The world holds still for its picture: no tick is due in a frame.
    const auto step = [&] {
        app.timer.lastNs = app.clock->nowNs();
        loop.step();
    };
    while (!app.chunkRender.dirtyChunks.empty()) step();
    std::vector<double> emptyMs, emptyCpu, emptyMain;
    for (int i = 0; i < kWarmFrames + kFrames; ++i) {
        const auto start = SteadyClock::now();
        const double cpuStart = processCpuMs();
        const double mainStart = threadCpuMs();
        step();
        gl().Finish();
        if (i < kWarmFrames) continue;
        emptyMs.push_back(msBetween(start, SteadyClock::now()));
        emptyCpu.push_back(processCpuMs() - cpuStart);
        emptyMain.push_back(threadCpuMs() - mainStart);
    }
    std::printf("the same view without entities: frame p50 %.1f ms  p99 %.1f ms  |  processor p50 %.1f ms in all "
                "threads, %.1f ms in the main one\n",
                percentile(emptyMs, 0.5), percentile(emptyMs, 0.99), percentile(emptyCpu, 0.5),
                percentile(emptyMain, 0.5));
    populate(app.world);
    std::printf("the entity pass at 854 x 480: %d dropped items (half blocks), %zu particles, %d minecarts and %d "
                "boats in view, fancy graphics on\n",
                kItems, app.world.entities.particles.size(), kVehicles, kVehicles);
    std::vector<double> frameMs, fillMs, frameCpu, frameMain;
    size_t vertices = 0, bytes = 0;
    for (int i = 0; i < kWarmFrames + kFrames; ++i) {
        CountingResource counting;
        const double fillStart = threadCpuMs();
        EntityBatches batches(&counting, {8.5, kFloor + 4.0 + kPlayerEyeHeight, 0.5});
        fillEntityBatches(batches, app, 0.5f);
        const double fillEnd = threadCpuMs();
        const auto start = SteadyClock::now();
        const double cpuStart = processCpuMs();
        const double mainStart = threadCpuMs();
        step();
        gl().Finish();
        if (i < kWarmFrames) continue;
        frameMs.push_back(msBetween(start, SteadyClock::now()));
        frameCpu.push_back(processCpuMs() - cpuStart);
        frameMain.push_back(threadCpuMs() - mainStart);
        fillMs.push_back(fillEnd - fillStart);
        vertices = batches.vertexCount();
        bytes = counting.bytes;
    }
    std::printf("  pass CPU p50 %.1f ms  p99 %.1f ms  |  %zu vertices, %.1f MiB of arena a frame\n",
                percentile(fillMs, 0.5), percentile(fillMs, 0.99), vertices, double(bytes) / (1 << 20));
    std::printf("  frame p50 %.1f ms  p99 %.1f ms (goal: p99 under 33 ms)  |  processor p50 %.1f ms in all threads, "
                "%.1f ms in the main one\n",
                percentile(frameMs, 0.5), percentile(frameMs, 0.99), percentile(frameCpu, 0.5),
                percentile(frameMain, 0.5));
    freeEntityStore(app.world.entities);
    measureMobs(app, step);
    loop.finish(AppResult::Success);
    return 0;
}

} // namespace
} // namespace quarrow

int main() { return quarrow::bench::runInOwnDataFolder("entity_frames", quarrow::run); }
