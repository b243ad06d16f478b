// Frame and texture-loading figures of the client on Mesa's software
// renderer at 854 x 480: the processor time of one frame of the logo
// screen and of an empty frame (clear, no screen, swap), p50 and p99, on
// the main thread and in the whole process once the frame is drawn; and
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
#include "client/app/platform.h"
#include "client/render/gl_procs.h"
#include "client/render/texture_set.h"
#include "client/zip_fixture.h"

namespace {

using namespace quarrow;

constexpr int kFrames = 300;
constexpr int kLoads = 10;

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
    const Timed empty = timeEach(kFrames, [&] {
        clock.now += 16'666'667; // a frame at 60 a second: one tick every three frames
        step();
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
    frameLine("empty", empty);
    std::printf("loadTextureSet, built-in images (%d loads): cpu p50 %.1f ms, p99 %.1f ms\n", kLoads,
                builtin.process.p50, builtin.process.p99);
    std::printf("loadTextureSet, a pack of all 60 images, %.0f KiB (%d loads): cpu p50 %.1f ms, p99 %.1f ms\n",
                double(pack.size()) / 1024, kLoads, packed.process.p50, packed.process.p99);
    return 0;
}
