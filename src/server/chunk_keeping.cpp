// Which loaded chunks stay: those near a player of their dimension. The
// others are saved and unloaded once no player has come near them for a
// while, a bounded number per sweep.
#include <algorithm>
#include <new>
#include <vector>

#include "core/log.h"
#include "core/stream/chunk_storage.h"
#include "server/chunk_streaming.h"
#include "server/server_state.h"

namespace quarrow {

namespace {

struct PlayerChunk {
    int64_t x, z;
};

std::vector<PlayerChunk> playerChunks(ServerState& state, const ServerWorld& w) {
    std::vector<PlayerChunk> chunks;
    for (auto& c : state.connections) {
        if (c->dimension != w.dimension || !c->player) continue;
        chunks.push_back({chunkOfCoordinate(c->player->base.pos.x), chunkOfCoordinate(c->player->base.pos.z)});
    }
    return chunks;
}

bool nearAPlayer(ChunkKey key, const std::vector<PlayerChunk>& players) {
    const int64_t x = chunkKeyX(key), z = chunkKeyZ(key);
    return std::any_of(players.begin(), players.end(), [&](const PlayerChunk& p) {
        return std::max(std::abs(x - p.x), std::abs(z - p.z)) <= kKeepChunkRadius;
    });
}

// Stamps the chunks near a player; the others that have waited long enough.
std::vector<ChunkKey> idleChunks(ServerWorld& w, uint64_t now, const std::vector<PlayerChunk>& players) {
    std::erase_if(w.chunkNearPlayerAt, [&](const auto& entry) { return !w.world.chunks.contains(entry.first); });
    std::vector<ChunkKey> idle;
    for (const auto& [key, chunk] : w.world.chunks) {
        if (nearAPlayer(key, players)) {
            w.chunkNearPlayerAt[key] = now;
            continue;
        }
        const uint64_t since = w.chunkNearPlayerAt.try_emplace(key, now).first->second;
        if (now - since >= kUnloadAfterTicks && idle.size() < kMaxUnloadsPerSweep) idle.push_back(key);
    }
    return idle;
}

void sweep(ServerState& state, ServerWorld& w) {
    const std::vector<ChunkKey> idle = idleChunks(w, state.tickCount, playerChunks(state, w));
    for (ChunkKey key : idle) {
        auto unloaded = unloadChunk(w.world, chunkKeyX(key), chunkKeyZ(key));
        if (!unloaded) {
            logWarning("could not save an idle chunk: " + std::string(errorName(unloaded.error())));
            return; // the next sweep tries again
        }
        if (!*unloaded) continue;
        w.chunkNearPlayerAt.erase(key);
        // A chunk loaded again counts its versions anew: no packet made of it
        // before may be taken for one of its new versions.
        w.packets.forget(key);
        if (state.chunkPackets) state.chunkPackets->cancel({w.dimension, key});
    }
}

} // namespace

void unloadIdleChunks(ServerState& state) {
    if (state.tickCount % kUnloadSweepTicks != 0) return;
    try {
        sweep(state, state.overworld);
        sweep(state, state.nether);
    } catch (const std::bad_alloc&) {
        // Nothing was lost: the chunks stay loaded until a sweep has room.
    }
}

} // namespace quarrow
