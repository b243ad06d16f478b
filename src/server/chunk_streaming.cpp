#include "server/chunk_streaming.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/log.h"
#include "core/records/tile_records.h"
#include "core/stream/chunk_provider.h"
#include "core/world/world.h"
#include "core/world/world_limits.h"
#include "net/chunk_payload.h"
#include "net/packet_codec.h"
#include "net/protocol_limits.h"
#include "net/wire.h"
#include "server/chunk_ahead.h"
#include "server/chunk_packets.h"
#include "server/connection.h"
#include "server/server_state.h"

namespace quarrow {

namespace {

enum class Streamed : uint8_t { AlreadySent, Handled, Waiting, Stop };

int64_t ringDistance(ChunkKey key, int32_t cx, int32_t cz) {
    return std::max(std::abs(int64_t{chunkKeyX(key)} - cx), std::abs(int64_t{chunkKeyZ(key)} - cz));
}

// Once per change of the player's chunk: the chunks past the forget radius
// leave the set, and the client is told to drop them.
void forgetFarChunks(Connection& c, int32_t cx, int32_t cz) {
    const ChunkKey centre = chunkKey(cx, cz);
    if (c.streamCentre == centre) return;
    c.streamCentre = centre;
    std::erase_if(c.loadedChunks, [&](ChunkKey key) {
        if (ringDistance(key, cx, cz) <= kForgetRadius) return false;
        (void)sendPacket(c, PreChunkPacket{chunkKeyX(key), chunkKeyZ(key), false});
        return true;
    });
}

bool sendSigns(World& world, Connection& c, int32_t cx, int32_t cz) {
    for (const auto& [pos, sign] : world.signTiles) {
        if ((pos.x >> 4) != cx || (pos.z >> 4) != cz) continue;
        if (!sendPacket(c, signPacket(pos, sign))) return false;
    }
    return true;
}

// The announcement, the compressed arrays and the signs; false when any of them could not be queued.
bool sendChunk(ServerWorld& w, Connection& c, const Chunk& chunk, std::span<const uint8_t> map) {
    if (!sendPacket(c, PreChunkPacket{chunk.cx, chunk.cz, true})) return false;
    sendEncoded(c, map);
    if (!c.alive) return false;
    return sendSigns(w.world, c, chunk.cx, chunk.cz);
}

// With a budget the chunk work ahead makes the chunk, unless it is wanted
// now; without one it is always made now.
Result<bool> readyToSend(ServerWorld& w, int32_t x, int32_t z, bool now) {
    if (!now) return streamedChunkReady(w.world, x, z);
    return provideStreamedChunk(w, x, z);
}

// now: the chunk is made and its packet compressed in this call, whatever
// the budget.
Streamed streamChunk(ServerState& state, ServerWorld& w, Connection& c, int32_t x, int32_t z, bool now) {
    const ChunkKey key = chunkKey(x, z);
    // Beyond the world's limit there is nothing to send; the client sees its end.
    if (!chunkInsideWorld(x, z) || c.loadedChunks.contains(key)) return Streamed::AlreadySent;
    auto ready = readyToSend(w, x, z, now);
    if (!ready) {
        noteStreamFailure(w, x, z, ready.error());
        return Streamed::Stop;
    }
    if (!*ready) return Streamed::Stop;
    if (const Chunk* chunk = getChunk(w.world, x, z); chunk != nullptr) {
        const std::vector<uint8_t>* map = readyChunkPacket(state, w, *chunk, now);
        if (map == nullptr) return Streamed::Waiting;
        if (!sendChunk(w, c, *chunk, *map)) return Streamed::Stop;
    }
    try {
        c.loadedChunks.insert(key);
    } catch (const std::bad_alloc&) {
        return Streamed::Stop;
    }
    return Streamed::Handled;
}

// Past the sending, the packets of the next chunks that are ready are asked
// for, so that they are made before the ticks that send them. False to stop.
bool askAhead(ServerState& state, ServerWorld& w, Connection& c, int32_t x, int32_t z, int& asked) {
    if (!chunkInsideWorld(x, z) || c.loadedChunks.contains(chunkKey(x, z))) return true;
    if (!streamedChunkReady(w.world, x, z)) return false;
    const Chunk* chunk = getChunk(w.world, x, z);
    if (chunk != nullptr && !askChunkPacket(state, w, *chunk)) return false;
    return ++asked < kChunkPacketsAhead;
}

// The rings round the centre not yet known to be in the set: a client
// standing in a chunk whose square it holds costs no lookups.
int32_t firstOpenRing(const Connection& c, ChunkKey centre) {
    const auto& p = c.streamProgress;
    if (!p || p->centre != centre || p->chunks != c.loadedChunks.size()) return 0;
    return p->ring;
}

// Streams the first chunks missing from the set, ring by ring from `from`,
// and returns the ring it stopped in (past the radius once all are sent).
// The chunks go in ring order: one not ready, or whose packet is not made
// yet, holds back every chunk after it.
int32_t streamRings(ServerState& state, ServerWorld& w, Connection& c, int32_t cx, int32_t cz, int32_t from) {
    int handled = 0, asked = 0;
    std::optional<int32_t> sentUpTo; // the ring the sending stopped in, while the asking goes on
    for (int32_t r = from; r <= kStreamRadius; ++r) {
        const bool wholeRing = forEachRingChunk(cx, cz, r, [&](int32_t x, int32_t z) {
            if (sentUpTo) return askAhead(state, w, c, x, z, asked);
            // A client that holds no chunk (a newcomer, or one moved far)
            // gets the one it stands in at once: the ground under it.
            const bool now = !state.config.chunkWorkBudget || (r == 0 && c.loadedChunks.empty());
            switch (streamChunk(state, w, c, x, z, now)) {
            case Streamed::AlreadySent: return true;
            case Streamed::Stop: return false;
            case Streamed::Waiting: sentUpTo = r; return ++asked < kChunkPacketsAhead;
            case Streamed::Handled:
                if (++handled == kNewChunksPerTick) sentUpTo = r;
                return true;
            }
            return true;
        });
        if (!wholeRing) return sentUpTo.value_or(r);
    }
    return sentUpTo.value_or(kStreamRadius + 1);
}

} // namespace

int32_t chunkOfCoordinate(double v) {
    const double block = std::floor(v);
    QUARROW_CHECK(block >= INT32_MIN && block <= INT32_MAX, "a player stands outside the world's bounds");
    return static_cast<int32_t>(block) >> 4;
}

std::string wireSignLine(std::string_view stored) {
    stored = stored.substr(0, std::min<size_t>(stored.size(), kSignLineBytes));
    std::vector<uint8_t> scratch;
    for (size_t n = stored.size(); n > 0; --n) {
        scratch.clear();
        ByteWriter out(scratch);
        if (writeString16(out, stored.substr(0, n), kMaxSignLineUnits)) return std::string(stored.substr(0, n));
    }
    return {};
}

UpdateSignPacket signPacket(BlockPos pos, const SignTile& sign) {
    auto line = [&](int i) {
        const auto& bytes = sign.lines[static_cast<size_t>(i)];
        return wireSignLine({reinterpret_cast<const char*>(bytes.data()), sign.lineLengths[static_cast<size_t>(i)]});
    };
    return {pos.x, static_cast<int16_t>(pos.y), pos.z, line(0), line(1), line(2), line(3)};
}

Result<bool> provideStreamedChunk(ServerWorld& w, int32_t cx, int32_t cz) {
    World& world = w.world;
    for (int32_t x = cx - 1; x <= cx + 1; ++x) {
        for (int32_t z = cz - 1; z <= cz + 1; ++z) {
            if (!chunkInsideWorld(x, z)) continue;
            if (auto r = provideChunkFully(world, *world.generator, x, z, nullptr, w.terrain.get()); !r) {
                return std::unexpected(r.error());
            }
        }
    }
    w.streamFailure.reset();
    return true;
}

bool streamedChunkReady(const World& world, int32_t cx, int32_t cz) {
    for (int32_t x = cx - 1; x <= cx + 1; ++x) {
        for (int32_t z = cz - 1; z <= cz + 1; ++z) {
            if (chunkInsideWorld(x, z) && !world.populatedChunks.contains(chunkKey(x, z))) return false;
        }
    }
    return true;
}

void noteStreamFailure(ServerWorld& w, int32_t cx, int32_t cz, Error error) {
    if (w.streamFailure == error) return;
    w.streamFailure = error;
    logWarning("could not provide chunk " + std::to_string(cx) + "," + std::to_string(cz) +
               " for streaming: " + std::string(errorName(error)));
}

void streamChunks(ServerState& state, Connection& c) {
    if (c.loginState == LoginState::Play && c.player) {
        askTerrainAhead(connectionWorld(state, c), c, chunkOfCoordinate(c.player->base.pos.x),
                        chunkOfCoordinate(c.player->base.pos.z));
    }
    if (c.outgoing.size() >= kStreamPauseBytes) return;
    if (c.loginState != LoginState::Play || !c.player) return;
    ServerWorld& w = connectionWorld(state, c);
    const int32_t cx = chunkOfCoordinate(c.player->base.pos.x), cz = chunkOfCoordinate(c.player->base.pos.z);
    forgetFarChunks(c, cx, cz);
    const int32_t ring = streamRings(state, w, c, cx, cz, firstOpenRing(c, chunkKey(cx, cz)));
    c.streamProgress = StreamProgress{chunkKey(cx, cz), ring, c.loadedChunks.size()};
}

} // namespace quarrow
