#include "server/chunk_ahead.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "core/gen/terrain_pool.h"
#include "core/stream/chunk_provider.h"
#include "core/world/world.h"
#include "core/world/world_limits.h"
#include "server/chunk_packets.h"
#include "server/chunk_streaming.h"
#include "server/server_state.h"

namespace quarrow {

namespace {

enum class Made : uint8_t { Ready, OutOfTime, Failed };

// The steps provideStreamedChunk takes, one provideChunk call at a time, each
// only while the clock allows: a chunk left half made goes on from where it
// stopped in the next tick, in the same order.
Made makeStreamedChunk(ServerWorld& w, int32_t cx, int32_t cz, ChunkWorkClock& clock) {
    World& world = w.world;
    for (int32_t x = cx - 1; x <= cx + 1; ++x) {
        for (int32_t z = cz - 1; z <= cz + 1; ++z) {
            if (!chunkInsideWorld(x, z)) continue;
            while (!world.populatedChunks.contains(chunkKey(x, z))) {
                if (!clock.more()) return Made::OutOfTime;
                auto status =
                    clock.step([&] { return provideChunk(world, *world.generator, x, z, nullptr, w.terrain.get()); });
                if (!status) {
                    noteStreamFailure(w, x, z, status.error());
                    return Made::Failed;
                }
                w.streamFailure.reset();
                if (*status != ProvideStatus::MadePresent) break;
            }
        }
    }
    return Made::Ready;
}

// Ring r round the player, in the streaming's order: the chunks it lacks are
// made ready and their packets asked for.
Made makeRing(ServerState& state, ServerWorld& w, Connection& c, int32_t cx, int32_t cz, int32_t r,
              ChunkWorkClock& clock) {
    Made made = Made::Ready;
    forEachRingChunk(cx, cz, r, [&](int32_t x, int32_t z) {
        if (!chunkInsideWorld(x, z) || c.loadedChunks.contains(chunkKey(x, z))) return true;
        if (streamedChunkReady(w.world, x, z)) return true;
        made = makeStreamedChunk(w, x, z, clock);
        if (made != Made::Ready) return false;
        if (const Chunk* chunk = getChunk(w.world, x, z)) (void)askChunkPacket(state, w, *chunk);
        return true;
    });
    return made;
}

// False once the clock has run out.
bool makeAhead(ServerState& state, ServerWorld& w, ChunkWorkClock& clock) {
    static thread_local std::vector<Connection*> players;
    players.clear();
    for (auto& c : state.connections) {
        if (c->loginState == LoginState::Play && c->player && c->dimension == w.dimension) players.push_back(c.get());
    }
    for (int32_t r = 0; r <= kStreamRadius; ++r) {
        for (Connection* c : players) {
            const int32_t cx = chunkOfCoordinate(c->player->base.pos.x);
            const int32_t cz = chunkOfCoordinate(c->player->base.pos.z);
            const AheadProgress here{w.dimension, chunkKey(cx, cz), 0};
            auto& progress = c->aheadProgress;
            if (!progress || progress->dimension != here.dimension || progress->centre != here.centre) progress = here;
            if (progress->ring > r) continue;
            switch (makeRing(state, w, *c, cx, cz, r, clock)) {
            case Made::Ready: progress->ring = r + 1; break;
            case Made::OutOfTime: return false;
            case Made::Failed: break; // logged; this ring is tried again in the next tick
            }
        }
    }
    return true;
}

struct PlayerChunk {
    int64_t x, z;
};

void sweepRequests(ServerState& state, ServerWorld& w) {
    if (!w.terrain || w.terrainAsked.empty()) return;
    std::vector<PlayerChunk> players;
    for (auto& c : state.connections) {
        if (c->dimension != w.dimension || !c->player) continue;
        players.push_back({chunkOfCoordinate(c->player->base.pos.x), chunkOfCoordinate(c->player->base.pos.z)});
    }
    // A square's chunks are made present up to two rings past it.
    constexpr int64_t kReach = kTerrainAheadRadius + 2;
    std::erase_if(w.terrainAsked, [&](ChunkKey key) {
        const int64_t x = chunkKeyX(key), z = chunkKeyZ(key);
        const bool needed = std::any_of(players.begin(), players.end(), [&](const PlayerChunk& p) {
            return std::max(std::abs(x - p.x), std::abs(z - p.z)) <= kReach;
        });
        if (needed && getChunk(w.world, chunkKeyX(key), chunkKeyZ(key)) == nullptr) return false;
        w.terrain->cancel(chunkKeyX(key), chunkKeyZ(key)); // nothing when the provider took it
        return true;
    });
}

} // namespace

void startChunkWork(ServerState& state) {
    const size_t workers = std::min(state.config.chunkWorkers, kMaxChunkWorkers);
    if (workers == 0) return;
    for (ServerWorld* w : {&state.overworld, &state.nether}) {
        // A tick's chunk work is counted in steps: one may make at most one chunk's terrain.
        w->terrain = std::make_unique<TerrainPool>(*w->world.generator, workers, TakeRunning::MakeItNow);
    }
    state.chunkPackets = std::make_unique<ChunkPacketPool>(EncodeChunkPacket{}, workers, kMaxChunkPacketRequests);
}

void askTerrainAhead(ServerWorld& w, Connection& c, int32_t cx, int32_t cz) {
    const std::pair<Dimension, ChunkKey> here{w.dimension, chunkKey(cx, cz)};
    if (!w.terrain || c.terrainAskedAround == here || w.terrain->pending() >= kMaxTerrainRequests) return;
    try {
        std::vector<std::pair<int32_t, int32_t>> streamed;
        for (int32_t r = 0; r <= kTerrainAheadRadius; ++r) {
            forEachRingChunk(cx, cz, r, [&](int32_t x, int32_t z) {
                if (chunkInsideWorld(x, z) && !c.loadedChunks.contains(chunkKey(x, z)) &&
                    !streamedChunkReady(w.world, x, z)) {
                    streamed.emplace_back(x, z);
                }
                return true;
            });
        }
        for (const auto& [x, z] : chunksMadePresent(streamed)) {
            const ChunkKey key = chunkKey(x, z);
            if (getChunk(w.world, x, z) != nullptr || w.terrainAsked.contains(key)) continue;
            if (chunkIsStored(w.world, x, z)) continue;
            if (!w.terrain->request(x, z)) return; // the pool is full: the rest in a later tick
            w.terrainAsked.insert(key);
        }
    } catch (const std::bad_alloc&) {
        return; // asking ahead is only a help: the provider makes what it is not given
    }
    c.terrainAskedAround = here;
}

void makeChunksAhead(ServerState& state) {
    if (!state.config.chunkWorkBudget) return;
    ChunkWorkClock clock(state.config.chunkWorkBudget);
    try {
        for (ServerWorld* w : {&state.overworld, &state.nether}) {
            if (!makeAhead(state, *w, clock)) return;
        }
    } catch (const std::bad_alloc&) {
        // Nothing was lost: what is not made now is made in a later tick.
    }
}

void sweepTerrainRequests(ServerState& state) {
    if (state.tickCount % kUnloadSweepTicks != 0) return;
    try {
        sweepRequests(state, state.overworld);
        sweepRequests(state, state.nether);
    } catch (const std::bad_alloc&) {
        // The requests stay until a sweep has room.
    }
}

} // namespace quarrow
