// Chunk work ahead of the streaming. Each dimension's terrain pool is asked
// for the chunks that the squares round its players will need, a newcomer's
// as soon as its login is accepted. With a chunk-work budget (what the
// program runs with), each tick then makes the chunks its players will be
// sent, ring by ring round all of them at once, nearest first, for at most
// its budget: population and light stay on the tick thread, each chunk made
// in the order the streaming would make it. The streaming sends what is
// ready; the rest follows in later ticks. The one exception: a client that
// holds no chunk is sent the one it stands in at once (chunk_streaming.cpp).
//
// Threads: each dimension's terrain pool and the chunk-packet pool run
// ServerConfig::chunkWorkers threads each; none of them touches a World.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "core/types.h"

namespace quarrow {

struct Connection;
struct ServerState;
struct ServerWorld;

// The pools the configuration asks for; none for zero workers, when the
// tick does all of the work itself.
void startChunkWork(ServerState& state);

// Time the tick spends on chunk work: steps run while the time spent is
// under the budget, and the first step of a tick always runs. Without a
// budget every step runs.
class ChunkWorkClock {
public:
    explicit ChunkWorkClock(std::optional<std::chrono::microseconds> budget) : budget_(budget) {}
    bool more() const { return !budget_ || steps_ == 0 || spent_ < *budget_; }
    template <typename F> auto step(F&& f) {
        const auto start = std::chrono::steady_clock::now();
        auto result = f();
        spent_ += std::chrono::steady_clock::now() - start;
        ++steps_;
        return result;
    }

private:
    std::optional<std::chrono::microseconds> budget_;
    std::chrono::steady_clock::duration spent_{};
    uint64_t steps_ = 0;
};

// Asks the dimension's terrain pool, nearest first, for the chunks the
// player's square will need made present, once per chunk the player stands
// in: those neither held, nor stored, nor asked for already.
void askTerrainAhead(ServerWorld& w, Connection& c, int32_t cx, int32_t cz);

// With a budget: the tick's chunk work for the streaming of every player,
// after the connections were served. Without one it does nothing: the
// streaming makes what it sends.
void makeChunksAhead(ServerState& state);

// Once a second, the terrain requests no player needs any more are
// cancelled, so the pools hold only the chunks round players.
void sweepTerrainRequests(ServerState& state);

} // namespace quarrow
