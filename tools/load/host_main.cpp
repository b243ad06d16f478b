// quarrow-load-host: the server, measured. Three modes:
//
//   serve [server options] [--stats-every S] [--warmup S]
//       the server as quarrow-server runs it, printing tick times (mean,
//       p50, p99, max), ticks held per second, the chunk packets compressed
//       so far, resident memory and save times every S seconds; stops on
//       SIGINT or SIGTERM with the final save.
//   save-loop [server options] --chunks N [--round R]
//       marks a block in each of N chunks and saves the world, round after
//       round from R + 1 on, printing "saved R" once save R has returned;
//       meant to be killed at any moment.
//   check [server options] --chunks N --round R
//       opens the world as a restart would and checks that every one of the
//       N chunks loads from its record and holds the marks of rounds 1 to R.
//
// Runs in the current folder, like the server, on its "saves" folder.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "cli_args.h"
#include "core/blocks/block_update.h"
#include "core/log.h"
#include "core/registry/block_ids.h"
#include "core/stream/chunk_provider.h"
#include "core/stream/chunk_storage.h"
#include "core/world/world.h"
#include "load_driver.h"
#include "server/server_loop.h"
#include "server/server_startup.h"

using namespace quarrow;

namespace {

struct HostOptions {
    std::vector<std::string_view> serverArgs; // without the program's name
    int statsEvery = 10;
    int warmup = 0; // seconds of ticks the total leaves out: logins and the world being made
    int chunks = 1000;
    int64_t round = 0;
};

bool parseHost(int argc, char** argv, HostOptions& o) {
    for (int i = 2; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (i + 1 >= argc) return false;
        int64_t v = 0;
        if (a == "--stats-every" || a == "--chunks" || a == "--round" || a == "--warmup") {
            if (!parseInt(argv[++i], v) || v < 0 || v > 1'000'000) return false;
            if (a == "--stats-every") o.statsEvery = static_cast<int>(std::max<int64_t>(v, 1));
            if (a == "--chunks") o.chunks = static_cast<int>(v);
            if (a == "--round") o.round = v;
            if (a == "--warmup") o.warmup = static_cast<int>(v);
            continue;
        }
        o.serverArgs.push_back(a);
        o.serverArgs.push_back(argv[++i]);
    }
    return true;
}

size_t residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return std::stoul(line.substr(6));
    }
    return 0;
}

double ms(std::chrono::nanoseconds d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Tick times since the last line, and save times since the start.
struct TickStats {
    std::mutex lock;
    std::vector<double> ticks, saves;
    std::vector<double> allTicks;
    load::Clock::time_point since = load::Clock::now();
};

void printStats(ServerState& state, TickStats& s, const char* label) {
    std::lock_guard guard(s.lock);
    const double seconds = std::chrono::duration<double>(load::Clock::now() - s.since).count();
    const ConnectionCounts n = connectionCounts(state);
    uint64_t packets = 0;
    {
        std::lock_guard world(state.lock);
        packets = state.overworld.packets.made() + state.nether.packets.made();
    }
    double sum = 0;
    for (double t : s.ticks) sum += t;
    std::printf("%s clients=%zu ticks=%zu held_tps=%.2f tick_ms_mean=%.2f tick_ms_p50=%.2f tick_ms_p99=%.2f "
                "tick_ms_max=%.2f chunk_packets_made=%llu rss_kib=%zu saves=%zu save_ms_max=%.1f\n",
                label, n.open, s.ticks.size(), s.ticks.size() / std::max(seconds, 1e-9),
                s.ticks.empty() ? 0.0 : sum / static_cast<double>(s.ticks.size()), load::percentile(s.ticks, 50),
                load::percentile(s.ticks, 99), load::percentile(s.ticks, 100), static_cast<unsigned long long>(packets),
                residentKiB(), s.saves.size(), load::percentile(s.saves, 100));
    std::fflush(stdout);
    s.ticks.clear();
    s.since = load::Clock::now();
}

std::atomic<ServerState*> gServer{nullptr};
void onStop(int) {
    if (ServerState* s = gServer.load()) s->running = false;
}

int serve(const HostOptions& o, const ServerOptions& options) {
    auto state = startServer(options, ServerConfig{});
    if (!state) {
        logError(errorName(state.error()));
        return 1;
    }
    gServer = state->get();
    std::signal(SIGINT, onStop);
    std::signal(SIGTERM, onStop);
    std::signal(SIGPIPE, SIG_IGN);
    TickStats stats;
    const auto countFrom = load::Clock::now() + std::chrono::seconds(o.warmup);
    LoopObserver observer;
    observer.tickDone = [&](std::chrono::nanoseconds d) {
        std::lock_guard guard(stats.lock);
        stats.ticks.push_back(ms(d));
        if (load::Clock::now() >= countFrom) stats.allTicks.push_back(ms(d));
    };
    observer.saveDone = [&](std::chrono::nanoseconds d, const Result<void>&) {
        std::lock_guard guard(stats.lock);
        stats.saves.push_back(ms(d));
    };
    std::atomic<bool> done{false};
    const auto runStart = load::Clock::now();
    std::thread printer([&] {
        auto next = load::Clock::now();
        while (!done) {
            next += std::chrono::seconds(o.statsEvery);
            while (!done && load::Clock::now() < next) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!done) printStats(**state, stats, "stats");
        }
    });
    const Result<void> ran = runServerLoop(**state, &observer);
    done = true;
    printer.join();
    {
        std::lock_guard guard(stats.lock);
        stats.ticks = stats.allTicks;
        stats.since = std::max(runStart, countFrom);
    }
    printStats(**state, stats, "total");
    const auto saveStart = load::Clock::now();
    const Result<void> saved = shutdownServer(**state);
    std::printf("final_save_ms=%.1f\n", ms(load::Clock::now() - saveStart));
    gServer = nullptr;
    if (!ran) logError(errorName(ran.error()));
    return ran && saved ? 0 : 1;
}

// Chunk i of the marked set: a square 32 wide from the origin.
std::pair<int32_t, int32_t> markedChunk(int i) { return {i % 32 - 16, i / 32 - 16}; }

// The mark of round r: one glass block high above the ground, its place
// naming the round, so a round's marks are told apart from every other's.
BlockPos markOf(int32_t cx, int32_t cz, int64_t r) {
    return {cx * 16 + static_cast<int32_t>(r % 16), 100 + static_cast<int32_t>(r / 256 % 24),
            cz * 16 + static_cast<int32_t>(r / 16 % 16)};
}

int saveLoop(const HostOptions& o, const ServerOptions& options) {
    auto state = openServerWorlds(options, ServerConfig{});
    if (!state) {
        logError(errorName(state.error()));
        return 1;
    }
    World& world = (*state)->overworld.world;
    for (int i = 0; i < o.chunks; ++i) {
        const auto [cx, cz] = markedChunk(i);
        if (auto r = provideChunkFully(world, *world.generator, cx, cz); !r) {
            logError(errorName(r.error()));
            return 1;
        }
    }
    std::printf("ready chunks=%zu\n", world.chunks.size());
    std::fflush(stdout);
    for (int64_t round = o.round + 1;; ++round) {
        for (int i = 0; i < o.chunks; ++i) {
            const auto [cx, cz] = markedChunk(i);
            if (auto r = setBlockAndMetadata(world, markOf(cx, cz, round), block::kGlass, 0); !r) return 1;
        }
        const auto start = load::Clock::now();
        if (auto r = saveServerWorld(**state); !r) {
            logError(errorName(r.error()));
            return 1;
        }
        std::printf("saved %lld ms=%.1f loaded=%zu\n", static_cast<long long>(round), ms(load::Clock::now() - start),
                    world.chunks.size());
        std::fflush(stdout);
    }
}

int check(const HostOptions& o, const ServerOptions& options) {
    auto state = openServerWorlds(options, ServerConfig{});
    if (!state) {
        std::printf("failure=the world does not open: %s\n", errorName(state.error()).data());
        return 1;
    }
    World& world = (*state)->overworld.world;
    int missingRecords = 0, missingMarks = 0;
    for (int i = 0; i < o.chunks; ++i) {
        const auto [cx, cz] = markedChunk(i);
        auto loaded = loadStoredChunk(world, *world.generator, cx, cz);
        if (!loaded || !*loaded) {
            ++missingRecords;
            continue;
        }
        for (int64_t r = 1; r <= o.round; ++r) {
            if (blockIdAt(world, markOf(cx, cz, r)) != block::kGlass) ++missingMarks;
        }
    }
    std::printf("chunks_checked=%d records_missing_or_damaged=%d marks_missing=%d\n", o.chunks, missingRecords,
                missingMarks);
    return missingRecords == 0 && missingMarks == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    HostOptions o;
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if ((mode != "serve" && mode != "save-loop" && mode != "check") || !parseHost(argc, argv, o)) {
        std::fprintf(stderr, "usage: quarrow-load-host serve|save-loop|check [server options] [--stats-every S] "
                             "[--chunks N] [--round R]\n");
        return 2;
    }
    auto options = parseServerOptions(o.serverArgs);
    if (!options) {
        logError(errorName(options.error()));
        return 1;
    }
    if (mode == "serve") return serve(o, *options);
    if (mode == "save-loop") return saveLoop(o, *options);
    return check(o, *options);
}
